#pragma once
// The built `mervex` as a child process (an argv array, no shell), in a
// home of the test's own; speech is heard as English by pocketsphinx. Every
// peer the program may call (the local AI model, a transcription server)
// points at `peer`, a server of the test's own that answers 404 to anything
// a test does not script, so nothing listening on this machine's default
// ports (127.0.0.1:8080) can change a run.
#include "fake_http_server.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovik::testing {

struct Finished {
    std::string out;
    int status = -1;
    std::string err;  // standard error
    double peakMB = 0;  // the child's peak resident memory
};

class MervexRun : public MediaFolder {
protected:
    // Runs mervex with `args` in a home of this test's own; English speech.
    // The child's environment: a home of this test's own, English speech.
    std::vector<std::string> environment() {
        fs::path home = this->home();
        fs::create_directories(home);
        std::vector<std::string> env{
            "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "TMPDIR=" + folder_.string(),
            "XDG_STATE_HOME=" + (home / ".local/state").string(),
            "MERVEX_SPEECH_LANGUAGE=en-US",
            "MERVEX_SPEECH_ENGINE_EN_US=pocketsphinx",
            "MERVEX_SPEECH_URL=" + peer.url(),
            "MERVEX_LOCAL_MODEL_URL=" + peer.url(),
        };
        // A sanitizer build of the program reports where the caller asks.
        if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
        // An extra entry replaces one of the same name (the speech language).
        for (const std::string& extra : extraEnvironment) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
            env.push_back(extra);
        }
        return env;
    }

    static std::vector<char*> pointers(std::vector<std::string>& list) {
        std::vector<char*> p;
        for (auto& s : list) p.push_back(s.data());
        p.push_back(nullptr);
        return p;
    }

    // Starts mervex with `args` and returns at once; its output goes to
    // files in the test's folder. The caller ends it (`stop`).
    pid_t startInBackground(const std::vector<std::string>& args) {
        std::vector<std::string> env = environment();
        std::vector<std::string> argv{MERVEX_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        const fs::path outFile = folder_ / "background.txt";
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        auto argp = pointers(argv);
        auto envp = pointers(env);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    static void stop(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    // Runs mervex with `args` in a home of this test's own; English speech.
    Finished mervex(const std::vector<std::string>& args) {
        std::vector<std::string> env = environment();
        std::vector<std::string> argv{MERVEX_EXE};
        argv.insert(argv.end(), args.begin(), args.end());

        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
        const fs::path errFile = folder_ / "stderr.txt";
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        auto argp = pointers(argv);
        auto envp = pointers(env);
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        Finished result;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, std::size_t(n));
        ::close(pipeFds[0]);
        EXPECT_EQ(spawned, 0);
        int status = 0;
        rusage usage{};
        ::wait4(pid, &status, 0, &usage);
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        result.peakMB = double(usage.ru_maxrss) / 1024;
        std::ifstream err(errFile, std::ios::binary);
        result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        return result;
    }

    fs::path home() const { return folder_ / "home"; }
    // The child's diagnosis log.
    fs::path logFile() const { return home() / ".local/state" / "TOVIK Mervex" / "mervex.log"; }

    fake::HttpServer peer;
    // Where `mervex` runs, when not the test's own working folder.
    fs::path workingDirectory;
    // More NAME=value entries for the child's environment; each replaces
    // an entry of the same name.
    std::vector<std::string> extraEnvironment;
    // The settings file the child reads (QSettings' INI form).
    fs::path settingsFile() const { return home() / ".config" / "TOVIK Mervex" / "TOVIK Mervex.conf"; }
};

}  // namespace tovik::testing
