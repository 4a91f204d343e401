#pragma once
// Files the benchmarks make for themselves: one private temporary folder per
// run, removed at exit, and fixtures written into it by the ffmpeg CLI.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tovik::bench {

// The run's own folder, made on first use.
inline const std::filesystem::path& folder() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mervex-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) std::abort();
        // Leaked on purpose: the exit handler runs after statics are gone.
        static const std::filesystem::path* kept = new std::filesystem::path(name.data());
        std::atexit([] { std::filesystem::remove_all(*kept); });
        return std::filesystem::path(name.data());
    }();
    return path;
}

// Runs a program with an argv array (no shell); a failure ends the benchmark.
inline void run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0 || ::waitpid(pid, &status, 0) < 0 ||
        status != 0)
        std::abort();
}

// `name` in the run's folder, written by `ffmpeg -nostdin -loglevel error -y <arguments> <file>`.
inline std::filesystem::path ffmpegFile(const std::string& name, const std::vector<std::string>& arguments) {
    std::filesystem::path file = folder() / name;
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file.string());
    run(std::move(argv));
    return file;
}

}  // namespace tovik::bench
