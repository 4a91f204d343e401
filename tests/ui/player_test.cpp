// The preview player: which frames it renders and shows against its clock
// (virtual time, simulated workers), its decoders while scrubbing, the exact
// frame of a seek, and the studio showing a real frame.
#include "editor/previews.h"
#include "ui_fixture.h"

#include "compose/build.h"
#include "compose/frame_scheduler.h"
#include "compose/renderer.h"
#include "platform/media/media_fixture.h"
#include "project_fixture.h"
#include "ui/kit/preferences.h"
#include "ui/player/playback_clock.h"
#include "ui/player/player_view.h"
#include "ui/player/preview_player.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace tovik::testing {
namespace {

using Composer::FrameScheduler;
using ui::PlaybackClock;

// Render workers on virtual time: each takes a job when idle and hands it in
// after `cost(index)` seconds; the display looks every `tick`.
struct Simulation {
    FrameScheduler scheduler;
    PlaybackClock clock;
    double wall = 0;
    int workers = 2;
    std::function<double(std::int64_t)> cost = [](std::int64_t) { return 0.010; };
    std::vector<std::int64_t> shown;
    std::vector<double> shownAt;

    explicit Simulation(std::function<double()> master = {})
        : clock([this] { return wall; }) {
        if (master) clock.setMaster(std::move(master));
    }

