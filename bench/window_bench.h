#pragma once
// What the window benchmarks share: the user's folders in a private
// temporary home, the offscreen platform with the application's look, and
// the median of a few runs.
#include "ui/kit/look.h"

#include <QApplication>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tovik::bench {

// Makes the home under `pattern` (a mkdtemp pattern), points HOME and the
// XDG folders at it, and starts the offscreen application.
inline std::filesystem::path privateHome(char* pattern) {
    if (!::mkdtemp(pattern)) std::abort();
    const std::filesystem::path root = pattern;
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return root;
}

inline std::unique_ptr<QApplication> windowApp(int& argc, char** argv) {
    auto app = std::make_unique<QApplication>(argc, argv);
    ui::applyLook(*app);
    return app;
}

// One offscreen application with the look for a Google benchmark, made on
// first use and kept for the process.
inline QApplication& offscreenApp(const char* program) {
    static QApplication* instance = [program] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static std::string name = program;
        static char* argv[] = {name.data(), nullptr};
        auto* a = new QApplication(argc, argv);
        ui::applyLook(*a);
        return a;
    }();
    return *instance;
}

// Wall time and the calling thread's CPU time since the last restart. On a
// shared machine the CPU figure is the steadier of the two.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        wall_ = now(CLOCK_MONOTONIC);
        cpu_ = now(CLOCK_THREAD_CPUTIME_ID);
    }
    double wallMs() const { return (now(CLOCK_MONOTONIC) - wall_) * 1e3; }
    double cpuMs() const { return (now(CLOCK_THREAD_CPUTIME_ID) - cpu_) * 1e3; }

private:
    static double now(clockid_t clock) {
        timespec t{};
        ::clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    double wall_ = 0;
    double cpu_ = 0;
};

// The events a return to the application's loop would handle. Called from
// outside any loop, processEvents leaves the deferred deletions waiting, so
// every content a click let go would stay alive (and listening).
inline void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace tovik::bench
