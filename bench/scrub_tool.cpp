// Scrubbing a ten-minute 1080 × 1920 source with a key frame every 2 s in
// the preview's own workers (two, at half size), pinned by the caller to two
// cores. For random positions, each reached from another group of pictures:
//   - a paused seek: the time to the first picture (the nearest film-strip
//     frame or decoded key frame at hand) and to the exact frame;
//   - the same without a stand-in, as seeks were before: the exact frame only;
//   - the floor at the same position: libavcodec decoding on two threads from
//     the key frame before it to the frame itself, nothing converted;
// run alternately, with the ratio to the floor position by position. Then a
// pointer dragged at 60 Hz across the file: the pictures it showed on the
// way and the time to the exact frame once it stops.
// Usage: mervex_scrub_bench SOURCE STRIP STRIP_STEP [SECONDS]   (600 by default)
//   STRIP: raw BGRA frames of 54 × 96, frame k at k × STRIP_STEP seconds.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "compose/build.h"
#include "compose/preview_workers.h"
#include "document/project.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tovik::Composer::PreviewFrames;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double cpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

// The floor: the demuxer sent back to the key frame before `seconds`, the
// decoder fed until it gives the frame shown there.
class Floor {
public:
    explicit Floor(const std::string& path) {
        if (avformat_open_input(&input_, path.c_str(), nullptr, nullptr) < 0) std::abort();
        avformat_find_stream_info(input_, nullptr);
        index_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVStream* s = input_->streams[index_];
        const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
        codec_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codec_, s->codecpar);
        codec_->thread_count = 2;
        if (avcodec_open2(codec_, codec, nullptr) < 0) std::abort();
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~Floor() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&codec_);
        avformat_close_input(&input_);
    }
    void decodeTo(double seconds) {
        const AVRational tb = input_->streams[index_]->time_base;
        const double frameStart = std::floor(seconds * 30 + 1e-6) / 30;
        av_seek_frame(input_, index_, std::int64_t(seconds / av_q2d(tb)), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec_);
        for (;;) {
            while (avcodec_receive_frame(codec_, frame_) == 0) {
                const double t = double(frame_->best_effort_timestamp) * av_q2d(tb);
                av_frame_unref(frame_);
                if (t >= frameStart - 0.001) return;
            }
            if (av_read_frame(input_, packet_) < 0) return;
            if (packet_->stream_index == index_) avcodec_send_packet(codec_, packet_);
            av_packet_unref(packet_);
        }
    }

private:
    AVFormatContext* input_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int index_ = 0;
};

struct Timing {
    double first = NAN, exact = NAN, cpu = NAN;
};

