// The motion page in the real headless browser: recordings are alpha movies
// of the right frames, repeatable, cached once, and the page reaches no server.
#include "cache_damage.h"
#include "document/serial_line.h"
#include "document/tovik_error.h"
#include "fake_http_server.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace tovik::testing {
namespace {

// The cache folder is worked out once per process: point it at a private
// folder before any test asks for it.
const bool privateCache = [] {
    static char pattern[] = "/tmp/motion_cache_XXXXXX";
    if (!::mkdtemp(pattern)) return false;
    ::setenv("XDG_CACHE_HOME", pattern, 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    });
    return true;
}();

class MotionRecording : public MediaFolder {
protected:
    // Every alpha value of frame `n`, from FFmpeg's alphaextract.
    static std::string alphaOf(const fs::path& movie, int n) {
        return run({"ffmpeg", "-v", "error", "-i", movie.string(), "-vf",
                    "select=eq(n\\," + std::to_string(n) + "),alphaextract", "-frames:v", "1", "-f", "rawvideo",
                    "-pix_fmt", "gray", "-"});
    }
    static std::string frameDigests(const fs::path& movie) {
        return run({"ffmpeg", "-v", "error", "-i", movie.string(), "-f", "framemd5", "-"});
    }
};

TEST_F(MotionRecording, ATitleOfThreeAndAHalfSecondsIsAnAlphaMovieOf105FramesTransparentAtItsStart) {
    Overlay title = Motion::sample(MotionTemplate::title);
    std::vector<double> progress;
    Url url = Motion::rendered(title, {1080, 1920}, 3.5, [&](double f) { progress.push_back(f); });
    fs::path movie = url.path();
    ASSERT_TRUE(fs::exists(movie));
    EXPECT_EQ(movie.parent_path(), Motion::folder());

    EXPECT_EQ(probed(movie, "v:0", "codec_name"), "qtrle");
    EXPECT_EQ(probed(movie, "v:0", "pix_fmt"), "argb");
    EXPECT_EQ(probed(movie, "v:0", "width"), "1080");
    EXPECT_EQ(probed(movie, "v:0", "height"), "1920");
    EXPECT_EQ(probed(movie, "v:0", "r_frame_rate"), "30/1");
    std::string frames = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames", "-of", "default=nw=1:nk=1", movie.string()});
    EXPECT_EQ(frames, "105\n");

    std::string first = alphaOf(movie, 0);
    ASSERT_EQ(first.size(), 1080u * 1920u);
    EXPECT_EQ(first.find_first_not_of('\0'), std::string::npos) << "frame 0 has opaque pixels";
    std::string middle = alphaOf(movie, 60);
    EXPECT_NE(middle.find('\xff'), std::string::npos) << "the card is drawn by 2 s";

    ASSERT_EQ(progress.size(), 105u);
    EXPECT_EQ(progress.back(), 1.0);

    // Cached: the same address at once, with no progress; 3.51 s is the same movie.
    progress.clear();
    EXPECT_EQ(Motion::rendered(title, {1080, 1920}, 3.51, [&](double f) { progress.push_back(f); }), url);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(Motion::cachedRender(title, {1080, 1920}, 3.5), url);
    EXPECT_FALSE(Motion::cachedRender(title, {1080, 1080}, 3.5));
}

TEST_F(MotionRecording, TwoRecordingsDecodeToTheSameFramesAndOneBrowserServesTheRun) {
    Overlay list = Motion::sample(MotionTemplate::list);
    list.theme = MotionTheme::light;
    std::string page = Motion::html(list, {270, 480}, 1.5);
    Motion::record(page, 270, 480, 1.5, folder_ / "a.mov");
    Motion::record(page, 270, 480, 1.5, folder_ / "b.mov");
    EXPECT_EQ(frameDigests(folder_ / "a.mov"), frameDigests(folder_ / "b.mov"));

    // A frame depends on its time only: backwards or twice is the same picture.
    Image direct = Motion::still(list, {270, 480}, 1.0, 270);
    Motion::still(list, {270, 480}, 1.4, 270);
    Image again = Motion::still(list, {270, 480}, 1.0, 270);
    EXPECT_TRUE(direct.samePixels(again));
    Image small = Motion::still(list, {270, 480}, 1.0, 90);
    EXPECT_EQ(small.width(), 90);
    EXPECT_EQ(small.height(), 160);

    EXPECT_EQ(browser::Chromium::started(), 1);
    EXPECT_GT(browser::Chromium::shared().pid(), 0);
}

// How far apart two pictures of one size are: the largest difference of
// one channel, and the peak signal-to-noise ratio over all channels.
struct Apart {
    int most = 0;
    double psnr = INFINITY;
};
Apart apart(const Image& a, const Image& b) {
    Apart d;
    double squares = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x) {
            const int k = std::abs(int(a.row(y)[x]) - int(b.row(y)[x]));
            d.most = std::max(d.most, k);
            squares += double(k) * k;
        }
    if (squares > 0) d.psnr = 10 * std::log10(255.0 * 255.0 * a.width() * a.height() * 4 / squares);
    return d;
}

