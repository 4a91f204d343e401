// A seek while paused, from each place a person seeks from (a ruler click, a
// drag of the timeline, the wheel, a word of the transcript), moves
// everything at once: the player's time, the picture, the readout under the
// preview and the word being spoken. Input goes in through the top-level
// window, as the system delivers it, over the real preview player.
#include "ui_fixture.h"

#include "compose/build.h"
#include "document/number_text.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "platform/media/media_fixture.h"
#include "ui/kit/tabular.h"
#include "ui/library/transcript_view.h"
#include "ui/player/preview_player.h"
#include "ui/player/transport.h"
#include "ui/timeline/timeline_view.h"

#include <QElapsedTimer>
#include <QWheelEvent>

#include <functional>
#include <string>
#include <vector>

namespace tovik::testing {
namespace {

class PausedSeek : public WindowTest {
protected:
    // A studio over a real 6 s video with twelve spoken words, paused at 1 s,
    // on the "Fala" tab.
    void open() {
        const fs::path file = folder_ / "fala.mp4";
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=360x640:rate=30:duration=6", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-g", "60",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", file.string()});
        EditorServices s = services();
        player_ = std::make_shared<ui::PreviewPlayer>(ui::PreviewPlayer::Options{.workers = 2, .scale = 0.25, .sound = false});
        s.player = player_;
        s.media = std::make_shared<StandardMedia>();
        s.build = [](const Project& p) { return Composer::build(p); };
        w_ = window(s);
        w_->resize(1280, 800);
        Project p;
        p.source = Url::file(file.string());
        Clip c;
        c.start = 0, c.end = 6;
        p.clips = {c};
        for (int i = 0; i < 12; ++i) p.words.push_back(Word{"palavra" + std::to_string(i), 0.2 + i * 0.45, 0.55 + i * 0.45});
        Editor& ed = w_->editor();
        ed.setProject(p);
        ed.flushPendingCommit();
        ed.setAba(Editor::Aba::fala);
        ASSERT_TRUE(spinUntil([&] { return ed.previews().preview() != nullptr && !player_->frame().isNull(); }));
        timeline_ = w_->findChild<ui::TimelineView*>();
        words_ = w_->findChild<ui::PalavrasDaFala*>("palavras");
        transport_ = w_->findChild<ui::Transporte*>();
        ASSERT_TRUE(timeline_ && words_ && transport_);
        ed.timeline().seekClamped(1);
        QApplication::processEvents();
        clock->advance(1000);  // past the timeline's pause after a user scroll
    }
    Editor& ed() { return w_->editor(); }
    QWindow* qwin() { return w_->windowHandle(); }
    QPoint in(QWidget* widget, QPointF at) { return widget->mapTo(w_, at.toPoint()); }
    // Waits until the picture shows the player's time.
    bool pictured() {
        return spinUntil(
            [&] { return player_->frameExact() && std::abs(player_->frameTime() - player_->currentTime()) < 1e-9; }, 5000);
    }
    int spokenAt(double t) {
        const auto pieces = ed().spoken();
        for (std::size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].start <= t && t < pieces[i].end) return int(i);
        return -1;
    }

    std::shared_ptr<ui::PreviewPlayer> player_;
    ui::EditorWindow* w_ = nullptr;
    ui::TimelineView* timeline_ = nullptr;
    ui::PalavrasDaFala* words_ = nullptr;
    ui::Transporte* transport_ = nullptr;
};

TEST_F(PausedSeek, everySourceMovesTimeReadoutWordAndPictureTogether) {
    open();
    const double pps = timeline_->scale().pps();
    ASSERT_GT(pps, 0);
    struct Case {
        std::string source;
        std::function<void()> act;
        double expected;  // the time it seeks to
    };
    const int row = ui::TimelineView::rowTop(2) + 17;  // an empty lane: the background
    const std::vector<Case> cases{
        {"ruler click", [&] { QTest::mouseClick(qwin(), Qt::LeftButton, {}, in(timeline_, {timeline_->xOf(3.3), 10})); },
         3.3},
        {"timeline drag",
         [&] {
             const QPointF from(timeline_->xOf(1) + 40, row);
             QTest::mousePress(qwin(), Qt::LeftButton, {}, in(timeline_, from));
             QTest::mouseMove(qwin(), in(timeline_, from - QPointF(30, 0)));
             QTest::mouseMove(qwin(), in(timeline_, from - QPointF(60, 0)));
             QTest::mouseRelease(qwin(), Qt::LeftButton, {}, in(timeline_, from - QPointF(60, 0)));
         },
         1 + 60 / pps},
        {"wheel",
         [&] {
             const QPointF at = in(timeline_, {timeline_->xOf(1) + 40, double(row)});
             QWheelEvent wheel(at, qwin()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(qwin(), &wheel);
         },
         1 + 48 / pps},
        {"transcript word",
         [&] { QTest::mouseClick(qwin(), Qt::LeftButton, {}, in(words_, words_->chip(7).center())); },
         ed().spoken()[7].start + 0.01},
    };
    const std::size_t steps = ed().history().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        clock->advance(1000);  // past the timeline's pause after the last case's scroll
        ed().timeline().seekClamped(1);
        QApplication::processEvents();
        ASSERT_EQ(ed().time(), 1);
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(player_->rate(), 0);
        EXPECT_NEAR(player_->currentTime(), c.expected, 1.5 / pps);
        EXPECT_EQ(ed().time(), player_->currentTime());
        const std::string readout = transport_->tempo()->texto().toStdString();
        EXPECT_EQ(readout, tovik::clock(ed().time()) + " / " + tovik::clock(ed().project().duration()));
        EXPECT_EQ(words_->falada(), spokenAt(ed().time()));
        EXPECT_TRUE(pictured()) << player_->frameTime() << " " << player_->currentTime();
        // The timeline stands on the new time, and a frame step counts from it.
        EXPECT_NEAR(timeline_->offset(), ed().time() * pps, 2);
        const double before = ed().time();
        ed().timeline().stepPlayhead(1.0 / 30);
        EXPECT_NEAR(ed().time(), before + 1.0 / 30, 1e-9);
    }
    EXPECT_EQ(ed().history().size(), steps);  // seeking is no edit

    // The studio after a paused seek, for people to look at, with the
    // clip's film strip and waveform in.
    ed().timeline().seekClamped(3.3);
    ASSERT_TRUE(pictured());
    // (The source's levels are measured when a video is opened; this test set its project.)
    ed().previews().setLevel(*ed().project().source, StandardMedia().sound(ed().project().source->path()));
    spinUntil([&] { return !ed().previews().strips().empty() && ed().previews().stripping.empty(); }, 10000);
    QApplication::processEvents();
    snapshot(w_, "studio-paused-seek");
}

TEST_F(PausedSeek, theEndShowsTheLastFrameNotBlack) {
    open();
    ed().timeline().seekClamped(1e9);
    EXPECT_EQ(ed().time(), 6);
    ASSERT_TRUE(spinUntil([&] { return player_->frameExact() && player_->frameTime() > 5.9; }, 5000));
    EXPECT_LT(player_->frameTime(), 6);
    // The last frame of testsrc2 is a picture, not an empty one.
    const QImage frame = player_->frame();
    ASSERT_FALSE(frame.isNull());
    long lit = 0;
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4) lit += qGray(frame.pixel(x, y)) > 40;
    EXPECT_GT(lit, long(frame.width() / 4) * (frame.height() / 4) / 2);
    snapshot(w_, "studio-at-the-end");
}

}  // namespace
}  // namespace tovik::testing
