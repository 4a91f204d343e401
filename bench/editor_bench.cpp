// The Editor's two costs that the user feels: one commit of a long edited
// video (the equality test, the caption list, the file write) and loading a
// 10-minute 1080p video (its length and audio levels). The video is made
// once by the ffmpeg CLI into a private folder.
#include "quiet_services.h"
#include "compose/built.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "platform/defaults/defaults.h"
#include "project_fixture.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tovik;

const fs::path& benchFolder() {
    static const fs::path path = [] {
        const fs::path& folder = bench::folder();
        // New projects go to a private videos folder, named the XDG way.
        fs::create_directories(folder / "config");
        std::ofstream(folder / "config" / "user-dirs.dirs")
            << "XDG_VIDEOS_DIR=\"" << (folder / "Videos").string() << "\"\n";
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
        return folder;
    }();
    return path;
}

QCoreApplication& app() {
    static QCoreApplication* instance = [] {
        benchFolder();
        static int argc = 1;
        static char name[] = "mervex_bench";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

void spinUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Ten minutes of 1080p at 30 fps with AAC stereo sound, as a phone writes it.
const fs::path& longVideo() {
    benchFolder();
    static const fs::path path = bench::ffmpegFile(
        "longo.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=600", "-f", "lavfi", "-i",
                      "sine=frequency=220:sample_rate=48000:duration=600", "-ac", "2", "-c:v", "libx264", "-preset",
                      "ultrafast", "-b:v", "8M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                      "-shortest"});
    return path;
}

EditorServices services(std::shared_ptr<VirtualClock> clock) {
    EditorServices s = bench::quietServices(benchFolder() / "settings.ini");
    s.clock = std::move(clock);
    return s;
}

// One burst of editing that ends in a commit: the assignment (captions are
// derived at once), then the pause (equality with the committed state, one
// undo step, the atomic write of the whole file; a snapshot every 120 s).
void BM_CommitLongProject(benchmark::State& state) {
    app();
    auto clock = std::make_shared<VirtualClock>();
    auto editor = Editor::create(services(clock));
    Project base = fixture::largeProject(5000, 300, 200);
    base.source = Url::file((benchFolder() / "sem-video.mov").string());  // previews fail fast
    auto a = std::make_shared<const Project>(base);
    base.words[2500].text = "mudada";
    auto b = std::make_shared<const Project>(base);
    editor->files().setFileURL(Url::file((benchFolder() / "Longo.darivuvazar").string()));
    editor->setProject(a);
    clock->advance(150);
    bool flip = false;
    for (auto _ : state) {
        editor->setProject(flip ? a : b);
        clock->advance(Editor::commitDelayMs);
        flip = !flip;
        state.PauseTiming();
        QCoreApplication::processEvents();  // the refresh tasks, outside the measure
        state.ResumeTiming();
    }
    state.counters["history"] = double(editor->history().size());
    state.counters["bytes"] = double(fs::file_size(benchFolder() / "Longo.darivuvazar"));
}
BENCHMARK(BM_CommitLongProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The undo history of a long project after 100 small steps (a word, a clip
// trim, an overlay move in turn): what each step adds, against the full
// copy of the project that a plain list of states would keep.
void BM_HistoryOfLongProject(benchmark::State& state) {
    Project base = fixture::largeProject(5000, 300, 200);
    ProjectStack::Footprint kept;
    for (auto _ : state) {
        ProjectStack history;
        Project p = base;
        for (int i = 0; i < 100; ++i) {
            history.push(p);
            if (i % 3 == 0) p.words[size_t(i * 37 % 5000)].text = "mudou";
            if (i % 3 == 1) p.clips[size_t(i % 300)].end -= 0.1;
            if (i % 3 == 2) p.overlays[size_t(i % 200)].y += 0.01;
        }
        kept = history.footprint();
        benchmark::DoNotOptimize(kept);
    }
    double full = double(base.words.size() * sizeof(Word) + base.clips.size() * sizeof(Clip) +
                         base.overlays.size() * sizeof(Overlay));
    double pointers = double(base.words.size() + base.clips.size() + base.overlays.size()) * 16;
    double shared = double(kept.words * sizeof(Word) + kept.clips * sizeof(Clip) + kept.overlays * sizeof(Overlay));
    state.counters["fullCopyKB/step"] = full / 1024;
    state.counters["sharedKB/step"] = (shared - full) / 99 / 1024 + pointers / 1024;
}
BENCHMARK(BM_HistoryOfLongProject)->Unit(benchmark::kMillisecond);

// `ProjectFiles::load` of a 10-minute 1080p video: its length, its upright size
// and its 20 ms audio levels, until the editor is idle again.
void BM_LoadTenMinute1080p(benchmark::State& state) {
    app();
    longVideo();  // made before the clock starts
    auto clock = std::make_shared<VirtualClock>();
    for (auto _ : state) {
        auto editor = Editor::create(services(clock));
        editor->files().load(Url::file(longVideo().string()));
        spinUntil([&] { return !editor->busy(); });
        if (editor->error() || editor->previews().levels().empty()) state.SkipWithError("the load failed");
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadTenMinute1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The chat agent's summary of a long project, sent with every chat request:
// 5,000 words, 300 clips and 500 overlays, each mapped to the timeline.
void BM_AgentStateOfLongProject(benchmark::State& state) {
    app();
    auto editor = Editor::create(services(std::make_shared<VirtualClock>()));
    Project p = fixture::largeProject(5000, 300, 500);
    for (std::size_t i = 0; i < p.overlays.size(); ++i) p.overlays[i].text = "Texto " + std::to_string(i);
    editor->setProject(std::move(p));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = editor->agent().agentState();
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_AgentStateOfLongProject)->Unit(benchmark::kMillisecond);

}  // namespace
