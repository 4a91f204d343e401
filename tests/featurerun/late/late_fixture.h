#pragma once
// A run of the later steps over a made project: the command line as the
// user types it, the report lines kept, a step run to its end on the main
// loop with what it threw handed back, and the engines replaced by
// stand-ins that each test sets.
#include "document/project.h"
#include "document/tovik_error.h"
#include "featurerun/late_steps.h"
#include "featurerun/run.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::featurerun::testing {

inline QCoreApplication& app() {
    static QCoreApplication* instance = [] {
        static int argc = 1;
        static char name[] = "featurerun_late_tests";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);  // lives as long as the process
    }();
    return *instance;
}

// Main source "/tmp/late/fala.mp4" cut to three clips, 7 s of timeline:
//   timeline  0 ─── 2 ─── 4 ───── 7
//   plays     fala 12-14 | b.mp4 20-22 | fala 30-33
inline Url fala() { return Url::file("/tmp/late/fala.mp4"); }
inline Url other() { return Url::file("/tmp/late/b.mp4"); }
inline Project cutProject() {
    Project p;
    p.source = fala();
    Clip a, b, c;
    a.start = 12, a.end = 14;
    b.start = 20, b.end = 22, b.file = other();
    c.start = 30, c.end = 33;
    p.clips = {a, b, c};
    return p;
}
// One clip of the main source `seconds` long from source time 0.
inline Project lengthProject(double seconds) {
    Project p;
    p.source = fala();
    Clip a;
    a.start = 0, a.end = seconds;
    p.clips = {a};
    return p;
}
inline Overlay textOverlay(std::string text) {
    Overlay o;
    o.kind = Overlay::Kind::text;
    o.text = std::move(text);
    o.duration = 1;
    return o;
}

struct LateRun {
    Inputs in;
    std::vector<std::string> lines;
    std::unique_ptr<Run> run;

    // `flags` stand before "--teste input output"; media and music as the run reads them.
    LateRun(std::vector<std::string> flags, Project project, std::optional<std::filesystem::path> media = {},
            std::optional<std::filesystem::path> music = {}) {
        app();
        in.args = {"mervex"};
        in.args.insert(in.args.end(), flags.begin(), flags.end());
        in.args.insert(in.args.end(), {"--teste", "/tmp/late/fala.mp4", "/tmp/late/saida.mp4"});
        in.input = "/tmp/late/fala.mp4";
        in.output = "/tmp/late/saida.mp4";
        in.media = std::move(media);
        in.music = std::move(music);
        run = std::make_unique<Run>(Run{in, std::move(project)});
        run->sink = [this](std::string_view line) { lines.emplace_back(line); };
    }

    Project& project() { return run->project; }

    // Runs one step to its end; what it threw, or null.
    std::exception_ptr step(QCoro::Task<void> (*body)(Run&)) {
        bool done = false;
        std::exception_ptr error;
        auto whole = [&]() -> QCoro::Task<> {
            try {
                co_await body(*run);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
        };
        QCoro::Task<> running = whole();
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        return error;
    }
    // The step must not throw.
    void ok(QCoro::Task<void> (*body)(Run&)) {
        auto error = step(body);
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the step threw: " << e.what();
            }
        }
    }
};

// The sentence a step threw, or "" when it did not.
inline std::string thrown(const std::exception_ptr& error) {
    if (!error) return "";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "?";
}

// Every test starts from engines that fail loudly, so a step that waits
// where it must not is caught.
class LateSteps : public ::testing::Test {
protected:
    void SetUp() override {
        LateEngines none;
        auto fail = [](const char* what) { return std::string("unexpected engine: ") + what; };
        none.autoColor = [fail](const Project&) -> std::optional<ColorAdjust> {
            throw std::runtime_error(fail("cor"));
        };
        none.levels = [fail](const std::filesystem::path&) -> std::vector<float> {
            throw std::runtime_error(fail("níveis"));
        };
        none.beats = [fail](const std::filesystem::path&) -> Silence::Beats {
            throw std::runtime_error(fail("batidas"));
        };
        none.explain = [fail](const Project&) -> Director::Directed { throw std::runtime_error(fail("explicativo")); };
        none.narrate = [fail](const std::string&, const std::string&) -> Speech::Recording {
            throw std::runtime_error(fail("narração"));
        };
        setLateEngines(none);
    }
    void TearDown() override { setLateEngines(LateEngines::standard()); }
};

}  // namespace tovik::featurerun::testing
