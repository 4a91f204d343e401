// Recording a motion title of 3.5 s at 1080×1920 in the headless browser,
// timed whole and by phase (seek, capture, decode, encode), then the cost of
// a cache hit. Run under `taskset -c 0,1` for the two-core figure.
//   mervex_motion_record [width height seconds]
#include "motion/motion.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/media/movie_writer.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace tovik;
using Clock = std::chrono::steady_clock;

static double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

int main(int argc, char** argv) {
    const int w = argc > 3 ? std::atoi(argv[1]) : 1080;
    const int h = argc > 3 ? std::atoi(argv[2]) : 1920;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3.5;
    char pattern[] = "/tmp/motion_bench_XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);

    Overlay title = Motion::sample(MotionTemplate::title);
    if (const char* dump = std::getenv("MERVEX_DUMP_PAGE")) {
        std::ofstream(dump, std::ios::binary) << Motion::html(title, {double(w), double(h)}, seconds);
        return 0;
    }
    auto start = Clock::now();
    browser::Chromium::shared();
    std::printf("browser start: %.0f ms\n", msSince(start));

    // Whole recording through the cache, as the editor asks for it.
    start = Clock::now();
    const Url movie = Motion::rendered(title, {double(w), double(h)}, seconds);
    const double whole = msSince(start);
    const int n = Motion::frameCount(seconds);
    std::printf("recorded %d frames of %dx%d: %.2f s wall, %.1f ms per captured and encoded frame\n", n, w, h,
                whole / 1000, whole / n);

    // The same frames by phase.
    std::string page = Motion::html(title, {double(w), double(h)}, seconds);
    auto& chromium = browser::Chromium::shared();
    chromium.load(page, w, h);
    media::MovieWriter::VideoSettings video;
    video.width = w;
    video.height = h;
    video.codec = media::MovieWriter::VideoCodec::qtrle;
    media::MovieWriter writer(folder / "phases.mov", {video, std::nullopt});
    double seek = 0, capture = 0, decode = 0, encode = 0;
    for (int i = 0; i < n; ++i) {
        auto t = Clock::now();
        char at[32];
        *std::to_chars(at, at + sizeof at - 1, i / 30.0).ptr = '\0';  // as the recorder writes times
        chromium.evaluate("window.__tovikSeek(" + std::string(at) + "); 1");
        seek += msSince(t);
        t = Clock::now();
        std::string png = chromium.capturePng(w);
        capture += msSince(t);
        t = Clock::now();
        Image image = draw::decodePng(png);
        decode += msSince(t);
        t = Clock::now();
        writer.writeVideo(image, i / 30.0);
        encode += msSince(t);
    }
    writer.finish();
    std::printf("per frame: seek %.1f ms, capture %.1f ms, decode %.1f ms, encode %.1f ms\n", seek / n, capture / n,
                decode / n, encode / n);

    // A cache hit: the digest of the page text and one look at the folder.
    const int hits = 200;
    start = Clock::now();
    for (int i = 0; i < hits; ++i) Motion::rendered(title, {double(w), double(h)}, seconds);
    std::printf("cache hit: %.3f ms\n", msSince(start) / hits);
    // Both movies kept for a frame-by-frame comparison when asked.
    if (const char* keep = std::getenv("MERVEX_KEEP_MOVIES")) {
        std::filesystem::copy_file(movie.path(), std::filesystem::path(keep) / "whole.mov",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(folder / "phases.mov", std::filesystem::path(keep) / "phases.mov",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
