// One repaint of the studio's timeline over a long edited video: 300 clips
// with sound levels and film strips, 500 overlays over several lanes, 5,000
// words of captions and background music. Timed whole (every visible block,
// waveform column, film-strip tile and label) at zoom 1, where every block
// is on screen, and zoomed in, where strips and waveforms fill the rows; and
// once with the blocks made again first, as after a change of selection.
#include "compose/built.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "platform/defaults/defaults.h"
#include "platform/image/image.h"
#include "project_fixture.h"
#include "ui/kit/look.h"
#include "ui/timeline/timeline_view.h"

#include "bench_files.h"

#include "quiet_services.h"
#include "window_bench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <stdlib.h>

#include <cmath>
#include <memory>

namespace {

using namespace tovik;

QApplication& app() { return bench::offscreenApp("mervex_timeline_bench"); }

struct Scene {
    std::shared_ptr<Editor> editor;
    std::unique_ptr<ui::TimelineView> view;
    QImage target{1384, 42 * 5 + 128, QImage::Format_ARGB32_Premultiplied};
};

Scene& scene() {
    static Scene* s = [] {
        app();
        auto* made = new Scene;
        EditorServices services = bench::quietServices(bench::folder() / "timeline-settings.ini");
        made->editor = Editor::create(services);
        Project p = fixture::largeProject(5000, 300, 0);
        p.source = Url::file((bench::folder() / "sem-video.mov").string());  // previews fail fast
        for (int i = 0; i < 500; ++i) {
            Overlay o;
            o.kind = Overlay::Kind(i % 7);
            o.text = "Texto " + std::to_string(i);
            o.sourceStart = i * 2.9;
            o.duration = 2 + (i % 5);
            p.overlays.push_back(o);
        }
        p.music = Music{Url::file((bench::folder() / "trilha.m4a").string()), 0.3};
        Editor& ed = *made->editor;
        ed.setProject(p);
        ed.flushPendingCommit();
        std::vector<float> levels(std::size_t(1500 / 0.02));
        for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = float(-40 + 30 * std::abs(std::sin(double(i) * 0.05)));
        ed.previews().setLevel(*p.source, levels);
        ed.previews().setLevel(p.music->url, std::vector<float>(levels.begin(), levels.begin() + 9000));
        Strip strip;
        for (int i = 0; i < 1500; ++i) strip.frames.push_back(Image(96, 54));
        ed.previews().setStrip(*p.source, strip);
        made->view = std::make_unique<ui::TimelineView>(ed);
        made->view->resize(made->target.size());
        made->view->show();
        ed.setTime(700);
        QApplication::processEvents();
        return made;
    }();
    return *s;
}

void repaint(benchmark::State& state, double zoom, bool rebuild) {
    Scene& s = scene();
    s.editor->timeline().setZoom(zoom);
    s.view->render(&s.target);  // blocks made once before timing
    for (auto _ : state) {
        if (rebuild) s.editor->setAlso({});  // makes the blocks stale
        s.view->render(&s.target);
        benchmark::DoNotOptimize(s.target.constBits());
    }
    state.counters["lanes"] = s.view->laneCount();
    state.counters["captions"] = double(s.view->rows().captions.size());
}

void BM_TimelineRepaintWhole(benchmark::State& state) { repaint(state, 1, false); }
void BM_TimelineRepaintZoomed(benchmark::State& state) { repaint(state, 40, false); }
void BM_TimelineRebuildAndRepaint(benchmark::State& state) { repaint(state, 1, true); }

BENCHMARK(BM_TimelineRepaintWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineRepaintZoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineRebuildAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
