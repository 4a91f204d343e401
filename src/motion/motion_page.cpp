// The offscreen motion page: the page in the headless browser, sought frame
// by frame and captured at device scale 1 with its transparency, and the
// recorder that writes those frames into an alpha movie.
#include "motion/motion.h"

#include "document/tovik_error.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/media/movie_writer.h"

#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tovik::Motion {

namespace {

// The shortest decimal text that reads back as the same double.
std::string shortest(double t) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, t);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Seeks and tells whether the document is what it was at the last seek:
// the page's attributes and the markup of every element of the body but
// its scripts. Our pages draw only from that, so the same text is the same
// picture.
std::string seekAndCompare(double t) {
    return "window.__tovikSeek(" + shortest(t) +
           ");(() => {const b = document.body;"
           "let k = document.documentElement.getAttribute('style') + '\\n' + b.getAttribute('class') + '\\n' +"
           " b.getAttribute('style');"
           "for (const e of b.children) if (e.tagName !== 'SCRIPT') k += '\\n' + e.outerHTML;"
           "const same = k === window.__tovikLastLook; window.__tovikLastLook = k; return same;})()";
}

constexpr const char* kNotDrawn = "O motion não desenhou";

}  // namespace

int frameCount(double duration) {
    if (!std::isfinite(duration) || duration <= 0) return 1;
    return std::max(1, int(std::lround(duration * 30)));
}

void open(std::string_view page, int width, int height) {
    browser::Chromium::shared().load(page, width, height);
}

Image frame(double t, int width) {
    auto& browser = browser::Chromium::shared();
    browser.evaluate("window.__tovikSeek(" + shortest(t) + "); 1");
    return draw::decodePng(browser.capturePng(width), kNotDrawn);
}

void frames(int n, int width, const FrameSink& take) {
    auto& browser = browser::Chromium::shared();
    // One frame as captured: its PNG, or nothing when it repeats the last.
    struct Shot {
        std::string png;
        bool same = false;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Shot> ready;
    std::exception_ptr failure;
    bool stop = false;
    // The browser works one frame ahead of the decoding and `take`.
    std::thread capturer([&] {
        try {
            for (int i = 0; i < n; ++i) {
                Shot shot;
                shot.same = browser.evaluate(seekAndCompare(i / 30.0)) == "true" && i > 0;
                if (!shot.same) shot.png = browser.capturePng(width);
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return ready.size() < 2 || stop; });
                if (stop) return;
                ready.push_back(std::move(shot));
                changed.notify_all();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
        }
    });
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        capturer.join();
    };
    try {
        Image last, spare;
        for (int i = 0; i < n; ++i) {
            Shot shot;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return !ready.empty() || failure; });
                if (ready.empty()) std::rethrow_exception(failure);
                shot = std::move(ready.front());
                ready.pop_front();
                changed.notify_all();
            }
            if (!shot.same) {
                Image image = draw::decodePng(shot.png, kNotDrawn, std::move(spare));
                spare = std::move(last);
                last = std::move(image);
            }
            take(i, last);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void record(std::string_view page, int width, int height, double duration, const std::filesystem::path& destination,
            const Progress& progress) {
    if (width <= 0 || height <= 0 || width % 2 || height % 2)
        throw TovikError("Não deu para gravar o motion",
                         "canvas " + std::to_string(width) + "x" + std::to_string(height));
    open(page, width, height);
    std::error_code made;
    std::filesystem::create_directories(destination.parent_path(), made);
    if (made) throw TovikError("Não deu para gravar o motion", made.message() + ": " + destination.string());

    media::MovieWriter::VideoSettings video;
    video.width = width;
    video.height = height;
    video.frameRate = {30, 1};
    video.codec = media::MovieWriter::VideoCodec::qtrle;
    media::MovieWriter writer(destination, {video, std::nullopt});
    const int n = frameCount(duration);
    frames(n, width, [&](int i, const Image& image) {
        if (image.width() != width || image.height() != height)
            throw TovikError(kNotDrawn, "frame of " + std::to_string(image.width()) + "x" +
                                            std::to_string(image.height()));
        writer.writeVideo(image, i / 30.0);
        if (progress) progress(double(i + 1) / n);
    });
    writer.finish();
}

}  // namespace tovik::Motion
