// One preview frame (540×960) of a horizontal video letter-boxed in a
// vertical frame: the plain frame, then with a colour look, the blurred
// background and an effect, on one core; then the same for a project as the
// build dresses it.
#include "compose/build.h"
#include "compose/filter_render.h"
#include "compose/renderer.h"
#include "document/color_adjust.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

using namespace Composer;

struct Scene {
    Built built;
    std::vector<Draw> draws;
    std::vector<Image> pictures;
};

// `effect`: 0 none, 1 a sepia tone (point-wise), 2 a blur of 16, 3 pixellation.
Scene scene(bool look, bool background, int effect) {
    Scene s;
    s.built.size = {1080, 1920};
    s.built.video.renderSize = s.built.size;
    if (background) s.built.content = Rect{0, 656, 1080, 608};
    if (look) {
        ColorAdjust c;
        c.warmth = 0.4, c.contrast = 1.1, c.saturation = 1.2, c.fade = 0.3, c.vignette = 0.4, c.sharpen = 0.3;
        c.look = "cinema";
        s.built.colorChain = colorFilters(c);
    }
    auto track = [](const char* name, FilterKind kind, const char* key, double on) {
        EffectTrack t{name, key, 0, {}, {{0, on}, {10, on}}};
        t.filter.kind = kind;
        return t;
    };
    if (effect == 1) s.built.effects.push_back(track("fxSepia", FilterKind::sepia, "inputIntensity", 0.9));
    if (effect == 2) s.built.effects.push_back(track("fxBlur", FilterKind::gaussianBlur, "inputRadius", 16));
    if (effect == 3) s.built.effects.push_back(track("fxPixel", FilterKind::pixellate, "inputScale", 26));
    // The picture as the preview decodes it: 960×540, laid at half the render size.
    Image pic(960, 540);
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 960; ++x) {
            std::uint8_t* p = pic.row(y) + x * 4;
            p[0] = std::uint8_t(x / 4), p[1] = std::uint8_t(y / 3), p[2] = std::uint8_t((x ^ y) & 0xff), p[3] = 255;
        }
    Draw d;
    d.transform = AffineTransform::scale(0.5625, 0.5625).concatenating(AffineTransform::translation(0, 328));
    s.draws = {d};
    s.pictures = {pic};
    return s;
}