    void run(double seconds, double step = 0.001, double tick = 1.0 / 120) {
        struct Busy {
            std::optional<FrameScheduler::Job> job;
            double until = 0;
        };
        std::vector<Busy> busy(static_cast<std::size_t>(workers));
        clock.start(0, 1);
        scheduler.play();
        double nextTick = 0;
        for (; wall <= seconds + 1e-9; wall += step) {
            const double now = clock.position();
            for (Busy& b : busy) {
                if (b.job && wall >= b.until) {
                    scheduler.done(*b.job, Image(2, 2), now);
                    b.job.reset();
                }
                if (!b.job)
                    if ((b.job = scheduler.take(now))) b.until = wall + cost(b.job->index);
            }
            if (wall >= nextTick) {
                clock.watch();  // as the player's display tick does
                if (auto f = scheduler.show(now)) shown.push_back(f->index), shownAt.push_back(now);
                nextTick += tick;
            }
        }
    }
};

TEST(PreviewFrames, aSlowFrameIsDroppedAndPlaybackStaysOnTime) {
    for (int workers : {1, 2}) {
        Simulation sim;
        sim.workers = workers;
        // Frame 45 takes five frame periods; every other frame 10 ms.
        sim.cost = [](std::int64_t i) { return i == 45 ? 5.0 / 30 : 0.010; };
        sim.run(4);
        EXPECT_EQ(std::count(sim.shown.begin(), sim.shown.end(), 45), 0) << workers;
        // Shown in order, each on its time: never ahead of the clock and at
        // most one frame behind, except across the slow one.
        for (size_t i = 0; i < sim.shown.size(); ++i) {
            const std::int64_t due = sim.scheduler.indexAt(sim.shownAt[i]);
            EXPECT_LE(sim.shown[i], due);
            if (i > 0) { EXPECT_GT(sim.shown[i], sim.shown[i - 1]); }
        }
        EXPECT_GE(sim.shown.back(), sim.scheduler.indexAt(4) - 1) << workers;
        // Two workers lose only the slow frame; one worker also the frames due while it drew.
        if (workers == 2)
            EXPECT_EQ(sim.scheduler.dropped(), 1);
        else
            EXPECT_LE(sim.scheduler.dropped(), 6);
    }
}

TEST(PreviewFrames, aFrameSourceSlowerThanTheRateDropsFramesInsteadOfFallingBehind) {
    Simulation sim;
    sim.workers = 1;
    sim.cost = [](std::int64_t) { return 0.050; };  // 20 frames a second for a 30 fps item
    sim.run(3);
    EXPECT_GT(sim.scheduler.dropped(), 20);
    EXPECT_GE(sim.shown.back(), sim.scheduler.indexAt(3) - 2);
}

TEST(PreviewFrames, followsASoundClockThatRunsFast) {
    // The sound card's clock runs 2 % fast against the wall: the picture
    // follows the sound, not the wall.
    double* wall = nullptr;
    Simulation sim([&] { return *wall * 1.02; });
    wall = &sim.wall;
    sim.run(10);
    const double heard = sim.clock.position();
    EXPECT_NEAR(heard, 10.2, 0.01);
    EXPECT_LE(std::abs(sim.shown.back() - sim.scheduler.indexAt(heard)), 1);
    EXPECT_EQ(sim.scheduler.dropped(), 0);
}

TEST(PreviewFrames, aSoundClockThatStallsNeverFreezesPlayback) {
    // The sound server stops counting (a machine under heavy load): at 1 s
    // for good, from the start, and for a while then on again.
    struct Case {
        const char* name;
        std::function<double(double)> master;  // of the wall
    };
    const std::vector<Case> cases{
        {"stops at 1 s", [](double w) { return std::min(w, 1.0); }},
        {"never starts", [](double) { return 0.0; }},
        {"stands still from 1 s to 2 s", [](double w) { return w < 1 ? w : w < 2 ? 1.0 : w - 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double* wall = nullptr;
        Simulation sim([&] { return c.master(*wall); });
        wall = &sim.wall;
        sim.run(4);
        // The time went on with the wall, stall included, and the picture with it.
        EXPECT_TRUE(sim.clock.onWall());
        EXPECT_NEAR(sim.clock.position(), 4, 0.01);
        EXPECT_GE(sim.shown.back(), sim.scheduler.indexAt(4) - 1);
        // Only the frames of the stall's first half second are lost.
        long gap = 0;
        for (size_t i = 1; i < sim.shown.size(); ++i) gap = std::max<long>(gap, long(sim.shown[i] - sim.shown[i - 1]));
        EXPECT_LE(gap, long(PlaybackClock::kStall * 30) + 2);
    }
}

TEST(PreviewFrames, aStallIsFoundOnceAndEachStartTrustsTheMasterAgain) {
    double wall = 0, master = 0;
    PlaybackClock clock([&] { return wall; });
    clock.setMaster([&] { return master; });
    clock.start(10, 1);
    wall = master = 1;
    EXPECT_FALSE(clock.watch());
    EXPECT_EQ(clock.position(), 11);
    wall = 1.4;  // the master stands still, not yet for long
    EXPECT_FALSE(clock.watch());
    EXPECT_EQ(clock.position(), 11);
    wall = 1.6;
    EXPECT_TRUE(clock.watch());
    EXPECT_FALSE(clock.watch());
    EXPECT_NEAR(clock.position(), 11.6, 1e-12);
    wall = 3;
    EXPECT_NEAR(clock.position(), 13, 1e-12);
    // A new start (a seek, a play) follows the master again.
    clock.start(5, 1);
    EXPECT_FALSE(clock.onWall());
    master = 2;
    EXPECT_EQ(clock.position(), 6);
    // Paused, nothing is watched.
    clock.stop(6);
    wall = 10;
    EXPECT_FALSE(clock.watch());
    EXPECT_EQ(clock.position(), 6);
}

TEST(PreviewFrames, aStillIsTheFrameAtExactlyItsTimeAndOutlivesNoReset) {
    FrameScheduler s;
    s.still(1.2345);
    auto job = s.take(0);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->seconds, 1.2345);
    EXPECT_FALSE(s.take(0));
    s.done(*job, Image(2, 2), 0);
    auto f = s.show(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->seconds, 1.2345);
    // A job of an earlier item is thrown away.
    s.still(2);
    auto old = s.take(0);
    s.reset();
    s.done(*old, Image(2, 2), 0);
    EXPECT_FALSE(s.show(0));
}

// A scrub's still hands out its stand-in first, to the one who draws
// stand-ins only, and the exact job to a worker only once the stand-in is in
// and let go of (nothing at hand lets go at once); the exact frame replaces
// the stand-in, and whatever an older position makes
// lands nowhere once a newer one is asked, nor stops a worker watching the
// generation.
TEST(PreviewFrames, aScrubsStandInComesFirstAndNeverOutlivesTheExactFrameOrANewerPosition) {
    FrameScheduler s;
    s.still(3.0, true);
    EXPECT_FALSE(s.take(0));
    auto quick = s.takeStandIn();
    ASSERT_TRUE(quick);
    EXPECT_TRUE(quick->quick);
    EXPECT_FALSE(s.takeStandIn());
    EXPECT_FALSE(s.take(0));
    s.done(*quick, Image(2, 2), 0);
    auto f = s.show(0);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->exact);
    EXPECT_TRUE(s.holdsForDisplay());
    EXPECT_FALSE(s.take(0));  // the display's moment to show it
    s.letGo();
    auto exact = s.take(0);
    ASSERT_TRUE(exact);
    EXPECT_FALSE(exact->quick);
    EXPECT_FALSE(s.take(0));
    s.done(*exact, Image(4, 4), 0);
    f = s.show(0);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->exact);
    EXPECT_EQ(f->image.width(), 4);

