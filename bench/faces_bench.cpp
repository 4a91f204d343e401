// Face search cost: one 640 px frame through the detector, and face follow
// over a 30 s vertical 1080×1920 talking-head clip (about thirty frames read
// and searched). The clip, a face still drifting slowly across a grey
// background, is made once by the ffmpeg CLI.
#include "editor/face_follow.h"
#include "platform/faces/faces.h"
#include "platform/media/video_reader.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace tovik;

const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

const fs::path& talkingHead() {
    static const fs::path path = bench::ffmpegFile(
        "rosto.mp4", {"-f", "lavfi", "-i", "color=c=gray:size=1080x1920:rate=30:duration=30", "-loop", "1", "-i",
                      astronaut.string(), "-filter_complex",
                      "[1:v]scale=800:800[a];[0:v][a]overlay=x='40+6*t':y=500:shortest=1", "-c:v", "libx264",
                      "-preset", "veryfast", "-g", "60", "-pix_fmt", "yuv420p"});
    return path;
}

void BM_FaceSearchOneFrame(benchmark::State& state) {
    media::VideoReader::Options options;
    options.maxSize = {640, 640};
    options.upright = true;
    media::VideoReader reader(talkingHead(), options);
    Image frame = reader.frame(10).image;  // 360×640
    faces::Detector detector{faces::Settings{}};
    for (auto _ : state) benchmark::DoNotOptimize(detector.faces(frame));
    state.SetLabel(std::to_string(frame.width()) + "x" + std::to_string(frame.height()));
}
BENCHMARK(BM_FaceSearchOneFrame)->Unit(benchmark::kMillisecond);

void BM_FaceFollowThirtySeconds(benchmark::State& state) {
    Project p;
    p.source = Url::file(talkingHead().string());
    Clip c;
    c.start = 0, c.end = 30;
    p.clips = {c};
    int found = 0;
    for (auto _ : state) found = FaceFollow::reframed(p, FaceFollow::standardSearch()).found;
    state.counters["found"] = found;
}
BENCHMARK(BM_FaceFollowThirtySeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