void BM_PreviewFrameFilters(benchmark::State& state) {
    const Scene s = scene(state.range(0) != 0, state.range(1) != 0, int(state.range(2)));
    Image canvas(540, 960);
    for (auto _ : state) {
        renderFrame(s.built, ticks(1), s.draws, s.pictures, canvas);
        benchmark::DoNotOptimize(canvas.data());
    }
}
BENCHMARK(BM_PreviewFrameFilters)
    ->ArgNames({"look", "background", "effect"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 1, 2})
    ->Args({1, 1, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// The parts of the look alone on a 540×960 frame: the fused colour table,
// the sharpening, the vignette.
void BM_PreviewFramePart(benchmark::State& state) {
    using namespace Composer;
    Image frame(540, 960);
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 540; ++x) {
            std::uint8_t* p = frame.row(y) + x * 4;
            p[0] = std::uint8_t(x / 3), p[1] = std::uint8_t(y / 4), p[2] = std::uint8_t((x ^ y) & 0xff), p[3] = 255;
        }
    Filter f;
    if (state.range(0) == 0) f.kind = FilterKind::colorControls, f.inputs = {{"inputSaturation", 1.2}};
    if (state.range(0) == 1) f.kind = FilterKind::sharpenLuminance, f.inputs = {{"inputSharpness", 0.45}};
    if (state.range(0) == 2) f.kind = FilterKind::vignette, f.inputs = {{"inputIntensity", 0.8}, {"inputRadius", 1.6}};
    for (auto _ : state) {
        applyFilters(frame, {f}, 0.5, {0, 0, 540, 960});
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PreviewFramePart)->ArgName("table_sharpen_vignette")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik


namespace tovik {
namespace {

// One preview frame (540×960, one core) of the export benchmark's dressed
// project as the build makes it: a landscape clip framed on a moving face,
// letter-boxed over its blurred background, with a colour look and one of
// its two effects (1: glow, a bloom; 0: vivid, point-wise only), against
// the same frame plain (2); and the same at the export's full size.
struct LandscapeProbe : Composer::MediaProbe {
    Composer::MediaInfo probe(const Url&) const override {
        Composer::MediaInfo m;
        m.video = Composer::MediaInfo::Video{{1920, 1080}, {}, {0, Composer::ticks(70)}, 30};
        m.audio = Composer::MediaInfo::Audio{{0, Composer::ticks(70)}};
        return m;
    }
};

void BM_PreviewFrameDressedProject(benchmark::State& state) {
    using namespace Composer;
    Project p;
    p.source = Url::file("/bench/fonte.mp4");
    for (int k = 0; k < 2; ++k) {
        Clip c;
        c.start = 2 + 6.5 * k, c.end = c.start + 6;
        c.track = std::vector<FacePoint>{{c.start, 0.4, 0.5}, {c.end, 0.6, 0.5}};
        p.clips.push_back(c);
    }
    if (state.range(0) < 2) {
        p.blur = true;
        ColorAdjust c;
        c.look = "cinema", c.warmth = 0.3, c.contrast = 1.1, c.saturation = 1.15, c.vignette = 0.4;
        p.color = c;
        p.clips[0].effect = state.range(0) == 1 ? VideoEffect::glow : VideoEffect::vivid;
    }
    Services services;
    services.probe = std::make_shared<LandscapeProbe>();
    const Built built = build(p, services);
    // The picture as the preview decodes it, at half its natural size; or
    // whole, for the export's frame (arg 2).
    const bool full = state.range(1) != 0;
    const int pw = full ? 1920 : 960, ph = full ? 1080 : 540;
    Image pic(pw, ph);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            std::uint8_t* px = pic.row(y) + x * 4;
            px[0] = std::uint8_t(x / 4), px[1] = std::uint8_t(y / 3), px[2] = std::uint8_t((x ^ y) & 0xff), px[3] = 255;
        }
    const Ticks t = ticks(3);
    std::vector<Draw> draws = drawsAt(built, t);
    std::vector<Image> pictures;
    for (Draw& d : draws) {
        if (!full) d = placed(d, {1920, 1080}, {960, 540}, 0.5, 0.5);
        pictures.push_back(pic);
    }
    Image canvas(full ? 1080 : 540, full ? 1920 : 960);
    for (auto _ : state) {
        renderFrame(built, t, draws, pictures, canvas);
        benchmark::DoNotOptimize(canvas.data());
    }
}
BENCHMARK(BM_PreviewFrameDressedProject)
    ->ArgNames({"vivid_glow_plain", "full"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// One export frame (1080×1920, one core) of bench/looks_vs_plain's graded
// project: a portrait clip framed on a face, with the colour look and one of
// its two effects (0: vivid, point-wise only; 1: glow, a bloom), against the
// same frame plain (2). The picture is a camera's: smooth light with a
// little noise, so neighbouring pixels are alike but seldom equal.
struct PortraitProbe : Composer::MediaProbe {
    Composer::MediaInfo probe(const Url&) const override {
        Composer::MediaInfo m;
        m.video = Composer::MediaInfo::Video{{1080, 1920}, {}, {0, Composer::ticks(70)}, 30};
        m.audio = Composer::MediaInfo::Audio{{0, Composer::ticks(70)}};
        return m;
    }
};

void BM_ExportFrameGraded(benchmark::State& state) {
    using namespace Composer;
    Project p;
    p.source = Url::file("/bench/fonte.mp4");
    Clip c;
    c.start = 2, c.end = 8;
    c.track = std::vector<FacePoint>{{c.start, 0.45, 0.5}, {c.end, 0.55, 0.5}};
    p.clips.push_back(c);
    if (state.range(0) < 2) {
        ColorAdjust look;
        look.look = "cinema", look.warmth = 0.3, look.contrast = 1.1, look.saturation = 1.15, look.vignette = 0.4;
        p.color = look;
        p.clips[0].effect = state.range(0) == 1 ? VideoEffect::glow : VideoEffect::vivid;
    }
    Services services;
    services.probe = std::make_shared<PortraitProbe>();
    const Built built = build(p, services);
    Image pic(1080, 1920);
    std::uint32_t noise = 12345;
    for (int y = 0; y < 1920; ++y)
        for (int x = 0; x < 1080; ++x) {
            std::uint8_t* px = pic.row(y) + x * 4;
            const double u = x / 1080.0, v = y / 1920.0;
            const int base[3] = {int(60 + 120 * u), int(50 + 150 * v * (1 - u)), int(40 + 170 * (1 - v))};
            for (int ch = 0; ch < 3; ++ch) {
                noise = noise * 1664525u + 1013904223u;
                px[ch] = std::uint8_t(std::clamp(base[ch] + int(noise >> 29) - 4, 0, 255));
            }
            px[3] = 255;
        }
    const Ticks t = ticks(3);
    const std::vector<Draw> draws = drawsAt(built, t);
    const std::vector<Image> pictures(draws.size(), pic);
    Image canvas(1080, 1920);
    for (auto _ : state) {
        renderFrame(built, t, draws, pictures, canvas);
        benchmark::DoNotOptimize(canvas.data());
    }
}
BENCHMARK(BM_ExportFrameGraded)->ArgName("vivid_glow_plain")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik
