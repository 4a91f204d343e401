// The visual media tools: reversing a 10 s portrait range, keying and
// shaping one full-HD frame, and measuring colour over 12 frames of a
// 10-minute video. Fixtures are made once by the ffmpeg CLI.
#include "bench_files.h"
#include "tools/colour_measures.h"
#include "tools/prepared_media.h"
#include "tools/reverse.h"
#include "tools/window_shapes.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

namespace fs = std::filesystem;

const fs::path& portrait() {
    // The static is set on the first call only, so later calls get the same path back. At 30
    // frames a second, -g 60 puts key frames at most 2 s apart.
    static const fs::path path = bench::ffmpegFile(
        "retrato.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=12", "-c:v", "libx264",
                        "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60"});
    return path;
}

void BM_ReverseTenSecondsPortrait(benchmark::State& state) {
    // Fetched ahead of the loop so that encoding the fixture is not timed. The clip lasts 12 s,
    // which leaves a second spare on either side of the range from 1 to 11.
    const fs::path& source = portrait();
    int run = 0;
    for (auto _ : state) {
        // A new folder each time: a copy already there would be reused.
        const fs::path folder = bench::folder() / ("reverso-" + std::to_string(run++));
        benchmark::DoNotOptimize(tools::reverse(source, 1, 11, folder));
        // Deleting the folder stays off the clock, and copies don't pile up between iterations.
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReverseTenSecondsPortrait)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_KeyAndShapeOneFullHdFrame(benchmark::State& state) {
    Image frame(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            std::uint8_t* p = frame.row(y) + 4 * x;
            // Both comparisons are strict, so the subject is a centred square of 599 pixels a
            // side: x from 661 to 1259, y from 241 to 839.
            const bool subject = std::abs(x - 960) < 300 && std::abs(y - 540) < 300;
            // The background has only its second byte and alpha at 255, so it equals the key
            // #00FF00 whether red or blue is stored first.
            p[0] = subject ? 90 : 0, p[1] = subject ? 110 : 255, p[2] = subject ? 200 : 0, p[3] = 255;
        }
    tools::Recipe recipe;
    recipe.key = "#00FF00";
    recipe.shape = WindowShape::rounded;
    recipe.border = "#FFFFFF";
    recipe.feather = 0.3;
    // Table and shape are built once here, which leaves only the per-picture work in the timing.
    const tools::KeyTable key = tools::keyTable(*recipe.key, recipe.tolerance);
    const tools::ShapeFrame shape = tools::shapeFrame(recipe, 1920, 1080);
    for (auto _ : state)
        benchmark::DoNotOptimize(tools::processPicture(frame, &key, std::nullopt, shape, 1920, 1080));
}
BENCHMARK(BM_KeyAndShapeOneFullHdFrame)->Unit(benchmark::kMillisecond);

void BM_ColourOverTwelveFramesOfTenMinutes(benchmark::State& state) {
    static const fs::path path = bench::ffmpegFile(
        "dez-minutos.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=600", "-c:v", "libx264",
                            "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "60"});
    Project p;
    p.source = Url::file(path.string());
    Clip c;
    c.start = 0, c.end = 600;
    p.clips = {c};
    std::vector<double> times;
    // Dividing by 13 keeps both ends out: the times run from about 46.2 s to 553.8 s.
    for (int k = 1; k <= 12; ++k) times.push_back(600.0 * k / 13);
    for (auto _ : state) {
        // Sampling is inside the loop, so its cost counts along with the measuring.
        auto frames = tools::sampleFrames(p, times);
        benchmark::DoNotOptimize(tools::measure(frames));
    }
}
BENCHMARK(BM_ColourOverTwelveFramesOfTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik
