#pragma once
// Fixtures for the media tests: a private folder per test and clips made by
// the ffmpeg CLI from lavfi sources, run with an argv array (no shell).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tovik::testing {

namespace fs = std::filesystem;

// Runs `argv` and returns its standard output; fails the test on a non-zero exit.
inline std::string run(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    ::close(out[0]);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const auto& a : argv)
            line += a + " ";
        throw std::runtime_error("failed: " + line);
    }
    return text;
}

// A private folder, removed with everything in it.
class MediaFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mervex-media-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        folder_ = name.data();
    }
    void TearDown() override { fs::remove_all(folder_); }

    // ffmpeg -f lavfi sources into `name`; `extra` goes before the output.
    fs::path make(const std::string& name, const std::vector<std::string>& inputs,
                  const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
        for (const auto& in : inputs) {
            argv.insert(argv.end(), {"-f", "lavfi", "-i", in});
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        fs::path out = folder_ / name;
        argv.push_back(out.string());
        run(argv);
        return out;
    }

    // ffprobe's answer for one entry of the streams `stream` selects ("v:0",
    // "a:0"; one line per stream). Each start of ffprobe loads all of FFmpeg's
    // libraries, and tests ask several entries of one movie: a run reads every
    // entry, kept while the file stays the same (its inode, size and times).
    static std::string probed(const fs::path& file, const std::string& stream, const std::string& entry) {
        struct stat now {};
        const bool known = ::stat(file.c_str(), &now) == 0;
        struct Probe {
            struct stat seen;
            std::vector<std::pair<std::string, std::string>> entries;
        };
        static std::mutex mutex;
        static std::map<std::pair<std::string, std::string>, Probe> probes;
        const auto same = [](const struct stat& a, const struct stat& b) {
            return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
                   a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
                   a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
        };
        const std::pair<std::string, std::string> key{fs::absolute(file).string(), stream};
        std::vector<std::pair<std::string, std::string>> entries;
        {
            std::lock_guard lock(mutex);
            const auto found = probes.find(key);
            if (known && found != probes.end() && same(found->second.seen, now))
                entries = found->second.entries;
            else
                probes.erase(key);
        }
        if (entries.empty()) {
            const std::string text = run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                          "stream", "-of", "default=noprint_wrappers=1", file.string()});
            std::istringstream lines(text);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                const auto equals = line.find('=');
                if (equals != std::string::npos)
                    entries.emplace_back(line.substr(0, equals), line.substr(equals + 1));
            }
            struct stat after {};
            if (known && ::stat(file.c_str(), &after) == 0 && same(after, now)) {
                std::lock_guard lock(mutex);
                probes[key] = Probe{after, entries};
            }
        }
        std::string answer;
        for (const auto& [name, value] : entries)
            if (name == entry)
                answer += (answer.empty() ? "" : "\n") + value;
        return answer;
    }

    fs::path folder_;
};

}  // namespace tovik::testing
