// Replays saved inputs through the harnesses, without libFuzzer.
//   fuzz_replay <harness> <files or folders>…   those inputs through one harness
//   fuzz_replay [gtest options]                  every harness's corpus and
//                                                reproducers, one test each
// Folders are read recursively, files in name order. The inputs run in a
// child process, one after another as libFuzzer runs them; an input that
// crashes is named and a new child goes on from the next one.
#include "harnesses.h"

#include <gtest/gtest.h>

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

namespace {

struct Input {
    fs::path path;
    std::string bytes;
};

// The files of `paths` (folders read recursively) in name order; false after
// naming a path that is neither.
bool gather(const std::vector<fs::path>& paths, std::vector<Input>& inputs) {
    std::vector<fs::path> files;
    for (const fs::path& path : paths) {
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::recursive_directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else if (fs::is_regular_file(path)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "not a file or folder: %s\n", path.c_str());
            return false;
        }
    }
    std::sort(files.begin(), files.end());
    for (fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        inputs.push_back({std::move(file), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    return true;
}

std::string endOf(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    return "status " + std::to_string(status);
}

// Runs every input through `harness` and returns the lines naming those that
// crashed. A child announces each input on a pipe before running it, so when
// it dies the last one announced is the culprit; one child serves all inputs
// that pass, since starting a process costs more than most inputs take.
std::vector<std::string> replay(const tovik::fuzz::Harness& harness, const std::vector<Input>& inputs, bool verbose) {
    constexpr int kAllDone = -1;
    std::vector<std::string> crashed;
    size_t next = 0;
    while (next < inputs.size()) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            crashed.push_back("pipe failed");
            return crashed;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t child = ::fork();
        if (child < 0) {
            crashed.push_back("fork failed");
            return crashed;
        }
        if (child == 0) {
            ::close(pipeEnds[0]);
            for (size_t i = next; i < inputs.size(); ++i) {
                int index = int(i);
                if (::write(pipeEnds[1], &index, sizeof index) != sizeof index) _exit(3);
                harness.run(reinterpret_cast<const uint8_t*>(inputs[i].bytes.data()), inputs[i].bytes.size());
            }
            int done = kAllDone;
            _exit(::write(pipeEnds[1], &done, sizeof done) == sizeof done ? 0 : 3);
        }
        ::close(pipeEnds[1]);
        int running = -1;
        bool finished = false;
        for (int index; ::read(pipeEnds[0], &index, sizeof index) == sizeof index;) {
            if (verbose && running >= 0)
                std::fprintf(stderr, "ok     %s (%zu bytes)\n", inputs[running].path.c_str(), inputs[running].bytes.size());
            if (index == kAllDone) {
                finished = true;
                break;
            }
            running = index;
        }
        ::close(pipeEnds[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
        }
        if (finished && WIFEXITED(status) && WEXITSTATUS(status) == 0) return crashed;
        if (running < 0) {  // died before its first input
            crashed.push_back("the replaying child ended (" + endOf(status) + ") before its first input");
            return crashed;
        }
        const Input& culprit = inputs[running];
        crashed.push_back("CRASH  " + culprit.path.string() + " (" + std::to_string(culprit.bytes.size()) +
                          " bytes): " + endOf(status));
        if (verbose) std::fprintf(stderr, "%s\n", crashed.back().c_str());
        next = size_t(running) + 1;
    }
    return crashed;
}

int replayCommand(int argc, char** argv) {
    const tovik::fuzz::Harness* harness = tovik::fuzz::harness(argv[1]);
    if (!harness) {
        std::fprintf(stderr, "no harness named %s\n", argv[1]);
        return 2;
    }
    std::vector<Input> inputs;
    if (!gather({argv + 2, argv + argc}, inputs)) return 2;
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    size_t crashed = replay(*harness, inputs, true).size();
    std::fprintf(stderr, "%s: %zu inputs, %zu crashed\n", argv[1], inputs.size(), crashed);
    return crashed ? 1 : 0;
}

class Replay : public ::testing::Test {
public:
    Replay(const tovik::fuzz::Harness& harness, std::vector<fs::path> folders)
        : harness_(harness), folders_(std::move(folders)) {}
    void TestBody() override {
        std::vector<Input> inputs;
        ASSERT_TRUE(gather(folders_, inputs));
        ASSERT_FALSE(inputs.empty()) << "no inputs";
        for (const std::string& line : replay(harness_, inputs, false)) ADD_FAILURE() << line;
    }

private:
    const tovik::fuzz::Harness& harness_;
    std::vector<fs::path> folders_;
};

// The corpus must pass; the reproducers are a test apart, so a reader that
// still crashes on one names itself without hiding the corpus.
void registerReplays() {
    for (const tovik::fuzz::Harness& harness : tovik::fuzz::harnesses) {
        const std::string name(harness.name);
        std::vector<fs::path> corpus{fs::path(MERVEX_FUZZ_CORPUS) / name};
        std::vector<fs::path> reproducers;
        for (fs::path dir : {fs::path(MERVEX_FUZZ_REPRODUCERS) / name, fs::path(MERVEX_FUZZ_GENERATED) / name})
            if (fs::exists(dir)) reproducers.push_back(dir);
        ::testing::RegisterTest("FuzzCorpus", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [&harness, corpus]() -> ::testing::Test* { return new Replay(harness, corpus); });
        if (!reproducers.empty())
            ::testing::RegisterTest("FuzzReproducers", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                    [&harness, reproducers]() -> ::testing::Test* {
                                        return new Replay(harness, reproducers);
                                    });
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && argv[1][0] != '-') {
        if (argc < 3) {
            std::fprintf(stderr, "usage: fuzz_replay <harness> <files or folders>...\n");
            return 2;
        }
        return replayCommand(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    registerReplays();
    return RUN_ALL_TESTS();
}