    // Nothing at hand shows nothing and lets the exact job go.
    s.still(4.5, true);
    quick = s.takeStandIn();
    s.done(*quick, Image(), 0);
    EXPECT_FALSE(s.show(0));
    ASSERT_TRUE(s.take(0));

    // A newer position: the older jobs are no longer of this generation.
    s.still(5.0, true);
    auto olderQuick = s.takeStandIn();
    s.done(*olderQuick, Image(2, 2), 0);
    s.letGo();
    auto older = s.take(0);
    const long olderGeneration = older->generation;
    s.still(6.0, true);
    EXPECT_NE(s.generation(), olderGeneration);
    // A stand-in still out from the older position holds nothing back.
    s.still(5.5, true);
    olderQuick = s.takeStandIn();
    s.still(6.0, true);
    auto newer = s.takeStandIn();
    EXPECT_TRUE(newer->quick);
    s.done(*newer, Image(3, 3), 0);
    s.letGo();
    newer = s.take(0);
    ASSERT_TRUE(newer);
    s.done(*newer, Image(6, 6), 0);
    s.done(*olderQuick, Image(2, 2), 0);
    s.done(*older, Image(5, 5), 0);
    f = s.show(0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->seconds, 6.0);
    EXPECT_FALSE(s.show(0));
    // A newer position does not wait out an older stand-in's moment.
    s.still(8.0, true);
    s.done(*s.takeStandIn(), Image(2, 2), 0);
    EXPECT_TRUE(s.holdsForDisplay());
    s.still(9.0, true);
    EXPECT_FALSE(s.holdsForDisplay());
    // A plain still (a new build) has no stand-in.
    s.still(7.0);
    EXPECT_FALSE(s.takeStandIn());
    EXPECT_FALSE(s.take(0)->quick);
}

class PlayerMedia : public WindowTest {
protected:
    fs::path video(const std::string& name, const std::string& gop = "60", double seconds = 2) {
        fs::path out = folder_ / name;
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=360x640:rate=30:duration=" + std::to_string(seconds), "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds), "-c:v", "libx264",
             "-preset", "ultrafast", "-g", gop, "-keyint_min", gop, "-sc_threshold", "0", "-pix_fmt", "yuv420p",
             "-c:a", "aac", "-shortest", out.string()});
        return out;
    }
    static Project project(const fs::path& file, double length) {
        Project p;
        p.source = Url::file(file.string());
        Clip c;
        c.start = 0, c.end = length;
        p.clips = {c};
        return p;
    }
    // Waits (events running) until `done`, at most a few seconds.
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
};

TEST_F(PlayerMedia, scrubbingForwardThroughAGroupOfPicturesSeeksOnce) {
    fs::path file = video("gop.mp4", "120", 6);
    auto built = Composer::build(project(file, 6));
    Composer::ReaderFrames frames(built.composition, 0.5);
    for (double t = 0.2; t < 3.9; t += 0.37) Composer::renderFrame(built, Composer::ticks(t), frames, 0.5);
    EXPECT_EQ(frames.seeks(), 1);
    Composer::renderFrame(built, Composer::ticks(4.1), frames, 0.5);
    EXPECT_EQ(frames.seeks(), 2);
}

TEST_F(PlayerMedia, aSeekShowsTheRenderersFrameAtExactlyThatTime) {
    // A plain clip, and a landscape source framed on a moving face with
    // captions and a zoom (times inside the zoom's ramps and its hold).
    struct Case {
        Project project;
        std::vector<double> times;
    };
    fs::path landscape = folder_ / "paisagem.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=4",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", landscape.string()});
    std::vector<Case> cases{{project(video("fala.mp4"), 2), {1.234, 0.4, 1.9}},
                            {fixture::framedCaptionedProject(Url::file(landscape.string())), {1.2, 0.6, 2.0, 2.4, 3.1}}};
    for (const Case& c : cases) {
        auto built = std::make_shared<const Composer::Built>(Composer::build(c.project));
        ui::PreviewPlayer player({.workers = 2, .scale = 0.5, .sound = false});
        player.replaceItem(built);
        for (double t : c.times) {
            player.seek(t);
            ASSERT_TRUE(waitFor([&] { return !player.frame().isNull() && player.frameExact() && player.frameTime() == t; }))
                << t;
            Composer::ReaderFrames frames(built->composition, 0.5);
            Image expected = Composer::renderFrame(*built, Composer::ticks(t), frames, 0.5);
            QImage shown = player.frame();
            ASSERT_EQ(shown.width(), expected.width());
            ASSERT_EQ(shown.height(), expected.height());
            bool same = true;
            for (int y = 0; y < shown.height() && same; ++y)
                same = std::memcmp(shown.constScanLine(y), expected.row(y), size_t(expected.width()) * 4) == 0;
            EXPECT_TRUE(same) << t;
        }
    }
}

