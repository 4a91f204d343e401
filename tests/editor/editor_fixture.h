#pragma once
// Editors for tests: a Qt core application, the user's folders (HOME, XDG_*)
// in a private temporary folder of this process, settings in a file of each
// test, a virtual clock, a silent player, a quick stand-in for the preview
// build and media whose answers the test writes. Every project an editor of
// the fixture is given is checked against the model's invariants.
#include "compose/built.h"
#include "document/project_invariants.h"
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tovik::testing {

namespace fs = std::filesystem;

// The process's private home; made once, before Qt reads any folder.
inline const fs::path& home() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "mervex-editor-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data())) std::abort();
        fs::path dir = name.data();
        for (const char* sub : {"home", "config", "data", "cache", "state"}) fs::create_directories(dir / sub);
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        static const fs::path* kept = new fs::path(dir);  // the exit handler runs after statics
        std::atexit([] { fs::remove_all(*kept); });
        return dir;
    }();
    return root;
}

inline QCoreApplication& app() {
    static QCoreApplication* instance = [] {
        home();
        // The window tests make a QApplication of their own first.
        if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
        static int argc = 1;
        static char name[] = "editor_tests";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);  // lives as long as the process
    }();
    return *instance;
}

// Turns the main loop until `done`. `ms` of real time is only a guard
// against a wait that never ends: a loaded two-core machine takes several
// times as long as a developer's, and a test waits for its event.
inline bool spinUntil(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Media whose answers the test sets; unknown files fail like missing ones.
class FakeMedia : public MediaAccess {
public:
    std::map<std::string, double> durations;
    std::map<std::string, std::vector<float>> levels_;
    std::optional<Size> size;
    // Frame times that fail, per file name.
    std::map<std::string, std::set<int>> failingFrames;
    // Called (on the worker) before each length is answered: a test holds a job there.
    std::function<void(const std::string&)> beforeDuration;

    double duration(const fs::path& file) const override {
        if (beforeDuration) beforeDuration(file.filename().string());
        count("duration:" + file.filename().string());
        auto it = durations.find(file.filename().string());
        if (it == durations.end()) throw TovikError("Não deu para abrir " + file.filename().string());
        return it->second;
    }
    std::optional<Size> uprightSize(const fs::path& file) const override {
        return durations.count(file.filename().string()) ? size : std::nullopt;
    }
    std::vector<float> levels(const fs::path& file) const override {
        count("levels:" + file.filename().string());
        auto it = levels_.find(file.filename().string());
        if (it == levels_.end()) throw TovikError("O vídeo não tem áudio");
        return it->second;
    }
    Silence::Sound sound(const fs::path& file) const override { return levels(file); }
    std::unique_ptr<Frames> frames(const fs::path& file, media::PixelSize box) const override {
        count("frames:" + file.filename().string());
        if (!durations.count(file.filename().string())) throw TovikError("Não deu para abrir");
        auto failing = failingFrames.count(file.filename().string()) ? failingFrames.at(file.filename().string())
                                                                     : std::set<int>{};
        return std::make_unique<FakeFrames>(box, failing);
    }
    int calls(const std::string& what) const {
        std::lock_guard lock(mutex_);
        auto it = calls_.find(what);
        return it == calls_.end() ? 0 : it->second;
    }

    // Frames whose single pixel's blue byte holds the frame's index (t × 10).
    class FakeFrames : public Frames {
    public:
        FakeFrames(media::PixelSize box, std::set<int> failing) : box_(box), failing_(std::move(failing)) {}
        std::optional<Image> at(double seconds) override {
            int tenths = int(std::lround(seconds * 10));
            if (failing_.count(tenths)) return std::nullopt;
            Image image(std::max(1, box_.width / 8), std::max(1, box_.height / 8));
            image.data()[0] = std::uint8_t(tenths % 256);
            image.data()[1] = std::uint8_t(tenths / 256);
            return image;
        }

    private:
        media::PixelSize box_;
        std::set<int> failing_;
    };

    static int tenthsOf(const Image& image) { return image.data()[0] + 256 * image.data()[1]; }

private:
    void count(const std::string& what) const {
        std::lock_guard lock(mutex_);
        ++calls_[what];
    }
    mutable std::mutex mutex_;
    mutable std::map<std::string, int> calls_;
};

// A preview build that answers at once (or after `slowMs` for projects named
// "lento") with only the duration set, and counts its calls.
struct FakeBuild {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    int slowMs = 300;

    std::function<Composer::Built(const Project&)> function() const {
        auto counter = calls;
        int slow = slowMs;
        return [counter, slow](const Project& p) {
            ++*counter;
            if (p.name == "lento") std::this_thread::sleep_for(std::chrono::milliseconds(slow));
            if (p.name == "quebrado") throw TovikError("Não deu para montar a prévia");
            Composer::Built built;
            built.duration = p.duration();
            return built;
        };
    }
};

// A project with a main video (that need not exist) and clips of these lengths.
inline Project withClips(std::vector<double> lengths, const std::string& video = "/tmp/mervex-nao-existe/fala.mov") {
    Project p;
    p.source = Url::file(video);
    double at = 0;
    for (double length : lengths) {
        Clip c;
        c.start = at, c.end = at + length;
        at += length;
        p.clips.push_back(c);
    }
    return p;
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = home() / "tests" / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        fs::remove_all(tovik::ProjectFiles::folder());
        settings_ = folder_ / "settings.ini";
    }

    void TearDown() override {
        // Let running operations end before the editors go.
        for (auto& e : editors_) spinUntil([&] { return !e->busy(); }, 5000);
        // An operation may keep an editor past the test; its checks would outlive the fixture.
        for (const auto& c : checks_) QObject::disconnect(c);
        editors_.clear();
        QCoreApplication::processEvents();
    }

    EditorServices services() {
        EditorServices s;
        s.clock = clock;
        s.shell = std::make_shared<HeadlessShell>();
        s.player = std::make_shared<SilentPlayer>();
        s.defaults = std::make_shared<Defaults>(settings_);
        s.media = media;
        s.removals = std::make_shared<NoObjectRemovals>();
        s.build = build.function();
        s.modelosFile = folder_ / "modelos.json";
        s.referenciasFile = folder_ / "referencias.json";
        return s;
    }

    Editor& make(std::optional<EditorServices> with = std::nullopt) {
        editors_.push_back(Editor::create(with ? *with : services()));
        Editor& e = *editors_.back();
        checks_.push_back(QObject::connect(&e, &Editor::projectChanged, &e, [this, &e] { checkProject(e); }));
        return e;
    }

    // For tests that give an editor a broken project on purpose: the
    // invariant check stops for the rest of the test.
    void allowFaultyProjects(const char* why) { faultyAllowed_ = why; }

    // Fails the running test with each fault of `e`'s project; clip ends are
    // measured against the media lengths the test gave `media`.
    void checkProject(const Editor& e) {
        if (faultyAllowed_) return;
        auto lengthOf = [known = media](const Url& file) -> std::optional<double> {
            auto it = known->durations.find(file.lastComponent());
            if (it == known->durations.end()) return std::nullopt;
            return it->second;
        };
        for (const std::string& fault : projectFaults(e.project(), lengthOf))
            ADD_FAILURE() << "The project breaks an invariant: " << fault;
    }

    SilentPlayer& playerOf(Editor& e) { return static_cast<SilentPlayer&>(e.player()); }

    // An editor showing `p` (writing `file`, when given) with its load
    // already committed as a step of its own, so that every later step,
    // write and seek is the test's. `with` replaces the standard services.
    Editor& opened(Project p, std::optional<EditorServices> with = std::nullopt,
                   std::optional<fs::path> file = std::nullopt) {
        Editor& e = make(std::move(with));
        if (file) e.files().setFileURL(Url::file(file->string()));
        e.setProject(std::move(p));
        e.flushPendingCommit();
        openedSteps_ = e.history().size();
        openedSeeks_ = playerOf(e).seeks().size();
        return e;
    }
    // The standard services with this shell.
    EditorServices servicesWith(std::shared_ptr<Shell> shell) {
        EditorServices s = services();
        s.shell = std::move(shell);
        return s;
    }
    // Counts steps from now on, not from `opened`.
    void stepsFromHere(const Editor& e) { openedSteps_ = e.history().size(); }
    // Undo steps recorded since `opened`.
    int steps(const Editor& e) const { return int(e.history().size() - openedSteps_); }
    // Seeks asked for since `opened` (the preview of the load may seek too).
    std::vector<double> seeks(Editor& e) {
        const auto& all = playerOf(e).seeks();
        return {all.begin() + std::ptrdiff_t(std::min(openedSeeks_, all.size())), all.end()};
    }

    // Waits for the refresh tasks that the last commits started.
    void settle(int ms = 300) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fs::path folder_;
    fs::path settings_;
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeMedia> media = std::make_shared<FakeMedia>();
    FakeBuild build;
    std::vector<std::shared_ptr<Editor>> editors_;
    std::vector<QMetaObject::Connection> checks_;
    const char* faultyAllowed_ = nullptr;
    std::size_t openedSteps_ = 0;
    std::size_t openedSeeks_ = 0;
};

}  // namespace tovik::testing
