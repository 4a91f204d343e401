// Recording a motion title of 3.5 s at 1080×1920 in the headless browser:
// whole recordings in one browser and in several (MERVEX_PAGES, 4 by
// default), alternated (MERVEX_ROUNDS, 3 by default); then in one browser,
// by phase (page load, seek, capture, decode, compose, encode), every frame
// captured whole and then as the recorder draws them (repeats skipped,
// changed rows only); then the cost of a cache hit. Run under
// `taskset -c 0,1` for the two-core figure.
//   mervex_motion_record [width height seconds]
#include "document/serial_line.h"
#include "document/tovik_error.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/media/movie_writer.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tovik;
using Clock = std::chrono::steady_clock;

static double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

static int run(int argc, char** argv) {
    const int w = argc > 3 ? std::atoi(argv[1]) : 1080;
    const int h = argc > 3 ? std::atoi(argv[2]) : 1920;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 3.5;
    char pattern[] = "/tmp/motion_bench_XXXXXX";
    std::filesystem::path folder = ::mkdtemp(pattern);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);

    Overlay title = Motion::sample(MotionTemplate::title);
    // MERVEX_DUMP_PAGE=<folder>: every template's page at this size, to look at.
    if (const char* dump = std::getenv("MERVEX_DUMP_PAGE")) {
        for (const auto& c : kMotionTemplateCases)
            std::ofstream(std::filesystem::path(dump) / (std::string(c.raw) + ".html"), std::ios::binary)
                << Motion::html(Motion::sample(c.value), {double(w), double(h)}, seconds);
        return 0;
    }
    auto start = Clock::now();
    browser::Chromium::shared();
    std::printf("browser start: %.0f ms\n", msSince(start));

    // Whole recordings, one browser against several, alternated so the
    // machine's load falls on both alike.
    const std::string page = Motion::html(title, {double(w), double(h)}, seconds);
    const int n = Motion::frameCount(seconds);
    const int rounds = std::getenv("MERVEX_ROUNDS") ? std::max(1, std::atoi(std::getenv("MERVEX_ROUNDS"))) : 3;
    const int pages = std::getenv("MERVEX_PAGES") ? std::max(2, std::atoi(std::getenv("MERVEX_PAGES"))) : 4;
    std::vector<double> one, several;
    for (int r = 0; r < rounds; ++r)
        for (int p : {1, pages}) {
            Motion::setPagesAtOnce(p);
            start = Clock::now();
            Motion::line().run([&] { Motion::record(page, w, h, seconds, folder / "run.mov"); }).get();
            (p == 1 ? one : several).push_back(msSince(start) / 1000);
        }
    auto report = [&](const char* label, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%s: median %.2f s (%.2f to %.2f), %.2f s per second of output (goal <= 2)\n", label,
                    v[v.size() / 2], v.front(), v.back(), v[v.size() / 2] / seconds);
    };
    std::printf("recording %d frames of %dx%d (%.1f s), %d rounds:\n", n, w, h, seconds, rounds);
    report("  one browser", one);
    char label[64];
    std::snprintf(label, sizeof label, "  %d browsers", pages);
    report(label, several);
    Motion::setPagesAtOnce(0);

    // Through the cache, as the editor asks for it.
    start = Clock::now();
    const Url movie = Motion::rendered(title, {double(w), double(h)}, seconds);
    std::printf("through the cache: %.2f s\n", msSince(start) / 1000);

    // The same frames by phase, every frame captured, in one browser.
    auto& chromium = browser::Chromium::shared();
    chromium.load(page, w, h);
    media::MovieWriter::VideoSettings video;
    video.width = w;
    video.height = h;
    video.codec = media::MovieWriter::VideoCodec::qtrle;
    media::MovieWriter writer(folder / "phases.mov", {video, std::nullopt});
    double seek = 0, capture = 0, decode = 0, encode = 0;
    start = Clock::now();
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
    std::printf("by phase, all %d frames captured whole: %.2f s\n", n, msSince(start) / 1000);
    std::printf("per frame: seek %.1f ms, capture %.1f ms, decode %.1f ms, encode %.1f ms\n", seek / n, capture / n,
                decode / n, encode / n);

    // The same by phase as the recorder draws them: a frame that repeats is
    // not captured, and one whose page names its changed rows is captured
    // only there and laid over the frame before.
    start = Clock::now();
    chromium.load(page, w, h);
    const double load = msSince(start);
    media::MovieWriter bands(folder / "bands.mov", {video, std::nullopt});
    double compose = 0;
    seek = capture = decode = encode = 0;
    int whole = 0, partial = 0;
    long rows = 0;
    Image last;
    start = Clock::now();
    for (int i = 0; i < n; ++i) {
        auto t = Clock::now();
        char at[32];
        *std::to_chars(at, at + sizeof at - 1, i / 30.0).ptr = '\0';
        const std::string damage =
            chromium.evaluate("window.__tovikSeek(" + std::string(at) + "); window.__tovikDamage");
        seek += msSince(t);
        int top = 0, bottom = 0;
        const bool named = std::sscanf(damage.c_str(), "[%d,%d]", &top, &bottom) == 2;
        if (i > 0 && named && top == bottom) {
            bands.writeVideo(last, i / 30.0);
            continue;
        }
        t = Clock::now();
        const bool band = i > 0 && named && top < bottom;
        std::string png = band ? chromium.captureRowsPng(top, bottom - top) : chromium.capturePng(w);
        capture += msSince(t);
        t = Clock::now();
        Image image = draw::decodePng(png);
        decode += msSince(t);
        if (band) {
            t = Clock::now();
            Image next = last.clone();
            for (int y = 0; y < image.height(); ++y)
                std::copy_n(image.row(y), size_t(w) * 4, next.row(top + y));
            last = std::move(next);
            compose += msSince(t);
            ++partial;
            rows += bottom - top;
        } else {
            last = std::move(image);
            ++whole;
            rows += h;
        }
        t = Clock::now();
        bands.writeVideo(last, i / 30.0);
        encode += msSince(t);
    }
    bands.finish();
    std::printf("as recorded: page load %.0f ms; %d frames captured whole, %d by their changed rows "
                "(%.0f %% of the rows of the captured frames), %d repeats: %.2f s\n",
                load, whole, partial, 100.0 * rows / (double(h) * std::max(1, whole + partial)), n - whole - partial,
                msSince(start) / 1000);
    std::printf("per frame of %d: seek %.1f ms, capture %.1f ms, decode %.1f ms, compose %.1f ms, encode %.1f ms\n", n,
                seek / n, capture / n, decode / n, compose / n, encode / n);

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

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const TovikError& e) {
        std::fprintf(stderr, "%s (%s)\n", e.what(), e.detail().c_str());
        return 1;
    }
}