// Frames told apart by their grey (flat frames keep it exactly at a low
// quantiser), with B-frames that other frames refer to: each paused seek,
// decoded on two threads with the frames nothing refers to left out, shows
// the frame ffmpeg decodes for that time.
TEST_F(PlayerMedia, aSeekShowsTheFrameFfmpegDecodesForThatTime) {
    fs::path file = folder_ / "numeradas.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
         "color=c=black:size=64x128:rate=30:duration=4", "-vf", "geq=lum=16+3*mod(N\\,70):cb=128:cr=128",
         "-c:v", "libx264", "-preset", "veryfast", "-qp", "4", "-bf", "3", "-b-pyramid", "normal", "-x264-params",
         "b-adapt=0", "-g", "60", "-keyint_min", "60", "-sc_threshold", "0", "-pix_fmt", "yuv420p", file.string()});
    // Every frame as ffmpeg decodes it, in order: frame k is on screen from k/30 s.
    const std::string planes = run({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", file.string(), "-fps_mode",
                                    "passthrough", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"});
    const std::size_t frameBytes = 64 * 128 * 3 / 2;
    ASSERT_EQ(planes.size(), 120 * frameBytes);
    auto built = std::make_shared<const Composer::Built>(Composer::build(project(file, 4)));
    ui::PreviewPlayer player({.workers = 2, .scale = 0.5, .sound = false});
    player.replaceItem(built);
    for (double t : {1.05, 0.52, 3.71, 2.0, 1.99, 2.95, 0.0, 3.1}) {
        const auto k = std::size_t(std::floor(t * 30 + 1e-6));
        const int luma = std::uint8_t(planes[k * frameBytes]);
        player.seek(t);
        ASSERT_TRUE(waitFor([&] { return !player.frame().isNull() && player.frameExact() && player.frameTime() == t; }))
            << t;
        const QImage shown = player.frame();
        // Neighbouring frames are 3 code values of luma (about 3.5 of grey) apart.
        EXPECT_NEAR(qGray(shown.pixel(shown.width() / 2, shown.height() / 2)), (luma - 16) * 255.0 / 219, 1.5) << t;
    }
}

// Scrubbing a long group of pictures with its film strip at hand: each paused
// seek shows the strip's nearest frame before its exact frame, an older
// position's frame never shows after a newer one was asked, and where the
// pointer stops the picture is the renderer's frame at exactly that time.
TEST_F(PlayerMedia, aScrubShowsTheNearestPictureFirstAndEndsOnTheExactFrame) {
    fs::path file = video("longo.mp4", "240", 8);
    auto built = std::make_shared<const Composer::Built>(Composer::build(project(file, 8)));
    // The exact job waits for the stand-in, so their order does not hang on
    // how busy the machine is.
    ui::PreviewPlayer player({.workers = 1, .scale = 0.5, .sound = false});
    player.replaceItem(built);
    ASSERT_TRUE(waitFor([&] { return !player.frame().isNull() && player.frameExact(); }));
    // A strip of flat grey frames, told apart from any decoded picture.
    std::vector<Image> strip;
    for (int k = 0; k < 8; ++k) {
        Image grey(18, 32);
        std::memset(grey.data(), 0x80, std::size_t(grey.stride()) * 32);
        strip.push_back(grey);
    }
    player.setStrip(file.string(), 1.0, strip);

    struct Shown {
        double time;
        bool exact;
        int asked;  // how many seeks were asked when it showed
    };
    std::vector<Shown> shown;
    int asked = 0;
    QImage standIn;
    QObject::connect(&player, &ui::PreviewPlayer::frameChanged, [&] {
        shown.push_back({player.frameTime(), player.frameExact(), asked});
        if (!player.frameExact() && standIn.isNull()) standIn = player.frame().copy();
    });
    // The pointer moving backwards through the group (each seek decodes from
    // its key frame), a new position every few milliseconds.
    const std::vector<double> path{7.9, 7.4, 6.8, 6.1, 5.7, 5.2};
    for (double t : path) {
        ++asked;
        player.seek(t);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 4) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const double end = path.back();
    ASSERT_TRUE(waitFor([&] { return player.frameExact() && player.frameTime() == end; }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.back().exact);
    EXPECT_EQ(shown.back().time, end);
    for (const Shown& s : shown)  // nothing older than the position asked when it showed
        EXPECT_EQ(s.time, path[std::size_t(s.asked - 1)]) << s.time;
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Shown& s) { return !s.exact; }));
    // The strip's frame fills the picture as the video would.
    ASSERT_FALSE(standIn.isNull());
    for (QPoint at : {QPoint(2, 2), QPoint(standIn.width() / 2, standIn.height() / 2),
                      QPoint(standIn.width() - 3, standIn.height() - 3)})
        EXPECT_NEAR(qGray(standIn.pixel(at)), 0x80, 2) << at.x() << "," << at.y();
    // The first picture of the last position was a stand-in.
    auto first = std::find_if(shown.begin(), shown.end(), [&](const Shown& s) { return s.time == end; });
    ASSERT_NE(first, shown.end());
    EXPECT_FALSE(first->exact);

    Composer::ReaderFrames frames(built->composition, 0.5);
    Image expected = Composer::renderFrame(*built, Composer::ticks(end), frames, 0.5);
    QImage picture = player.frame();
    ASSERT_EQ(picture.width(), expected.width());
    bool same = true;
    for (int y = 0; y < picture.height() && same; ++y)
        same = std::memcmp(picture.constScanLine(y), expected.row(y), size_t(expected.width()) * 4) == 0;
    EXPECT_TRUE(same);
}

