// Decode and encode throughput of a vertical 1080×1920 clip, the size every
// export and preview works at. The clip is made once by the ffmpeg CLI.
#include "platform/media/movie_writer.h"
#include "platform/media/video_reader.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tovik;

// A 10 s phone-like clip: H.264 High, 30 fps, B-frames, key frame every 2 s.
const fs::path& clip() {
    static const fs::path path = bench::ffmpegFile(
        "retrato.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=10", "-c:v", "libx264",
                        "-preset", "veryfast", "-crf", "20", "-g", "60", "-pix_fmt", "yuv420p"});
    return path;
}

void decode(benchmark::State& state, media::VideoReader::Options options) {
    clip();  // made before the clock starts
    std::int64_t frames = 0;
    for (auto _ : state) {
        media::VideoReader reader(clip(), options);
        while (auto f = reader.next()) {
            benchmark::DoNotOptimize(f->image.data());
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
    state.counters["fps"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_DecodeToBgra_1080x1920(benchmark::State& state) { decode(state, {}); }
BENCHMARK(BM_DecodeToBgra_1080x1920)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeToBgra_540x960(benchmark::State& state) {
    media::VideoReader::Options options;
    options.size = {540, 960};
    decode(state, options);
}
BENCHMARK(BM_DecodeToBgra_540x960)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeToBgra_OneThread(benchmark::State& state) {
    media::VideoReader::Options options;
    options.threads = 1;
    decode(state, options);
}
BENCHMARK(BM_DecodeToBgra_OneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Preview scrubbing: a frame at a random time, seeking each time.
void BM_FrameAtRandomTime(benchmark::State& state) {
    media::VideoReader::Options options;
    options.threads = 1;
    media::VideoReader reader(clip(), options);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> time(0, 9.9);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.frame(time(random)).image.data());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameAtRandomTime)->Unit(benchmark::kMillisecond)->UseRealTime();

// Export's last step: BGRA frames into libx264 at the normal settings.
void BM_EncodeH264_1080x1920(benchmark::State& state) {
    std::vector<Image> frames;
    {
        media::VideoReader reader(clip());
        for (int k = 0; k < 60; ++k)
            frames.push_back(reader.next()->image);
    }
    fs::path target = clip().parent_path() / "saida.mp4";
    std::int64_t written = 0;
    for (auto _ : state) {
        media::MovieWriter::Settings settings;
        settings.video = media::MovieWriter::VideoSettings{};
        media::MovieWriter writer(target, settings);
        for (std::size_t k = 0; k < frames.size(); ++k)
            writer.writeVideo(frames[k], double(k) / 30);
        writer.finish();
        written += std::int64_t(frames.size());
    }
    state.SetItemsProcessed(written);
    state.counters["fps"] = benchmark::Counter(double(written), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeH264_1080x1920)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
