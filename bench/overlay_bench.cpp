// The overlay tree is built on every rebuild of the project and drawn over
// every frame of the preview and the export: building a long captioned
// video must stay well under a frame of interaction, and drawing one frame
// (warm text images) a small part of the frame budget.
#include "compose/overlay_tree.h"
#include "compose/text_contents.h"
#include "document/project.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

// `captions` captions of three spoken words each, 1.2 s apart, over one clip;
// with `extras`, a subtitle line and a pulsing text overlay that rises in.
Project captioned(int captions, bool extras) {
    Project p;
    p.source = Url::file("/media/fala.mp4");
    Clip c;
    c.start = 0, c.end = captions * 1.2 + 1;
    p.clips = {c};
    const char* texts[] = {"então", "a gente", "vai", "falar", "hoje", "sobre", "vídeo", "curto", "e", "legendas"};
    for (int i = 0; i < captions * 3; ++i) {
        Word w;
        w.text = texts[i % 10];
        w.start = 0.4 * i;
        w.end = w.start + 0.35;
        if (i % 3 == 2) w.text += ".";
        p.words.push_back(w);
    }
    if (extras) {
        p.subtitles = std::vector<Subtitle>{{10, 14, std::nullopt, "A subtitle line under the caption"}};
        Overlay o;
        o.kind = Overlay::Kind::text, o.text = "Siga para *mais*", o.sourceStart = 9, o.duration = 6;
        o.y = 0.75, o.animation = TextAnimation::rise, o.loop = LoopAnimation::pulse, o.box = true;
        p.overlays = {o};
    }
    return p;
}

void BM_BuildOverlayTree300Captions(benchmark::State& state) {
    const Project p = captioned(300, false);
    for (auto _ : state) benchmark::DoNotOptimize(Composer::overlay(p));
    state.counters["layers"] = double(Composer::overlay(p).layerCount());
}
BENCHMARK(BM_BuildOverlayTree300Captions)->Unit(benchmark::kMillisecond);

// One 1080×1920 frame at 12.2 s: a caption, the subtitle and the pulsing text on screen.
void BM_DrawOverlayFrameWarm(benchmark::State& state) {
    const Composer::OverlayTree tree = Composer::overlay(captioned(50, true));
    Image frame(1080, 1920);
    Composer::drawTree(tree, 12.2, frame);  // draws the text images once
    for (auto _ : state) {
        Composer::drawTree(tree, 12.2, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    int covered = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) covered += frame.pixel(x, y) >> 24 != 0;
    state.counters["covered px"] = covered;
}
BENCHMARK(BM_DrawOverlayFrameWarm)->Unit(benchmark::kMillisecond);

// Every frame of a 60 s captioned video at 30 frames per second, text
// images drawn as they first appear: the mean cost per frame of a first
// export.
void BM_DrawOverlay60sCold(benchmark::State& state) {
    const Composer::OverlayTree tree = Composer::overlay(captioned(50, true));
    Image frame(1080, 1920);
    for (auto _ : state) {
        Composer::clearTextImages();
        for (int n = 0; n < 1800; ++n) Composer::drawTree(tree, n / 30.0, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["ms/frame"] = benchmark::Counter(1800, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawOverlay60sCold)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace tovik
