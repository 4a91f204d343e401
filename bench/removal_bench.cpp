// Object removal and background replacement: the processed-copy render of a
// 1080 × 1920 clip with one removal (frames per second; still, panning, and
// the object drifting against the pan),
// one 800 × 800 fill by the built-in filler and by the inpainting model's
// path, the background copy of a portrait clip (frames per second), and
// the export of a trimmed take over the masks kept for the take.
#include "bench_files.h"
#include "compose/export.h"
#include "platform/media/video_reader.h"
#include "platform/neural/inpaint_model.h"
#include "platform/neural/person_model.h"
#include "tools/frame_pipeline.h"
#include "tools/backdrop.h"
#include "tools/person_mattes.h"
#include "tools/removal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace tovik::bench {
namespace {

namespace fs = std::filesystem;
namespace rm = tools::removal;

fs::path tallClip() {
    const fs::path out = folder() / "alto.mp4";
    if (!fs::exists(out))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=1080x1920:rate=30:duration=2,drawbox=x=500:y=900:w=120:h=120:color=red:t=fill", "-c:v",
             "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
    return out;
}

// Renders the processed copy of `video` with one 140² removal made at `at`,
// counting 60 frames a run.
void renderRemoval(benchmark::State& state, const fs::path& video, double at) {
    const rm::Folders folders{folder() / "remocoes", folder() / "remocao"};
    const Image frame = rm::frameAt(video, at);
    rm::GreyPlane mask(frame.width(), frame.height());
    for (int y = 890; y < 1030; ++y)
        for (int x = 490; x < 630; ++x) mask.at(x, y) = 255;
    auto filler = rm::classicalInpainter();
    const rm::Patch patch = rm::makePatch(frame, mask, {490, 890, 140, 140}, *filler);
    long frames = 0;
    for (auto _ : state) {
        const Remocao removal = rm::recordFor(patch, {frame.width(), frame.height()}, at, 0);
        rm::savePatch(patch, removal, folders.patches);
        const fs::path copy = rm::processed(video, {removal}, folders);
        fs::remove(copy);
        frames += 60;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_RemovalRender(benchmark::State& state) { renderRemoval(state, tallClip(), 1); }
BENCHMARK(BM_RemovalRender)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The same with the camera panning 40 pixels a second, so the patch is
// followed, made again every half second and cross-faded.
void BM_RemovalRenderPanning(benchmark::State& state) {
    const fs::path video = folder() / "alto-panorama.mp4";
    if (!fs::exists(video))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=1200x2000:rate=30:duration=2,drawbox=x=500:y=900:w=120:h=120:color=red:t=fill,"
             "crop=1080:1920:x='40*t':y='20*t'",
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()});
    renderRemoval(state, video, 0);
}
BENCHMARK(BM_RemovalRenderPanning)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The camera panning diagonally while the object drifts the other way
// across a textured scene: the scene behind the object is remembered from
// the frames that showed it and fills its place.
void BM_RemovalRenderDrifting(benchmark::State& state) {
    const fs::path video = folder() / "alto-deriva.mp4";
    if (!fs::exists(video))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "cellauto=s=400x667:rate=30:rule=30:random_fill_ratio=0.5:random_seed=7:full=1,scale=1200:2000:flags=bicubic,"
             "format=yuv420p,loop=loop=59:size=1,setpts=N/30/TB,crop=1080:1920:x='40*t':y='20*t'[s];"
             "color=c=red:s=120x120:r=30[o];[s][o]overlay=x='500-30*t':y='900-20*t':shortest=1",
             "-frames:v", "60", "-r", "30", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()});
    renderRemoval(state, video, 0);
}
BENCHMARK(BM_RemovalRenderDrifting)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FillPatch800(benchmark::State& state) {
    const Image frame = rm::frameAt(tallClip(), 1);
    const Image picture = retouch::scaled(retouch::cropped(frame, {140, 560, 800, 800}), 800, 800,
                                          retouch::Scaling::area);
    rm::GreyPlane hole(800, 800);
    for (int y = 300; y < 500; ++y)
        for (int x = 300; x < 500; ++x) hole.at(x, y) = 255;
    auto filler = rm::classicalInpainter();
    for (auto _ : state) {
        Image out = filler->fill(picture, hole);
        rm::matchTone(out, picture, hole);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FillPatch800)->Unit(benchmark::kMillisecond);

// The same 800² patch through the inpainting model's path (the picture and
// mask turned into the network's tensors, the run, the answer turned back,
// tone matching). MERVEX_BENCH_INPAINT_MODEL names a real network; without
// it a tiny network stands in, which times the path around the network.
void BM_ModelFillPatch800(benchmark::State& state) {
    fs::path network;
    if (const char* given = std::getenv("MERVEX_BENCH_INPAINT_MODEL"); given && *given) {
        network = given;
    } else {
        network = folder() / "inpaint.onnx";
        run({"/usr/bin/python3", std::string(MERVEX_SOURCE_DIR) + "/tests/support/tiny_onnx.py", "inpaint",
             network.string()});
    }
    const Image frame = rm::frameAt(tallClip(), 1);
    const Image picture = retouch::scaled(retouch::cropped(frame, {140, 560, 800, 800}), 800, 800,
                                          retouch::Scaling::area);
    rm::GreyPlane hole(800, 800);
    for (int y = 300; y < 500; ++y)
        for (int x = 300; x < 500; ++x) hole.at(x, y) = 255;
    auto model = neural::InpaintModel::load(network);
    for (auto _ : state) {
        Image out = model->fill(picture, hole);
        rm::matchTone(out, picture, hole);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(network.filename().string());
}
BENCHMARK(BM_ModelFillPatch800)->Unit(benchmark::kMillisecond);

// Background copies of a 60-frame video on green, timed per frame.
void greenCopies(benchmark::State& state, const fs::path& video) {
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    long frames = 0;
    for (auto _ : state) {
        const fs::path copy = tools::backdrop::processed(video, green, folder() / "fundo");
        fs::remove(copy);
        fs::remove_all(folder() / "fundo" / "pessoa");  // the person is found again each time
        frames += 60;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// The still portrait the talking-head videos are made from (python3-skimage);
// without it the benchmark says so and skips.
const fs::path kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
bool portraitAt(benchmark::State& state) {
    if (fs::exists(kPortrait)) return true;
    state.SkipWithError("python3-skimage is not installed");
    return false;
}

void BM_BackgroundCopy(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = folder() / "retrato.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-loop", "1", "-i", kPortrait.string(), "-vf",
         "zoompan=z='1+0.0015*on':d=1:s=720x720:fps=30", "-frames:v", "60", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", video.string()});
    greenCopies(state, video);
}
BENCHMARK(BM_BackgroundCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A vertical 1080 × 1920 talking head of 60 frames: the person network's copy
// beside the floor, the same decode and encode with the frames untouched.
fs::path portrait1080() {
    const fs::path video = folder() / "retrato1080.mp4";
    if (!fs::exists(video))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-loop", "1", "-i", kPortrait.string(), "-vf",
             "scale=1080:1080,pad=1080:1920:0:420:gray,zoompan=z='1+0.0015*on':d=1:s=1080x1920:fps=30", "-frames:v",
             "60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()});
    return video;
}

void BM_BackgroundCopy1080(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait1080();
    greenCopies(state, video);
    state.SetLabel(neural::shippedPersonModel() ? "person network" : "GrabCut (no network installed)");
}
BENCHMARK(BM_BackgroundCopy1080)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BackgroundFloor1080(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait1080();
    tools::PipelineOptions options;
    options.lado = 1920;
    options.qps = 30;
    long frames = 0;
    for (auto _ : state) {
        tools::runPipeline(video, folder() / "piso.mov", options, {},
                           [](const Image& frame, double, media::PixelSize) { return frame; });
        fs::remove(folder() / "piso.mov");
        frames += 60;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
// The two steps of each frame: the network's mask, and the edge filter and blend.
void BM_PersonMask1080(benchmark::State& state) {
    const auto shipped = neural::shippedPersonModel();
    if (!shipped) {
        state.SkipWithError("the person network is not installed");
        return;
    }
    auto segmenter = tools::backdrop::shippedSegmenter(*shipped);
    Image frame(1080, 1920);
    for (int y = 0; y < 1920; ++y)
        for (int x = 0; x < 1080; ++x) frame.row(y)[4 * x] = std::uint8_t(x ^ y), frame.row(y)[4 * x + 3] = 255;
    for (auto _ : state) benchmark::DoNotOptimize(segmenter->next(frame));
}
BENCHMARK(BM_PersonMask1080)->Unit(benchmark::kMillisecond);

void BM_Composite1080(benchmark::State& state) {
    Image frame(1080, 1920);
    retouch::GreyPlane mask(144, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 144; ++x) mask.at(x, y) = (x - 72) * (x - 72) + (y - 150) * (y - 150) < 3600 ? 255 : 0;
    Background green;
    green.kind = Background::Kind::color;
    green.color = "#00FF00";
    const auto behind = tools::backdrop::backgroundPicture(green, 1080, 1920);
    for (auto _ : state) benchmark::DoNotOptimize(tools::backdrop::composite(frame, mask, behind));
}
BENCHMARK(BM_Composite1080)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_BackgroundFloor1080)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 26 s of a vertical 1080 × 1920 talking head: the first background (the
// person found and kept) and a colour change after it, which finds the kept
// masks and draws one frame with the new colour (the rest is drawn as the
// preview and the export play, as any look is).
fs::path portrait26s() {
    const fs::path video = folder() / "retrato26.mp4";
    if (!fs::exists(video))
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-loop", "1", "-i", kPortrait.string(), "-vf",
             "scale=1080:1080,pad=1080:1920:0:420:gray,zoompan=z='1+0.0004*on':d=1:s=1080x1920:fps=30", "-frames:v",
             "780", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string()});
    return video;
}

Background colour(const char* hex) {
    Background b;
    b.kind = Background::Kind::color;
    b.color = hex;
    return b;
}

void BM_BackgroundFirst26s(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait26s();
    const long before = tools::backdrop::separatedFrames();
    for (auto _ : state) {
        fs::remove_all(folder() / "fundo26");
        tools::backdrop::separate(video, 0, 26, folder() / "fundo26");
    }
    state.counters["frames separated"] = double(tools::backdrop::separatedFrames() - before);
    state.SetLabel(neural::shippedPersonModel() ? "person network" : "GrabCut (no network installed)");
}
BENCHMARK(BM_BackgroundFirst26s)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One frame of the 26 s drawn with the background.
void drawOne(const std::shared_ptr<const Composer::FrameTreatment>& blend, const fs::path& video) {
    media::VideoReader reader(video, {});
    benchmark::DoNotOptimize(blend->treated(reader.frame(13).image, 13));
}

void BM_BackgroundColourChange26s(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait26s();
    const fs::path cache = folder() / "fundo26";
    tools::backdrop::separate(video, 0, 26, cache);
    const long before = tools::backdrop::separatedFrames();
    int n = 0;
    for (auto _ : state) {
        const char* colours[] = {"#0000FF", "#FF0000", "#FFFF00"};
        drawOne(tools::backdrop::blended(video, colour(colours[n++ % 3]), 0, 26, cache), video);
    }
    state.counters["frames separated"] = double(tools::backdrop::separatedFrames() - before);
}
BENCHMARK(BM_BackgroundColourChange26s)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same once the program started again: the kept masks read from their file.
void BM_BackgroundColourChangeFromFile26s(benchmark::State& state) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait26s();
    const fs::path cache = folder() / "fundo26";
    tools::backdrop::separate(video, 0, 26, cache);
    fs::path masks;
    for (const auto& entry : fs::directory_iterator(cache / "pessoa")) masks = entry.path();
    for (auto _ : state) {
        const auto kept = tools::backdrop::readMattes(masks);
        if (!kept) state.SkipWithError("the masks did not read");
        benchmark::DoNotOptimize(kept);
        drawOne(tools::backdrop::blended(video, colour("#00FFFF"), 0, 26, cache), video);
    }
}
BENCHMARK(BM_BackgroundColourChangeFromFile26s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The background drawn over the clips by the blend, its masks in `folder`.
struct BlendedBackgrounds : Composer::UnprocessedVideo {
    explicit BlendedBackgrounds(fs::path folder) : folder(std::move(folder)) {}
    std::optional<Part> backdrop(const Url& video, const Background& background, double from, double to) override {
        return Part{video, 0, tools::backdrop::blended(video.path(), background, from, to, folder)};
    }
    fs::path folder;
};

// The export of source seconds [from, to) of the 26 s talking head with a
// green background, the person kept beforehand for [keptFrom, keptTo).
void exportWithBackground(benchmark::State& state, double keptFrom, double keptTo, double from, double to) {
    if (!portraitAt(state)) return;
    const fs::path video = portrait26s();
    const fs::path cache = folder() / ("fundo-" + std::to_string(keptFrom) + "-" + std::to_string(keptTo));
    tools::backdrop::separate(video, keptFrom, keptTo, cache);
    Project p;
    p.source = Url::file(video.string());
    Clip clip;
    clip.start = from, clip.end = to;
    p.clips = {clip};
    p.background = colour("#00FF00");
    Composer::Services services = Composer::Services::standard();
    services.processing = std::make_shared<BlendedBackgrounds>(cache);
    const fs::path out = folder() / "fundo-exportado.mp4";
    const long before = tools::backdrop::separatedFrames();
    for (auto _ : state) {
        Composer::exportMovie(p, Url::file(out.string()), {}, {}, nullptr, services);
        fs::remove(out);
    }
    state.counters["frames separated"] = double(tools::backdrop::separatedFrames() - before);
}

// A 24 s take (0.92 to 24.92) trimmed by 0.2 s at either end: its masks are
// served from those kept for the take, against the same export with masks
// kept for exactly its part. No frame is separated in either.
void BM_BackgroundExportTrimmedFromTake24s(benchmark::State& state) {
    exportWithBackground(state, 0.92, 24.92, 1.12, 24.72);
}
BENCHMARK(BM_BackgroundExportTrimmedFromTake24s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
void BM_BackgroundExportTrimmedKept24s(benchmark::State& state) {
    exportWithBackground(state, 1.12, 24.72, 1.12, 24.72);
}
BENCHMARK(BM_BackgroundExportTrimmedKept24s)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
}  // namespace tovik::bench
