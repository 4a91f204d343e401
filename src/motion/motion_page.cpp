// The offscreen motion page: the page in the headless browser, sought frame
// by frame and captured at device scale 1 with its transparency, and the
// recorder that writes those frames into an alpha movie.
#include "motion/motion.h"

#include "document/tovik_error.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"
#include "platform/media/movie_writer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

namespace tovik::Motion {

namespace {

using Clock = std::chrono::steady_clock;

// The times of the run going on, summed from every thread it uses.
struct Times {
    std::mutex mutex;
    RunTimes run;
    double open = 0;
};
Times& times() {
    static Times t;
    return t;
}
// Adds the seconds since `start` to one part of the run.
void spent(double RunTimes::*part, Clock::time_point start) {
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    auto& t = times();
    std::lock_guard lock(t.mutex);
    t.run.*part += s;
}
void counted(int RunTimes::*kind) {
    auto& t = times();
    std::lock_guard lock(t.mutex);
    ++(t.run.*kind);
}
void runStarts() {
    auto& t = times();
    std::lock_guard lock(t.mutex);
    t.run = RunTimes{};
}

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
// picture. A changed document gives the rows the page says it changed
// (window.__tovikDamage, [top, bottom)), or false when it names none.
std::string seekAndCompare(double t) {
    return "window.__tovikSeek(" + shortest(t) +
           ");(() => {const b = document.body;"
           "let k = document.documentElement.getAttribute('style') + '\\n' + b.getAttribute('class') + '\\n' +"
           " b.getAttribute('style');"
           "for (const e of b.children) if (e.tagName !== 'SCRIPT') k += '\\n' + e.outerHTML;"
           "const same = k === window.__tovikLastLook; window.__tovikLastLook = k;"
           "const rows = window.__tovikDamage;"
           "return same || (Array.isArray(rows) ? rows : false);})()";
}

// What a seek found: the frame repeats the one before, or only rows
// top … bottom − 1 changed, or (neither) anything may have.
struct Sought {
    bool same = false;
    int top = 0;
    int bottom = 0;
};
Sought sought(const std::string& answer) {
    Sought found;
    found.same = answer == "true";
    int top = 0, bottom = 0;
    if (std::sscanf(answer.c_str(), "[%d,%d]", &top, &bottom) == 2) {
        found.top = top;
        found.bottom = bottom;
    }
    return found;
}

// One frame as captured: its PNG, or nothing when it repeats the frame
// before; with `top` at 0 or more, only the rows from there that changed.
struct Shot {
    std::string png;
    bool same = false;
    int top = -1;
};

// Seeks frame i and captures what it needs. Only the changed rows are
// captured when the page names them, the frame before is taken and the
// frame is drawn at the page's own width (a clip at another scale would
// not meet the rows around it exactly).
Shot shoot(browser::Chromium& browser, int i, int width, int pageWidth, int pageHeight) {
    Shot shot;
    auto start = Clock::now();
    Sought found = sought(browser.evaluate(seekAndCompare(i / 30.0)));
    spent(&RunTimes::seek, start);
    shot.same = found.same && i > 0;
    if (shot.same) {
        counted(&RunTimes::repeats);
        return shot;
    }
    start = Clock::now();
    if (i > 0 && width == pageWidth && found.top >= 0 && found.top < found.bottom && found.bottom <= pageHeight &&
        found.bottom - found.top < pageHeight) {
        shot.top = found.top;
        shot.png = browser.captureRowsPng(found.top, found.bottom - found.top);
        counted(&RunTimes::rows);
    } else {
        shot.png = browser.capturePng(width);
        counted(&RunTimes::whole);
    }
    spent(&RunTimes::capture, start);
    return shot;
}

constexpr const char* kNotDrawn = "O motion não desenhou";

// The page last opened, for the helper browsers of a run.
struct Opened {
    std::mutex mutex;
    std::string page;
    int width = 0;
    int height = 0;
};
Opened& opened() {
    static Opened o;
    return o;
}

// The frame before with the rows of `band` from `top` laid over it, in
// `into` when that is a picture of the size nobody else holds.
Image withRows(const Image& before, const Image& band, int top, Image&& into) {
    if (before.empty() || band.width() != before.width() || top < 0 || top + band.height() > before.height())
        throw TovikError(kNotDrawn, "linhas " + std::to_string(top) + "+" + std::to_string(band.height()) + " de " +
                                        std::to_string(band.width()));
    Image out = into.width() == before.width() && into.height() == before.height() && into.unique()
                    ? std::move(into)
                    : Image(before.width(), before.height());
    const size_t line = size_t(before.width()) * 4;
    for (int y = 0; y < before.height(); ++y) {
        const bool inBand = y >= top && y < top + band.height();
        std::memcpy(out.row(y), inBand ? band.row(y - top) : before.row(y), line);
    }
    return out;
}

// Image of a shot: decoded whole, or its rows over the frame before.
Image pictureOf(const Shot& shot, const Image& before, Image&& spare) {
    if (shot.top < 0) return draw::decodePng(shot.png, kNotDrawn, std::move(spare));
    return withRows(before, draw::decodePng(shot.png, kNotDrawn), shot.top, std::move(spare));
}

std::atomic<int> chosenPages{0};

// Frames dealt to one browser at a time. Small enough that the decoded
// frames waiting for their turn stay within a few hundred megabytes.
constexpr int kBlock = 8;

// Frames 0 … n − 1 drawn by `pages` browsers, block j by browser j mod pages.
// Each browser decodes its own frames; `take` sees them in order.
void framesInParallel(int n, int width, int pages, const FrameSink& take) {
    std::string page;
    int pageWidth, pageHeight;
    {
        auto& o = opened();
        std::lock_guard lock(o.mutex);
        page = o.page;
        pageWidth = o.width;
        pageHeight = o.height;
    }
    const int blocks = (n + kBlock - 1) / kBlock;
    // A frame as drawn: its image, or none when it repeats the frame before.
    struct Drawn {
        Image image;
        bool same = false;
        int top = -1;  // at 0 or more, `image` holds only the rows from there
    };
    std::vector<std::optional<Drawn>> slots(static_cast<size_t>(n));
    std::mutex mutex;
    std::condition_variable changed;
    std::exception_ptr failure;
    int failedAt = n;  // the first frame that could not be drawn
    int takingBlock = 0;
    bool stop = false;

    auto drawBlocks = [&](int worker) {
        int at = worker * kBlock;
        try {
            auto& browser = worker == 0 ? browser::Chromium::shared() : browser::Chromium::helper(worker);
            if (worker > 0) browser.load(page, pageWidth, pageHeight);
            for (int j = worker; j < blocks; j += pages) {
                {
                    std::unique_lock lock(mutex);
                    // At most `pages` blocks ahead of the one being taken.
                    changed.wait(lock, [&] { return j < takingBlock + pages || stop; });
                    if (stop) return;
                }
                const int first = j * kBlock, end = std::min(n, first + kBlock);
                at = first;
                // The frame before the block, so the first one is compared as in one browser.
                if (first > 0) browser.evaluate(seekAndCompare((first - 1) / 30.0));
                for (int i = first; i < end; ++i) {
                    at = i;
                    Shot shot = shoot(browser, i, width, pageWidth, pageHeight);
                    Drawn drawn;
                    drawn.same = shot.same;
                    drawn.top = shot.top;
                    if (!shot.same) {
                        const auto start = Clock::now();
                        drawn.image = draw::decodePng(shot.png, kNotDrawn);
                        spent(&RunTimes::decode, start);
                    }
                    std::lock_guard lock(mutex);
                    if (stop) return;
                    slots[size_t(i)] = std::move(drawn);
                    changed.notify_all();
                }
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            if (at < failedAt) {
                failedAt = at;
                failure = std::current_exception();
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        for (auto& w : workers) w.join();
    };
    try {
        // A browser ends with the thread that started it, so helpers are
        // started here, on the caller's thread, not on a worker's.
        for (int w = 1; w < pages; ++w) browser::Chromium::helper(w);
        for (int w = 0; w < pages; ++w) workers.emplace_back(drawBlocks, w);
        Image last;
        for (int i = 0; i < n; ++i) {
            Drawn drawn;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return slots[size_t(i)].has_value() || failedAt <= i; });
                if (!slots[size_t(i)]) std::rethrow_exception(failure);
                drawn = std::move(*slots[size_t(i)]);
                slots[size_t(i)].reset();
                if (i / kBlock != takingBlock) {
                    takingBlock = i / kBlock;
                    changed.notify_all();
                }
            }
            if (!drawn.same) {
                const auto start = Clock::now();
                last = drawn.top < 0 ? std::move(drawn.image) : withRows(last, drawn.image, drawn.top, Image());
                spent(&RunTimes::decode, start);
            }
            const auto start = Clock::now();
            take(i, last);
            spent(&RunTimes::take, start);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

}  // namespace

void setPagesAtOnce(int count) { chosenPages.store(std::max(0, count)); }

int pagesAtOnce() {
    if (int chosen = chosenPages.load(); chosen > 0) return chosen;
    // One: a frame's pixels depend a little on the frames its browser drew
    // before (up to 2 levels on a few hundred bytes), so frames drawn by
    // several browsers are not exactly the frames of one.
    return 1;
}

int frameCount(double duration) {
    if (!std::isfinite(duration) || duration <= 0) return 1;
    return std::max(1, int(std::lround(duration * 30)));
}

void open(std::string_view page, int width, int height) {
    const auto start = Clock::now();
    browser::Chromium::shared().load(page, width, height);
    {
        auto& t = times();
        std::lock_guard lock(t.mutex);
        t.open = std::chrono::duration<double>(Clock::now() - start).count();
    }
    auto& o = opened();
    std::lock_guard lock(o.mutex);
    o.page = page;
    o.width = width;
    o.height = height;
}

Image frame(double t, int width) {
    auto& browser = browser::Chromium::shared();
    browser.evaluate("window.__tovikSeek(" + shortest(t) + "); 1");
    return draw::decodePng(browser.capturePng(width), kNotDrawn);
}

RunTimes lastRunTimes() {
    auto& t = times();
    std::lock_guard lock(t.mutex);
    RunTimes out = t.run;
    out.open = t.open;
    return out;
}

void frames(int n, int width, const FrameSink& take) { frames(n, width, take, 0); }

void frames(int n, int width, const FrameSink& take, int chosen) {
    runStarts();
    struct Wall {
        Clock::time_point since = Clock::now();
        ~Wall() { spent(&RunTimes::wall, since); }
    } wall;
    const int pages = std::min(chosen > 0 ? chosen : pagesAtOnce(), (n + kBlock - 1) / kBlock);
    {
        auto& t = times();
        std::lock_guard lock(t.mutex);
        t.run.pages = std::max(1, pages);
    }
    if (pages > 1) return framesInParallel(n, width, pages, take);
    auto& browser = browser::Chromium::shared();
    int pageWidth, pageHeight;
    {
        auto& o = opened();
        std::lock_guard lock(o.mutex);
        pageWidth = o.width;
        pageHeight = o.height;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Shot> ready;
    std::exception_ptr failure;
    bool stop = false;
    // The browser works one frame ahead of the decoding and `take`.
    std::thread capturer([&] {
        try {
            for (int i = 0; i < n; ++i) {
                Shot shot = shoot(browser, i, width, pageWidth, pageHeight);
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
                const auto start = Clock::now();
                Image image = pictureOf(shot, last, std::move(spare));
                spare = std::move(last);
                last = std::move(image);
                spent(&RunTimes::decode, start);
            }
            const auto start = Clock::now();
            take(i, last);
            spent(&RunTimes::take, start);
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
                         "tela " + std::to_string(width) + "x" + std::to_string(height));
    open(page, width, height);
    std::error_code made;
    std::filesystem::create_directories(destination.parent_path(), made);
    if (made) throw TovikError("Não deu para gravar o motion", made.message() + ": " + destination.string());

    media::MovieWriter::VideoSettings video;
    video.width = width;
    video.height = height;
    video.frameRate = {30, 1};
    video.codec = media::MovieWriter::VideoCodec::qtrle;
    try {
        media::MovieWriter writer(destination, {video, std::nullopt});
        const int n = frameCount(duration);
        frames(n, width, [&](int i, const Image& image) {
            if (image.width() != width || image.height() != height)
                throw TovikError(kNotDrawn, "quadro de " + std::to_string(image.width()) + "x" +
                                                std::to_string(image.height()));
            writer.writeVideo(image, i / 30.0);
            if (progress) progress(double(i + 1) / n);
        });
        writer.finish();
    } catch (const std::bad_alloc&) {
        throw TovikError("Sem memória para gravar o motion", destination.string());
    } catch (const TovikError& e) {
        // The writer names the cache file, which the user never sees; a
        // reason such as a full disk stays.
        const std::string writer = "Não deu para gravar " + destination.filename().string();
        const std::string sentence = e.what();
        if (sentence.rfind(writer, 0) != 0) throw;
        throw TovikError("Não deu para gravar o motion" + sentence.substr(writer.size()), e.detail());
    }
}

}  // namespace tovik::Motion