// One paused seek, watched as the display would: the first picture and the exact one.
Timing seek(PreviewFrames& frames, double seconds, bool quickFirst) {
    Timing t;
    const double cpu = cpuMs();
    const auto start = Clock::now();
    frames.restart(PreviewFrames::Mode::still, seconds, seconds, quickFirst);
    for (;;) {
        if (auto shown = frames.show()) {
            if (std::isnan(t.first)) t.first = msSince(start);
            if (shown->exact) {
                t.exact = msSince(start);
                break;
            }
        }
        if (msSince(start) > 10000) break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    t.cpu = cpuMs() - cpu;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE STRIP STRIP_STEP\n", argv[0]);
        return 2;
    }
    const std::string source = argv[1];
    const double stripStep = std::atof(argv[3]);
    const double length = argc > 4 ? std::atof(argv[4]) : 600;
    std::vector<tovik::Image> strip;
    {
        std::ifstream in(argv[2], std::ios::binary);
        for (;;) {
            tovik::Image frame(54, 96);
            std::vector<char> row(54 * 4);
            bool ok = true;
            for (int y = 0; y < 96 && ok; ++y) {
                ok = bool(in.read(row.data(), std::streamsize(row.size())));
                if (ok) std::memcpy(frame.row(y), row.data(), row.size());
            }
            if (!ok) break;
            strip.push_back(std::move(frame));
        }
    }

    tovik::Project p;
    p.source = tovik::Url::file(source);
    tovik::Clip c;
    c.start = 0, c.end = length;
    p.clips = {c};
    auto built = std::make_shared<const tovik::Composer::Built>(tovik::Composer::build(p));

    PreviewFrames frames(2, 0.5, [] {});
    frames.setItem(built);
    frames.near().setStrip(source, stripStep, strip);
    Floor floor(source);
    seek(frames, 0, false);  // the readers open

    // Positions on no frame boundary, each in another group than the last.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> pick(1, length - 2);
    const int count = 40;
    std::vector<double> firstNew, exactNew, exactOld, floors, ratioNew, ratioOld, cpuNew, cpuOld, cpuFloor;
    for (int i = 0; i < count; ++i) {
        const double a = pick(random), b = pick(random);
        // ours with the stand-in at a, the floor at a, ours as before at b, the floor at b
        Timing n = seek(frames, a, true);
        double cpu = cpuMs();
        auto t = Clock::now();
        floor.decodeTo(a);
        const double floorA = msSince(t);
        cpuFloor.push_back(cpuMs() - cpu);
        Timing o = seek(frames, b, false);
        cpu = cpuMs();
        t = Clock::now();
        floor.decodeTo(b);
        const double floorB = msSince(t);
        cpuFloor.push_back(cpuMs() - cpu);
        firstNew.push_back(n.first), exactNew.push_back(n.exact), cpuNew.push_back(n.cpu);
        exactOld.push_back(o.exact), cpuOld.push_back(o.cpu);
        floors.push_back(floorA), floors.push_back(floorB);
        ratioNew.push_back(n.exact / floorA), ratioOld.push_back(o.exact / floorB);
    }

    // A pointer dragged forward across the file at 60 Hz, 1.3 s of source a step.
    std::vector<double> dragFirst;
    int stepsShown = 0, standIns = 0;
    double settle = NAN;
    {
        const int steps = 60;
        for (int k = 0; k < steps; ++k) {
            const double at = std::fmod(length / 6 + 0.05 + 1.3 * k, length - 1);
            const auto start = Clock::now();
            frames.restart(PreviewFrames::Mode::still, at, at, true);
            bool seen = false;
            while (msSince(start) < 16.7) {
                if (auto shown = frames.show()) {
                    if (!seen) dragFirst.push_back(msSince(start)), ++stepsShown;
                    seen = true;
                    if (!shown->exact) ++standIns;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (k == steps - 1) {
                while (true) {
                    if (auto shown = frames.show(); shown && shown->exact) break;
                    if (msSince(start) > 10000) break;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                settle = msSince(start);
            }
        }
    }

    std::printf("scrub, 10-minute 1080x1920 H.264, key frame every 2 s, preview 540x960, 2 workers "
                "(%d positions each, alternated with the floor; load average %s)\n",
                count, [] {
                    static char load[32] = "?";
                    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                        if (std::fscanf(f, "%31s", load) != 1) std::strcpy(load, "?");
                        std::fclose(f);
                    }
                    return load;
                }());
    std::printf("  first picture (stand-in)   median %6.1f ms  p90 %6.1f ms  max %6.1f ms   target <= 30 ms\n",
                quantile(firstNew, 0.5), quantile(firstNew, 0.9), quantile(firstNew, 1));
    std::printf("  exact frame, with stand-in median %6.1f ms  p90 %6.1f ms  cpu %5.1f ms   ratio to floor median %.2f (%.2f-%.2f)\n",
                quantile(exactNew, 0.5), quantile(exactNew, 0.9), quantile(cpuNew, 0.5), quantile(ratioNew, 0.5),
                quantile(ratioNew, 0.1), quantile(ratioNew, 0.9));
    std::printf("  exact frame, as before     median %6.1f ms  p90 %6.1f ms  cpu %5.1f ms   ratio to floor median %.2f (%.2f-%.2f)\n",
                quantile(exactOld, 0.5), quantile(exactOld, 0.9), quantile(cpuOld, 0.5), quantile(ratioOld, 0.5),
                quantile(ratioOld, 0.1), quantile(ratioOld, 0.9));
    std::printf("  floor (libavcodec, 2 threads, key frame to frame) median %6.1f ms  p90 %6.1f ms  cpu %5.1f ms\n",
                quantile(floors, 0.5), quantile(floors, 0.9), quantile(cpuFloor, 0.5));
    std::printf("  drag at 60 Hz, 60 steps of 1.3 s: a picture within the step at %d of 60 (%d stand-ins), "
                "first picture median %.1f ms, exact frame %.1f ms after the pointer stops\n",
                stepsShown, standIns, quantile(dragFirst, 0.5), settle);
    return 0;
}