TEST_F(MotionRecording, FramesOfARunAreTheFramesTakenOneAtATime) {
    // The run skips the capture of frames whose document repeats the one
    // before, and captures only the rows the page says changed; each must
    // still be the picture of its own time. The browser itself redraws a
    // few edge pixels some levels apart depending on what it drew before,
    // which a frame taken alone may show and a run may not (up to 29 levels
    // seen on a loaded machine); a moving edge left out of a capture would
    // be a difference of hundreds.
    for (const auto& kind : kMotionTemplateCases) {
        SCOPED_TRACE(std::string(kind.raw));
        const std::string page = Motion::html(Motion::sample(kind.value), {270, 480}, 2.0);
        Motion::line()
            .run([&] {
                Motion::open(page, 270, 480);
                std::vector<Image> run;
                Motion::frames(60, 270, [&](int i, const Image& image) {
                    EXPECT_EQ(i, int(run.size()));
                    run.push_back(image.clone());
                });
                ASSERT_EQ(run.size(), 60u);
                int repeats = 0;
                for (int i = 0; i < 60; ++i) {
                    Image alone = Motion::frame(i / 30.0, 270);
                    ASSERT_EQ(alone.width(), 270);
                    ASSERT_EQ(alone.height(), 480);
                    Apart d = apart(run[i], alone);
                    EXPECT_LE(d.most, 48) << kind.raw << " frame " << i;
                    EXPECT_GE(d.psnr, 45) << kind.raw << " frame " << i;
                    repeats += i > 0 && run[i].samePixels(run[i - 1]);
                }
                // The quote is still typing at 2 s.
                if (kind.value != MotionTemplate::quote) { EXPECT_GT(repeats, 0) << kind.raw << " holds still somewhere"; }
            })
            .get();
    }
}

TEST_F(MotionRecording, SeveralBrowsersHandTheFramesOverInOrderAndSkipWhereOneDoes) {
    // A page of flat colours, drawn alike by every browser: frame i shows
    // the colour of i / 3, so two of three frames repeat the one before, and
    // blocks start on repeats and on changes alike.
    const std::string page =
        "<html><body style='margin:0'><div id=d style='width:64px;height:64px'></div><script>"
        "window.__tovikSeek = function (t) { const k = Math.floor(Math.round(t * 30) / 3);"
        "if (k > 15) throw new Error('quadro ' + t);"
        "d.style.background = 'rgb(' + (k * 16) + ',' + (255 - k * 16) + ',40)'; };</script></body></html>";
    auto run = [&](int pages, int n, std::vector<Image>& out) {
        Motion::setPagesAtOnce(pages);
        try {
            Motion::line()
                .run([&] {
                    Motion::open(page, 64, 64);
                    Motion::frames(n, 64, [&](int i, const Image& image) {
                        EXPECT_EQ(i, int(out.size()));
                        out.push_back(image.clone());
                    });
                })
                .get();
        } catch (...) {
            Motion::setPagesAtOnce(0);
            throw;
        }
        Motion::setPagesAtOnce(0);
    };
    std::vector<Image> one, three, cut;
    run(1, 48, one);
    run(3, 48, three);
    ASSERT_EQ(three.size(), 48u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_TRUE(three[i].samePixels(one[i])) << "frame " << i;
        if (i > 0) { EXPECT_EQ(three[i].samePixels(three[i - 1]), i % 3 != 0) << "frame " << i; }
    }
    // Frame 48 fails in the seventh block; the frames before it still come, in order.
    EXPECT_THROW(run(3, 60, cut), TovikError);
    EXPECT_EQ(cut.size(), 48u);
    EXPECT_GT(browser::Chromium::helper(2).pid(), 0);
}

TEST_F(MotionRecording, AFrameThatFailsEndsTheRunAfterTheFramesBeforeIt) {
    const std::string page =
        "<html><body><div id=d></div><script>window.__tovikSeek = function (t) {"
        "if (t > 0.09) throw new Error('quadro ' + t); d.textContent = String(t); };</script></body></html>";
    std::vector<int> taken;
    try {
        Motion::line().run([&] {
            Motion::open(page, 64, 64);
            Motion::frames(10, 64, [&](int i, const Image&) { taken.push_back(i); });
        }).get();
        FAIL() << "the run went on past a failing frame";
    } catch (const TovikError& e) {
        EXPECT_NE(std::string(e.what()).find("quadro 0.1"), std::string::npos) << e.what();
    }
    EXPECT_EQ(taken, (std::vector<int>{0, 1, 2}));
    // And when the taker throws, the run stops there too.
    taken.clear();
    EXPECT_THROW(Motion::line()
                     .run([&] {
                         Motion::open(Motion::html(Motion::sample(MotionTemplate::cta), {64, 64}, 0.5), 64, 64);
                         Motion::frames(15, 64, [&](int i, const Image&) {
                             taken.push_back(i);
                             if (i == 4) throw TovikError("parou", "test");
                         });
                     })
                     .get(),
                 TovikError);
    EXPECT_EQ(taken.size(), 5u);
}

