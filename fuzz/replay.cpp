// Replays saved inputs through one harness, without libFuzzer:
//   fuzz_replay <harness> <files or folders>…
// Folders are read recursively, files in name order. Each input runs in a
// child process of its own, so one that crashes is named and the rest still
// run; the exit status is 1 when any input crashed.
#include "harnesses.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fuzz_replay <harness> <files or folders>...\n");
        return 2;
    }
    const tovik::fuzz::Harness* harness = tovik::fuzz::harness(argv[1]);
    if (!harness) {
        std::fprintf(stderr, "no harness named %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) {
        fs::path path = argv[i];
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else if (fs::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "not a file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    size_t crashed = 0;
    for (const fs::path& input : inputs) {
        std::ifstream in(input, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fflush(stderr);
        pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 2;
        }
        if (child == 0) {
            harness->run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            _exit(0);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            std::fprintf(stderr, "ok     %s (%zu bytes)\n", input.c_str(), bytes.size());
        } else {
            ++crashed;
            if (WIFSIGNALED(status))
                std::fprintf(stderr, "CRASH  %s (%zu bytes): signal %d\n", input.c_str(), bytes.size(), WTERMSIG(status));
            else
                std::fprintf(stderr, "CRASH  %s (%zu bytes): exit %d\n", input.c_str(), bytes.size(), WEXITSTATUS(status));
        }
    }
    std::fprintf(stderr, "%s: %zu inputs, %zu crashed\n", argv[1], inputs.size(), crashed);
    return crashed ? 1 : 0;
}