TEST_F(PlayerMedia, playingMovesTheTimeAndTellsTheObserver) {
    fs::path file = video("fala.mp4");
    auto built = std::make_shared<const Composer::Built>(Composer::build(project(file, 2)));
    ui::PreviewPlayer player({.workers = 2, .scale = 0.25, .sound = false});
    player.replaceItem(built);
    std::vector<double> times;
    player.observeTime([&](double t) { times.push_back(t); });
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.rate() == 0; }));  // stops at the end
    EXPECT_EQ(player.currentTime(), built->duration);
    EXPECT_GT(times.size(), 10u);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_FALSE(player.canPlayReverse());
}

TEST_F(PlayerMedia, theStudioShowsTheFrameWithTheSafeAreaGuide) {
    fs::path file = video("aula.mp4");
    EditorServices s = services();
    s.player = std::make_shared<ui::PreviewPlayer>(ui::PreviewPlayer::Options{.workers = 2, .scale = 0.5, .sound = false});
    s.media = std::make_shared<StandardMedia>();
    s.build = [](const Project& p) { return Composer::build(p); };
    ui::Preferences::shared().setAreaSegura(true);
    auto* w = window(s);
    Project p = project(file, 2);
    p.format = Format::vertical;
    w->editor().setProject(p);
    w->editor().flushPendingCommit();
    auto& player = static_cast<ui::PreviewPlayer&>(w->editor().player());
    ASSERT_TRUE(waitFor([&] { return !player.frame().isNull(); }))
        << w->editor().error().value_or("") << " preview " << (w->editor().previews().preview() != nullptr);
    auto* view = w->findChild<ui::PlayerView*>();
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->showsSafeArea());
    const QRectF r = view->videoRect();
    EXPECT_NEAR(r.width() / r.height(), 1080.0 / 1920, 0.01);
    snapshot(w, "studio-player");
    ui::Preferences::shared().setAreaSegura(false);
    QApplication::processEvents();
    snapshot(view, "studio-player-view");

    // Switched to 16:9, the vertical frame still shown keeps its shape
    // (black either side) until the new build's frames arrive.
    Project wide = w->editor().project();
    wide.format = Format::horizontal;
    w->editor().setProject(wide);
    QApplication::processEvents();
    const QRectF now = view->videoRect();
    ASSERT_GT(now.width(), now.height());
    ASSERT_LT(player.frame().width(), player.frame().height());
    const QImage shown = view->grab().toImage();
    const QColor edge = shown.pixelColor(int(now.left() + now.width() * 0.1), int(now.center().y()));
    EXPECT_LT(edge.red() + edge.green() + edge.blue(), 30) << edge.name().toStdString();
    const QColor middle = shown.pixelColor(int(now.center().x()), int(now.center().y()));
    EXPECT_GT(middle.red() + middle.green() + middle.blue(), 60) << middle.name().toStdString();
    snapshot(view, "studio-player-view-switched-to-16-9");
}

}  // namespace
}  // namespace tovik::testing