TEST_F(MotionRecording, TwoRequestsAtOnceRecordTheMotionOnce) {
    Overlay cta = Motion::sample(MotionTemplate::cta);
    cta.text = "SEGUE";
    std::atomic<int> frames{0};
    Url a, b;
    std::thread other([&] { a = Motion::rendered(cta, {270, 480}, 0.5, [&](double) { ++frames; }); });
    b = Motion::rendered(cta, {270, 480}, 0.5, [&](double) { ++frames; });
    other.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(frames.load(), 15);
}

TEST_F(MotionRecording, ARecordingChangedOnDiskIsRecordedAgain) {
    Overlay cta = Motion::sample(MotionTemplate::cta);
    cta.text = "DE NOVO";
    int frames = 0;
    const Url url = Motion::rendered(cta, {270, 480}, 0.5, [&](double) { ++frames; });
    ASSERT_EQ(frames, 15);
    const std::string digests = frameDigests(url.path());
    for (Damage d : kDamages) {
        SCOPED_TRACE(nameOf(d));
        damage(url.path(), d);
        EXPECT_FALSE(Motion::cachedRender(cta, {270, 480}, 0.5));
        frames = 0;
        EXPECT_EQ(Motion::rendered(cta, {270, 480}, 0.5, [&](double) { ++frames; }), url);
        EXPECT_EQ(frames, 15);
        EXPECT_EQ(frameDigests(url.path()), digests);
    }
}

TEST_F(MotionRecording, APageThatFailsToLoadGivesItsOwnMessage) {
    const std::string broken =
        "<html><body><script>window.__tovikSeek = function () {}; throw new Error('quebrou de propósito');"
        "</script></body></html>";
    try {
        Motion::record(broken, 64, 64, 0.1, folder_ / "x.mov");
        FAIL() << "a failing page recorded";
    } catch (const TovikError& e) {
        EXPECT_NE(std::string(e.what()).find("quebrou de propósito"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(folder_ / "x.mov"));
    // The browser still serves the next page.
    EXPECT_NO_THROW(Motion::record(Motion::html(Motion::sample(MotionTemplate::cta), {64, 64}, 0.1), 64, 64, 0.1,
                                   folder_ / "y.mov"));
    // A movie that cannot take its place is the motion's failure, not a
    // cache file's the user never saw; the folder in the way stays.
    fs::create_directories(folder_ / "pasta.mov" / "dentro");
    try {
        Motion::record(Motion::html(Motion::sample(MotionTemplate::cta), {64, 64}, 0.1), 64, 64, 0.1,
                       folder_ / "pasta.mov");
        FAIL() << "recorded over a folder";
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Não deu para gravar o motion", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "pasta.mov" / "dentro"));
}

TEST_F(MotionRecording, APageOfSeveralMegabytesOpensAndTheNextOneStartsAfresh) {
    // Three megabytes of script, more than an address may carry, then a page
    // that must not see the first one's globals.
    const std::string big = "<html><body style='margin:0;background:#00FF00'><script>/*" +
                            std::string(std::size_t(3) << 20, 'x') +
                            "*/ window.__tovikSeek = function () {}; window.marca = 7;</script></body></html>";
    const std::string next = "<html><body><script>window.__tovikSeek = function () {};</script></body></html>";
    Motion::line()
        .run([&] {
            Motion::open(big, 64, 64);
            EXPECT_EQ(browser::Chromium::shared().evaluate("window.marca"), "7");
            EXPECT_EQ(Motion::frame(0, 64).pixel(10, 10), 0xFF00FF00u);
            Motion::open(next, 64, 64);
            EXPECT_EQ(browser::Chromium::shared().evaluate("typeof window.marca"), "\"undefined\"");
        })
        .get();
}

TEST_F(MotionRecording, NoRequestOfThePageReachesAServer) {
    fake::HttpServer server;
    const std::string at = server.url();
    const std::string page = "<html><head><link rel=stylesheet href='" + at + "/estilo.css'></head><body>"
                             "<img src='" + at + "/foto.png'><iframe src='" + at + "/quadro'></iframe>"
                             "<script src='" + at + "/codigo.js'></script><script>"
                             "fetch('" + at + "/dados').catch(() => {});"
                             "new Image().src = '" + at + "/pixel';"
                             "window.__tovikSeek = function () {};</script></body></html>";
    auto before = browser::Chromium::started() ? browser::Chromium::shared().blockedRequests() : 0;
    Motion::record(page, 64, 64, 0.2, folder_ / "rede.mov");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_GE(browser::Chromium::shared().blockedRequests() - before, 4);
}

}  // namespace
}  // namespace tovik::testing
