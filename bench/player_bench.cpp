// The preview player's costs: one preview frame (540×960, a caption and a
// text overlay over 1080×1920 H.264) on one core, ten seconds of real-time
// playback on one render worker with its dropped frames, and scrubbing a
// ten-minute 1080×1920 source with a key frame every 60 frames: a random
// frame with two decoder threads, and frame after frame inside a group.
// MERVEX_SCRUB_FILE names a ready ten-minute file (making one takes minutes).
#include "bench_files.h"

#include "compose/build.h"
#include "compose/renderer.h"
#include "document/project.h"
#include "compose/frame_scheduler.h"

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace tovik {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void pinToCores(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < count; ++i) CPU_SET(i, &set);
    sched_setaffinity(0, sizeof(set), &set);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

const std::filesystem::path& talkingHead() {
    static const std::filesystem::path file = bench::ffmpegFile(
        "fala-1080.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=14", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=14", "-c:v", "libx264", "-preset", "veryfast",
                          "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    return file;
}

// A 12 s clip with spoken-word captions and a pulsing text overlay on screen.
Project captionedProject() {
    Project p;
    p.source = Url::file(talkingHead().string());
    Clip c;
    c.start = 0, c.end = 12;
    p.clips = {c};
    const char* texts[] = {"então", "a gente", "vai", "falar", "hoje", "sobre", "vídeo", "curto", "e", "legendas"};
    for (int i = 0; i < 30; ++i) {
        Word w;
        w.text = texts[i % 10];
        w.start = 0.4 * i, w.end = w.start + 0.35;
        p.words.push_back(w);
    }
    Overlay o;
    o.kind = Overlay::Kind::text, o.text = "Siga para *mais*", o.sourceStart = 0, o.duration = 12;
    o.y = 0.75, o.animation = TextAnimation::rise, o.loop = LoopAnimation::pulse, o.box = true;
    p.overlays = {o};
    return p;
}

// Every frame of 10 s at 30 fps, rendered in order at half size on one core.
void BM_PreviewFrame540x960OneCore(benchmark::State& state) {
    pinToCores(1);
    const Composer::Built built = Composer::build(captionedProject());
    std::vector<double> ms;
    for (auto _ : state) {
        Composer::ReaderFrames frames(built.composition, 0.5, 1);
        for (int n = 0; n < 300; ++n) {
            auto t = Clock::now();
            Image frame = Composer::renderFrame(built, Composer::frameTime(n, {30, 1}), frames, 0.5);
            ms.push_back(msSince(t));
            if (std::getenv("MERVEX_BENCH_SLOW") && ms.back() > 20) std::fprintf(stderr, "frame %d %.1f ms\n", n, ms.back());
            benchmark::DoNotOptimize(frame.data());
        }
    }
    state.counters["p50 ms"] = percentile(ms, 0.5);
    state.counters["p99 ms"] = percentile(ms, 0.99);
    state.counters["max ms"] = percentile(ms, 1.0);
    pinToCores(int(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_PreviewFrame540x960OneCore)->Unit(benchmark::kMillisecond)->Iterations(1);

// Ten seconds of playback in real time: one render worker on one core, the
// display looking every 8 ms, as the player runs them.
void BM_PreviewPlayback10sOneWorker(benchmark::State& state) {
    const Composer::Built built = Composer::build(captionedProject());
    long dropped = 0, shown = 0;
    for (auto _ : state) {
        Composer::FrameScheduler scheduler;
        std::atomic<double> now{0};
        std::atomic<bool> quit{false};
        std::thread worker([&] {
            pinToCores(1);
            Composer::ReaderFrames frames(built.composition, 0.5, 1);
            while (!quit) {
                auto job = scheduler.take(now);
                if (!job) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                Image image = Composer::renderFrame(built, Composer::ticks(job->seconds), frames, 0.5);
                scheduler.done(*job, std::move(image), now);
            }
        });
        scheduler.play();
        const auto start = Clock::now();
        while (msSince(start) < 10000) {
            now = msSince(start) / 1000;
            scheduler.show(now);
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
        quit = true;
        worker.join();
        dropped = scheduler.dropped(), shown = scheduler.shown();
    }
    state.counters["dropped"] = double(dropped);
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_PreviewPlayback10sOneWorker)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const std::filesystem::path& tenMinutes() {
    static const std::filesystem::path file = [] {
        if (const char* ready = std::getenv("MERVEX_SCRUB_FILE"); ready && *ready) return std::filesystem::path(ready);
        return bench::ffmpegFile("dez-minutos.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1080x1920:rate=30:duration=600",
                                                     "-c:v", "libx264", "-preset", "veryfast", "-g", "60", "-pix_fmt",
                                                     "yuv420p"});
    }();
    return file;
}

Composer::Built scrubBuild() {
    Project p;
    p.source = Url::file(tenMinutes().string());
    Clip c;
    c.start = 0, c.end = 600;
    p.clips = {c};
    return Composer::build(p);
}

// A random time of the ten minutes, readers kept open (each jump lands in
// another group of pictures), two decoder threads on two cores.
void BM_ScrubRandomFrame(benchmark::State& state) {
    pinToCores(2);
    const Composer::Built built = scrubBuild();
    Composer::ReaderFrames frames(built.composition, 0.5, 2);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0, 599);
    std::vector<double> ms;
    for (auto _ : state) {
        auto t = Clock::now();
        Image frame = Composer::renderFrame(built, Composer::ticks(at(random)), frames, 0.5);
        ms.push_back(msSince(t));
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["median ms"] = percentile(ms, 0.5);
    state.counters["p90 ms"] = percentile(ms, 0.9);
    state.counters["seeks"] = double(frames.seeks());
    pinToCores(int(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_ScrubRandomFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// Frame after frame forward from a key frame: decoding on, never seeking.
void BM_ScrubForwardInsideAGroup(benchmark::State& state) {
    pinToCores(2);
    const Composer::Built built = scrubBuild();
    Composer::ReaderFrames frames(built.composition, 0.5, 2);
    Composer::renderFrame(built, Composer::ticks(300), frames, 0.5);
    int n = 0;
    for (auto _ : state) {
        Image frame = Composer::renderFrame(built, Composer::frameTime(9000 + 1 + n++ % 59, {30, 1}), frames, 0.5);
        if (n % 59 == 0) {
            state.PauseTiming();
            Composer::renderFrame(built, Composer::ticks(300), frames, 0.5);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["seeks"] = double(frames.seeks());
    pinToCores(int(std::thread::hardware_concurrency()));
}
BENCHMARK(BM_ScrubForwardInsideAGroup)->Unit(benchmark::kMillisecond)->Iterations(118);

}  // namespace
}  // namespace tovik
