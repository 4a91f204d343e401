// The studio's timeline: the seconds ↔ pixels scale, the blocks of each row,
// each gesture as exactly one undo step, scrubbing, zoom, the tool strip, and
// what happens with no length, no clips or too many lanes.
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "platform/image/image.h"
#include "styles/edicao_pronta.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/inline_text.h"
#include "ui/player/overlay_box.h"
#include "ui/timeline/timeline_scale.h"
#include "ui/timeline/timeline_view.h"
#include "ui/timeline/tool_strip.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyleHints>
#include <QWheelEvent>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace tovik::testing {
namespace {

using ui::TimelineScale;
using ui::TimelineView;

TEST(TimelineScaleTable, ConvertsBothWaysWithinItsLimits) {
    struct Case {
        double width, zoom, duration;
        double pps;
    };
    const double nan = std::nan("");
    for (const Case& c : std::vector<Case>{
             {1000, 1, 10, 100},          // the whole project fits
             {1000, 3, 10, 300},
             {1000, 0.2, 10, 100},        // below 1 reads as 1
             {1000, 1000, 60, 1000 * 50.0 / 60},    // max(60 / 2, 50) = 50
             {1000, 1000, 300, 1000 * 150.0 / 300}, // 300 / 2 = 150
             {1000, nan, 10, 100},
             {1000, 1, 0, 0},             // no length: scale 0
             {1000, 1, -3, 0},
             {0, 1, 10, 0},               // no width: scale 0
         }) {
        SCOPED_TRACE(::testing::Message() << c.width << " " << c.zoom << " " << c.duration);
        const TimelineScale s{c.width, c.zoom, c.duration};
        EXPECT_DOUBLE_EQ(s.pps(), c.pps);
        if (c.pps > 0) {
            EXPECT_DOUBLE_EQ(s.seconds(s.x(2.5)), 2.5);
            EXPECT_DOUBLE_EQ(s.seconds(-40), 0);
            EXPECT_DOUBLE_EQ(s.seconds(1e9), c.duration);  // past the end: the end
            EXPECT_DOUBLE_EQ(s.span(-s.x(1)), -1);
        } else {
            EXPECT_EQ(s.seconds(250), 0);
            EXPECT_EQ(s.span(250), 0);
            EXPECT_EQ(s.x(7), 0);
        }
    }
    EXPECT_EQ((TimelineScale{1000, 1, 0}).blockWidth(0, 5), 2);  // 2 px at scale 0
    EXPECT_EQ((TimelineScale{1000, 1, 10}).blockWidth(0, 5), 499);

    EXPECT_EQ(TimelineScale::rulerStep(100), 1);
    EXPECT_EQ(TimelineScale::rulerStep(200), 0.5);
    EXPECT_EQ(TimelineScale::rulerStep(15), 5);
    EXPECT_EQ(TimelineScale::rulerStep(0.05), 1200);

    EXPECT_EQ(ui::shownLanes(-1), 1);
    EXPECT_EQ(ui::shownLanes(5), 4);
    EXPECT_EQ(ui::shownLane(5), 3);

    double zoom = 1;
    for (int i = 0; i < 3; ++i) zoom = ui::zoomIn(zoom, 60);
    EXPECT_DOUBLE_EQ(zoom, 3.375);
    EXPECT_EQ(ui::zoomOut(1), 1);
    EXPECT_EQ(ui::zoomIn(40, 60), 50);
}

class Timeline : public WindowTest {
protected:
    // A window showing `p` with its load committed; steps count from here.
    TimelineView* show(Project p) {
        w_ = window(services());
        w_->editor().setProject(std::move(p));
        w_->editor().flushPendingCommit();
        // The preview build arrives and seeks once.
        EXPECT_TRUE(spinUntil([&] { return !w_->editor().previews().building(); }));
        stepsFromHere(w_->editor());
        TimelineView* view = w_->findChild<TimelineView*>();
        EXPECT_NE(view, nullptr);
        return view;
    }
    Editor& ed() { return w_->editor(); }
    const std::vector<double>& allSeeks() { return static_cast<SilentPlayer&>(ed().player()).seeks(); }

    static QPointF at(TimelineView* v, double t, int row) { return {v->xOf(t), TimelineView::rowTop(row) + 17.0}; }
    static void send(QWidget* v, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, pos, v->mapToGlobal(pos), Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(v, &e);
    }
    static void click(QWidget* v, QPointF pos, Qt::KeyboardModifiers mods = {}) {
        send(v, QEvent::MouseButtonPress, pos, Qt::LeftButton, mods);
        send(v, QEvent::MouseButtonRelease, pos, Qt::NoButton, mods);
        QApplication::processEvents();
    }
    // A drag in small steps, as a hand makes it.
    static void drag(QWidget* v, QPointF from, QPointF to) {
        send(v, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i) send(v, QEvent::MouseMove, from + (to - from) * (i / 4.0), Qt::LeftButton);
        send(v, QEvent::MouseButtonRelease, to, Qt::NoButton);
        QApplication::processEvents();
    }
    // The middle of the overlay block `id`, in whichever lane it is drawn.
    static QPointF centreOf(TimelineView* v, const Uuid& id) {
        const auto& lanes = v->rows().lanes;
        for (std::size_t lane = 0; lane < lanes.size(); ++lane)
            for (const auto& b : lanes[lane])
                if (b.id == id) return at(v, (b.start + b.end) / 2, int(lane) + 2);
        ADD_FAILURE() << "no block";
        return {};
    }
    std::vector<Uuid> clipIds() {
        std::vector<Uuid> ids;
        for (const Clip& c : ed().project().clips) ids.push_back(c.id);
        return ids;
    }

    ui::EditorWindow* w_ = nullptr;
};

TEST_F(Timeline, ClipGesturesAreOneUndoStepEach) {
    TimelineView* v = show(withClips({4, 3, 5}));
    const std::vector<Uuid> ids = clipIds();
    double pps = v->scale().pps();
    ASSERT_GT(pps, 0);

    // Dragging the first clip 6 s right puts its middle between B's and C's.
    drag(v, at(v, 2, 0), at(v, 8, 0));
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_EQ(clipIds(), (std::vector<Uuid>{ids[1], ids[0], ids[2]}));

    // A click selects (no step); then the left handle trims 1 s off its start.
    click(v, at(v, 1.5, 0));
    EXPECT_EQ(ed().selection(), ids[1]);
    EXPECT_EQ(steps(ed()), 1);
    const QPointF edge(v->xOf(0) + 2, TimelineView::rowTop(0) + 17);
    drag(v, edge, edge + QPointF(pps * 1, 0));
    EXPECT_EQ(steps(ed()), 2);
    EXPECT_NEAR(ed().project().clips[0].start, 5, 1e-6);  // B ran 4–7
    EXPECT_NEAR(ed().project().duration(), 11, 1e-6);

    // The right handle stretches its end back out by 0.5 s (the scale is
    // now that of 11 s).
    pps = v->scale().pps();
    const double right = v->xOf(0) + v->scale().blockWidth(0, 2);
    drag(v, {right - 2, edge.y()}, {right - 2 + pps * 0.5, edge.y()});
    EXPECT_EQ(steps(ed()), 3);
    EXPECT_NEAR(ed().project().clips[0].end, 7.5, 1e-6);

    // A movement under 3 px is a click, not a drag.
    drag(v, at(v, 5, 0), at(v, 5, 0) + QPointF(2, 0));
    EXPECT_EQ(steps(ed()), 3);
    snapshot(v, "timeline-after-clip-gestures");
}

TEST_F(Timeline, OverlayGesturesAndClicks) {
    TimelineView* v = show(withClips({4, 6}));
    ed().setTime(1);
    ed().overlays().add(Overlay::Kind::text);
    ed().setTime(6);
    ed().overlays().add(Overlay::Kind::zoom);
    ed().flushPendingCommit();
    stepsFromHere(ed());
    QApplication::processEvents();
    const Uuid text = ed().project().overlays[0].id, zoom = ed().project().overlays[1].id;
    const double pps = v->scale().pps();
    ASSERT_EQ(v->rows().lanes.size(), 1u);
    ASSERT_EQ(v->rows().lanes[0].size(), 2u);

    // The body moves the text 1.5 s later: one step.
    drag(v, at(v, 1.5, 2), at(v, 3, 2));
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_NEAR(ed().project().overlays[0].sourceStart, 2.5, 1e-6);

    // Selected, its right handle lengthens it: one step more.
    click(v, at(v, 3, 2));
    EXPECT_EQ(ed().selection(), text);
    const double d = ed().project().overlays[0].duration;
    const double right = v->xOf(2.5) + v->scale().blockWidth(2.5, 2.5 + d);
    drag(v, {right - 2, at(v, 0, 2).y()}, {right - 2 + pps * 0.6, at(v, 0, 2).y()});
    EXPECT_EQ(steps(ed()), 2);
    EXPECT_NEAR(ed().project().overlays[0].duration, d + 0.6, 0.13);  // may snap to a cut

    // Shift-click adds the zoom to the selection (wherever its lane is now);
    // a background click clears it.
    click(v, centreOf(v, zoom), Qt::ShiftModifier);
    EXPECT_EQ(ed().selectedIDs(), (std::set<Uuid>{text, zoom}));
    click(v, {v->xOf(9.5), TimelineView::rowTop(2) + 17.0});
    EXPECT_TRUE(ed().selectedIDs().empty());
    // A double click on a text opens it for typing.
    send(v, QEvent::MouseButtonPress, at(v, 3, 2), Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, at(v, 3, 2), Qt::NoButton);
    send(v, QEvent::MouseButtonDblClick, at(v, 3, 2), Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, at(v, 3, 2), Qt::NoButton);
    // The preview's box takes the request and opens the text for typing.
    EXPECT_FALSE(ed().overlays().pendingEdit());
    auto* box = v->window()->findChild<ui::OverlayBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->overlay().id, text);
    EXPECT_TRUE(box->editing());
    EXPECT_EQ(steps(ed()), 2);
}

TEST_F(Timeline, CaptionAndMusicTakeClicksButNoDrags) {
    Project p = withClips({5});
    for (int i = 0; i < 6; ++i) p.words.push_back({"palavra" + std::to_string(i), 0.2 + i * 0.7, 0.7 + i * 0.7});
    p.music = Music{Url::file("/tmp/mervex-nao-existe/trilha.m4a"), 0.3};
    TimelineView* v = show(p);
    ASSERT_FALSE(v->rows().captions.empty());
    ASSERT_TRUE(v->rows().music);
    // A copy: the click below makes the blocks again.
    const ui::TimelineBlock second = v->rows().captions[1];
    click(v, at(v, (second.start + second.end) / 2, 1));
    EXPECT_EQ(ed().selectedCaption(), second.firstWord);
    drag(v, at(v, (second.start + second.end) / 2, 1), at(v, 4, 1));
    drag(v, at(v, 1, 3), at(v, 3, 3));
    EXPECT_EQ(steps(ed()), 0);
    EXPECT_EQ(ed().aba(), Editor::Aba::audio);  // the music's click opened its tab
}

TEST_F(Timeline, aCaptionPickedAwayFromThePlayheadBringsThePlayheadToIt) {
    Project p = withClips({5});
    for (int i = 0; i < 6; ++i) p.words.push_back({"palavra" + std::to_string(i), 0.2 + i * 0.7, 0.7 + i * 0.7});
    TimelineView* v = show(p);
    ed().setTime(0.3);  // in the first caption
    QApplication::processEvents();
    ASSERT_GE(v->rows().captions.size(), 2u);
    const ui::TimelineBlock third = v->rows().captions.back();
    click(v, at(v, (third.start + third.end) / 2, 1));
    EXPECT_EQ(ed().selectedCaption(), third.firstWord);
    EXPECT_GE(ed().time(), third.start);
    EXPECT_LT(ed().time(), third.end);
    // The caption the picture shows is the one picked.
    const Caption* shown = nullptr;
    for (const Caption& c : ed().captions())
        if (c.start <= ed().time() && ed().time() < c.end) shown = &c;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->words.first, third.firstWord);
    // Picked where it already plays, the playhead stays.
    const double now = ed().time();
    click(v, at(v, (third.start + third.end) / 2, 1));
    EXPECT_EQ(ed().time(), now);
}

TEST_F(Timeline, aTrimCancelledWithEscOrOverrunByAnUndoDoesNothing) {
    TimelineView* v = show(withClips({4, 3}));
    ed().change([](Project& q) { q.name = "antes"; });
    stepsFromHere(ed());
    const Project before = ed().project();
    const QPointF edge = at(v, 4, 0) - QPointF(2, 0);

    send(v, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    send(v, QEvent::MouseMove, edge - QPointF(20, 0), Qt::LeftButton);
    ASSERT_TRUE(v->dragging());
    QTest::keyClick(w_->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(v->dragging());
    send(v, QEvent::MouseMove, edge - QPointF(40, 0), Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, edge - QPointF(40, 0), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(ed().project(), before);
    EXPECT_EQ(steps(ed()), 0);

    // An undo in the middle takes the earlier step; the release adds none.
    send(v, QEvent::MouseButtonPress, at(v, 2, 0), Qt::LeftButton);
    send(v, QEvent::MouseMove, at(v, 2, 0) + QPointF(30, 0), Qt::LeftButton);
    ed().undo();
    send(v, QEvent::MouseButtonRelease, at(v, 2, 0) + QPointF(30, 0), Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(steps(ed()), -1);
    EXPECT_EQ(ed().project().clips, before.clips);
    EXPECT_TRUE(ed().future().size() == 1);
}

// Gestures through the top-level window, as the platform delivers them: Qt
// decides which press is the second of a double click.
class TimelineGestures : public Timeline {
protected:
    QWindow* win() { return w_->windowHandle(); }
    QPoint inWindow(TimelineView* v, QPointF pos) { return v->mapTo(w_, pos.toPoint()); }
    // Press at `from`, one move of `by` pixels, release there.
    void drag(TimelineView* v, QPointF from, QPoint by) {
        const QPoint start = inWindow(v, from);
        QTest::mousePress(win(), Qt::LeftButton, {}, start);
        QTest::mouseMove(win(), start + by);
        QTest::mouseRelease(win(), Qt::LeftButton, {}, start + by);
    }
    // Two clicks at `pos` whose presses lie `gap` ms apart.
    void twoClicks(TimelineView* v, QPointF pos, int gap) {
        const QPointF local = inWindow(v, pos);
        const QPointF global = win()->mapToGlobal(local);
        const int t = QTest::lastMouseTimestamp += 1000;
        auto event = [&](QEvent::Type type, Qt::MouseButtons held, int at) {
            qt_handleMouseEvent(win(), local, global, held, Qt::LeftButton, type, {}, at);
        };
        event(QEvent::MouseButtonPress, Qt::LeftButton, t);
        event(QEvent::MouseButtonRelease, Qt::NoButton, t + 1);
        event(QEvent::MouseButtonPress, Qt::LeftButton, t + gap);
        event(QEvent::MouseButtonRelease, Qt::NoButton, t + gap + 1);
        QTest::lastMouseTimestamp = t + gap + 1000;  // the next QTest event comes later
        QApplication::processEvents();
    }
    ui::OverlayBox* box() { return w_->findChild<ui::OverlayBox*>(); }
    void closeTyping() {
        if (box() && box()->editor()) box()->editor()->close();
        QApplication::processEvents();
    }
};

TEST_F(TimelineGestures, ABlockMovesFromThreePixels) {
    TimelineView* v = show(withClips({4, 3, 5}));
    const Uuid first = clipIds()[0];
    click(v, at(v, 2, 0));
    ASSERT_EQ(ed().selection(), first);
    // The first clip's leading handle, pulled right.
    struct Case {
        int px;
        bool trims;
    };
    int expectedSteps = 0;
    for (const Case& c : {Case{2, false}, Case{3, true}, Case{4, true}}) {
        SCOPED_TRACE(c.px);
        const double startBefore = ed().project().clips[0].start;
        const double pps = v->scale().pps();
        drag(v, {v->xOf(0) + 2, TimelineView::rowTop(0) + 17.0}, {c.px, 0});
        ed().flushPendingCommit();
        if (c.trims) ++expectedSteps;
        EXPECT_EQ(steps(ed()), expectedSteps);
        EXPECT_NEAR(ed().project().clips[0].start, startBefore + (c.trims ? c.px / pps : 0), 1e-6);
        EXPECT_EQ(ed().selection(), first);  // a click on it keeps it selected
    }
}

TEST_F(TimelineGestures, ADoubleClickOnATextOpensItForTyping) {
    TimelineView* v = show(withClips({4, 6}));
    ed().setTime(1);
    ed().overlays().add(Overlay::Kind::text);
    ed().setTime(6);
    ed().overlays().add(Overlay::Kind::zoom);
    ed().flushPendingCommit();
    closeTyping();
    stepsFromHere(ed());
    const Uuid text = ed().project().overlays[0].id, zoom = ed().project().overlays[1].id;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    ASSERT_GT(interval, 2);

    // Clicks further apart than the double-click time only select.
    twoClicks(v, centreOf(v, text), interval + 1);
    EXPECT_EQ(ed().selection(), text);
    ASSERT_TRUE(box());
    EXPECT_FALSE(box()->editing());

    // Within it, the second click opens the text for typing.
    twoClicks(v, centreOf(v, text), interval - 1);
    ASSERT_TRUE(box());
    EXPECT_EQ(box()->overlay().id, text);
    EXPECT_TRUE(box()->editing());
    closeTyping();

    // A zoom has no text: a double click selects it and opens nothing. (The
    // text's editing brought the playhead into the text: back to the zoom.)
    ed().timeline().seekClamped(6);
    twoClicks(v, centreOf(v, zoom), 1);
    EXPECT_EQ(ed().selection(), zoom);
    EXPECT_FALSE(box() && box()->editing());
    EXPECT_EQ(steps(ed()), 0);
}

TEST_F(Timeline, RulerClickSeeksAndPanScrubs) {
    TimelineView* v = show(withClips({4, 3, 5}));
    const double pps = v->scale().pps();
    click(v, {v->xOf(2.5), 10});
    ASSERT_FALSE(allSeeks().empty());
    EXPECT_NEAR(allSeeks().back(), 2.5, 1e-9);

    // The clicked time came under the line at once.
    EXPECT_NEAR(ed().time(), 2.5, 1e-9);
    EXPECT_NEAR(v->offset(), ed().time() * pps, 1e-6);

    // Dragging the background 100 px left shows, and seeks to, a later time.
    const std::size_t before = allSeeks().size();
    drag(v, at(v, 0.5, 2), at(v, 0.5, 2) - QPointF(100, 0));
    ASSERT_GT(allSeeks().size(), before);
    EXPECT_NEAR(allSeeks().back(), 2.5 + 100 / pps, 1e-6);
    EXPECT_NEAR(v->offset(), 2.5 * pps + 100, 1e-6);

    // Scrolled to the end, a click on the ruler past it seeks to the end.
    v->scrollTo(1e9);
    EXPECT_NEAR(v->offset(), v->scale().contentWidth(), 1e-6);
    click(v, {v->xOf(12) + 60, 10});
    EXPECT_NEAR(allSeeks().back(), 12, 1e-9);
    // A pan never goes before the start.
    drag(v, at(v, 11, 2), at(v, 11, 2) + QPointF(100000, 0));
    EXPECT_EQ(v->offset(), 0);
    EXPECT_EQ(steps(ed()), 0);

    // A wheel scroll while playing pauses and seeks; for 0.3 s after it the
    // playhead does not pull the content back, then it does again.
    ed().player().play();
    QWheelEvent wheel(QPointF(400, 60), v->mapToGlobal(QPointF(400, 60)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &wheel);
    EXPECT_EQ(ed().player().rate(), 0);
    EXPECT_NEAR(allSeeks().back(), v->offset() / pps, 1e-9);
    const double scrolled = v->offset();
    ed().setTime(6);
    EXPECT_EQ(v->offset(), scrolled);
    clock->advance(301);
    ed().setTime(6);
    EXPECT_NEAR(v->offset(), 6 * pps, 1e-9);
}

TEST_F(Timeline, ZoomByWheelAndStripStaysWithinLimits) {
    TimelineView* v = show(withClips({30, 30}));
    ed().setTime(20);
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(400, 60), v->mapToGlobal(QPointF(400, 60)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &e);
    };
    wheel(120);
    EXPECT_DOUBLE_EQ(ed().timeline().zoom(), 1.25);
    // The playhead time stays under the line.
    EXPECT_NEAR(v->offset() / v->scale().pps(), 20, 1e-6);
    for (int i = 0; i < 40; ++i) wheel(120);
    EXPECT_DOUBLE_EQ(ed().timeline().zoom(), 50);  // max(60 / 2, 50)
    for (int i = 0; i < 40; ++i) wheel(-120);
    EXPECT_DOUBLE_EQ(ed().timeline().zoom(), 1);

    auto* strip = w_->findChild<QWidget*>("faixaDaTimeline");
    ASSERT_NE(strip, nullptr);
    auto button = [&](const QString& name) {
        for (auto* b : strip->findChildren<ui::BotaoIcone*>())
            if (b->accessibleName() == name) return b;
        return static_cast<ui::BotaoIcone*>(nullptr);
    };
    button("Afastar a timeline")->click();
    EXPECT_EQ(ed().timeline().zoom(), 1);
    for (int i = 0; i < 3; ++i) button("Aproximar a timeline")->click();
    EXPECT_DOUBLE_EQ(ed().timeline().zoom(), 3.375);
    auto* slider = strip->findChild<QSlider*>("zoomDaTimeline");
    slider->setValue(slider->maximum());
    EXPECT_NEAR(ed().timeline().zoom(), 50, 1e-9);
    EXPECT_EQ(steps(ed()), 0);

    // Delete follows the selection; the interval needs both marks.
    EXPECT_FALSE(button("Apagar")->isEnabled());
    ed().select(ed().project().clips[0].id, std::nullopt);
    EXPECT_TRUE(button("Apagar")->isEnabled());
    EXPECT_FALSE(button("Apagar intervalo")->isEnabled());
    button("Marcar entrada")->click();
    ed().setTime(25);
    button("Marcar saída")->click();
    EXPECT_TRUE(button("Apagar intervalo")->isEnabled());
    button("Apagar intervalo")->click();
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_NEAR(ed().project().duration(), 55, 1e-6);
    EXPECT_FALSE(button("Apagar intervalo")->isEnabled());
    snapshot(strip, "timeline-tool-strip");
}

TEST_F(Timeline, NoLengthNoClipsAndManyLanes) {
    // No clips at all: nothing to draw or to drag, and no division by zero.
    TimelineView* v = show(withClips({}));
    EXPECT_EQ(v->scale().pps(), 0);
    drag(v, at(v, 0, 0), at(v, 0, 0) + QPointF(80, 0));
    click(v, {v->xOf(0) + 30, 10});
    EXPECT_EQ(steps(ed()), 0);
    snapshot(v, "timeline-empty");

    // Clips of no length: each block is 2 px at the left end, and a drag at
    // scale 0 changes nothing.
    Project zero = withClips({0, 0});
    ed().setProject(zero);
    ed().flushPendingCommit();
    stepsFromHere(ed());
    QApplication::processEvents();
    ASSERT_EQ(v->rows().clips.size(), 2u);
    EXPECT_EQ(v->scale().blockWidth(0, 0), 2);
    drag(v, at(v, 0, 0) + QPointF(1, 0), at(v, 0, 0) + QPointF(90, 0));
    EXPECT_EQ(steps(ed()), 0);
    EXPECT_EQ(ed().project(), zero);

    // Six overlays at once use lanes 0 to 5: four lanes, the fourth holding three.
    Project many = withClips({10});
    ed().setProject(many);
    ed().flushPendingCommit();
    for (int i = 0; i < 6; ++i) {
        ed().setTime(1 + i * 0.1);
        ed().overlays().add(Overlay::Kind::text);
    }
    ed().flushPendingCommit();
    QApplication::processEvents();
    EXPECT_EQ(v->laneCount(), 4);
    EXPECT_EQ(v->rows().lanes[3].size(), 3u);
    EXPECT_EQ(v->parentWidget()->height(), 34 + TimelineView::heightFor(4, false));
    snapshot(v, "timeline-many-lanes");
}

TEST_F(Timeline, anOverlayOnAMomentThatPlaysTwiceSitsWhereTheExportDrawsIt) {
    // A hook copies source 6–8 s to the start: a call to action on that
    // moment is drawn at its last showing, a title at its first.
    Project p = withClips({10});
    Clip hook;
    hook.start = 6, hook.end = 8;
    p.clips.insert(p.clips.begin(), hook);
    Overlay call, title;
    call.kind = title.kind = Overlay::Kind::text;
    call.text = "Comenta aqui embaixo", title.text = "O segredo";
    call.sourceStart = title.sourceStart = 6.5, call.duration = title.duration = 1;
    p.overlays = {call, title};
    TimelineView* v = show(p);
    std::map<Uuid, double> starts;
    for (const auto& lane : v->rows().lanes)
        for (const ui::TimelineBlock& b : lane) starts[b.id] = b.start;
    EXPECT_NEAR(starts.at(call.id), 2 + 6.5, 1e-9);
    EXPECT_NEAR(starts.at(title.id), 0.5, 1e-9);
}

TEST_F(Timeline, ClipLabelsColoursAndWaves) {
    Project p = withClips({4, 3, 2});
    p.clips[1].speed = 1.5;
    p.clips[1].effect = VideoEffect::bw;
    p.clips[1].end = p.clips[1].start + 4.5;  // 3 s on the timeline at 1.5×
    p.clips[2].file = Url::file("/tmp/mervex-nao-existe/outra.mov");
    p.clips[2].transition = Transition::fade;
    p.clips[0].transition = Transition::flash;  // the first cut shows no badge
    TimelineView* v = show(p);
    ed().previews().setLevel(*p.source, std::vector<float>(500, -20.f));
    QApplication::processEvents();
    const auto& clips = v->rows().clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].label, "0:04,0");
    EXPECT_EQ(clips[1].label, "✦ 0:03,0 · 1,5×");
    EXPECT_EQ(clips[2].label, "outra · 0:02,0");
    EXPECT_EQ(clips[2].color, QColor(58, 47, 107));
    EXPECT_EQ(clips[0].color, ui::Marca::blocoVideo);
    EXPECT_EQ(clips[0].wave.size(), 200u);  // 4 s of 0.02 s levels
    EXPECT_TRUE(clips[2].wave.empty());     // its file has no levels
    ASSERT_EQ(v->rows().badges.size(), 1u);
    EXPECT_NEAR(v->rows().badges[0].t, 7, 1e-9);
    EXPECT_EQ(v->rows().badges[0].name, "Escurecer");
    // Resting on the badge names the transition; beside it, the clip's own tip.
    EXPECT_EQ(v->tipAt(at(v, 7, 0)), "Transição Escurecer neste corte (aba Transições)");
    EXPECT_TRUE(v->tipAt(at(v, 7, 0) + QPointF(12, 0)).startsWith("Trecho de 0:02,0"));
    EXPECT_TRUE(v->tipAt(at(v, 0.05, 0)).startsWith("Trecho de 0:04,0"));  // the first cut has none
    // The painted playhead carries its time for screen readers.
    ed().timeline().seekClamped(7.5);
    QApplication::processEvents();
    EXPECT_EQ(v->playheadMark()->accessibleName(), "Agulha em 0:07,5");
    const QRect mark = v->playheadMark()->geometry();
    EXPECT_NEAR(mark.center().x(), TimelineView::areaLeft + (v->width() - TimelineView::areaLeft) / 2.0, 1);
    // Tips are made when asked, from the clip as it is now.
    EXPECT_EQ(ui::blockTip(clips[2], ed()),
              "Trecho de 0:02,0 · transição Escurecer\nClique para editar; arraste para mudar a ordem; puxe as bordas "
              "para aparar.");
    EXPECT_TRUE(ui::blockTip(clips[1], ed()).startsWith("Trecho de 0:03,0 · efeito "));
    ui::TimelineBlock caption;
    caption.kind = ui::TimelineBlock::Kind::caption, caption.label = "Olá";
    EXPECT_EQ(ui::blockTip(caption, ed()), "Legenda: Olá\nClique para corrigir o texto.");

    Music m{Url::file("/tmp/m.m4a"), 0.2};
    m.start = 0.04;
    EXPECT_EQ(ui::musicWave({1, 2, 3, 4}, m, 0.2), (std::vector<float>{3, 4, 3, 4, 3, 4, 3, 4, 3, 4}));
    EXPECT_TRUE(ui::musicWave({}, m, 10).empty());
}

// The timeline as people see it: clips with film strips and sound, captions,
// overlays on several lanes, a marker, music, a selected clip and marks.
// The red bands of what a silence cut would take follow the rhythm and both
// sliders while they are shown, not only when the switch goes on.
TEST_F(Timeline, TheBandsOfWhatGoesFollowEveryChangeOfTheRhythm) {
    TimelineView* v = show(withClips({12}));
    // Pauses of 0.3, 0.5, 0.8 and 1.3 s between stretches of speech.
    std::vector<float> levels;
    for (auto [talking, pause] : {std::pair{2.0, 0.3}, {2.0, 0.5}, {2.0, 0.8}, {2.0, 1.3}}) {
        levels.insert(levels.end(), std::size_t(std::lround(talking / 0.02)), -20.0f);
        levels.insert(levels.end(), std::size_t(std::lround(pause / 0.02)), -100.0f);
    }
    levels.insert(levels.end(), 150, -20.0f);
    ed().previews().setLevel(*ed().project().source, levels);
    ed().previews().setShowSilence(true);

    struct Step {
        const char* what;
        std::function<void()> change;
    };
    std::vector<Step> steps;
    for (const Ritmo& r : EdicaoPronta::ritmos())
        steps.push_back({r.nome.data(), [this, r] {
                             ed().setMinSilence(r.minSilence);
                             ed().setSilencePad(r.pad);
                         }});
    steps.push_back({"minimum pause slider", [this] { ed().setMinSilence(1.0); }});
    steps.push_back({"margin slider", [this] { ed().setSilencePad(0.25); }});
    steps.push_back({"minimum pause slider back", [this] { ed().setMinSilence(0.25); }});
    std::set<std::vector<std::pair<double, double>>> seen;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        QApplication::processEvents();
        const auto expected = ed().previews().silenceBands();
        EXPECT_EQ(v->silenceShown(), expected);
        seen.insert(expected);
    }
    EXPECT_GE(seen.size(), 4u);  // the steps draw different bands
    snapshot(w_, "timeline-bands-of-what-goes");
}

TEST_F(Timeline, Snapshot) {
    Project p = withClips({6, 4, 8, 5, 7, 6});
    p.clips[2].file = Url::file("/tmp/mervex-nao-existe/rua.mov");
    p.clips[2].start = 0, p.clips[2].end = 8;
    p.clips[3].speed = 1.5;
    p.clips[3].end = p.clips[3].start + 7.5;
    p.clips[3].effect = VideoEffect::vivid;
    p.clips[1].transition = Transition::dissolve;
    p.clips[4].transition = Transition::zoom;
    const char* texto[] = {"hoje", "eu", "vou", "mostrar", "como", "editar", "um", "vídeo", "rápido", "sem", "perder",
                           "tempo", "com", "cortes", "automáticos", "e", "legendas", "bonitas"};
    for (int i = 0; i < 60; ++i) p.words.push_back({texto[i % 18], 0.3 + i * 0.55, 0.75 + i * 0.55});
    p.markers = std::vector<Marker>{Marker{Uuid::random(), 9.5, std::nullopt}};
    p.music = Music{Url::file("/tmp/mervex-nao-existe/Trilha leve.m4a"), 0.3};
    TimelineView* v = show(p);

    struct At {
        double t;
        Overlay::Kind kind;
    };
    for (At a : {At{1, Overlay::Kind::text}, At{2.2, Overlay::Kind::zoom}, At{6.5, Overlay::Kind::shape},
                 At{11, Overlay::Kind::text}, At{12, Overlay::Kind::zoom}, At{19, Overlay::Kind::text}}) {
        ed().setTime(a.t);
        ed().overlays().add(a.kind);
    }
    ed().setTime(15);
    ed().overlays().addSound("vush");
    ed().setTime(24);
    ed().overlays().addCard(CardKind::title);
    ed().flushPendingCommit();

    // Sound levels that rise and fall like speech; music steadier.
    std::vector<float> voice(2000), music(600);
    for (std::size_t i = 0; i < voice.size(); ++i)
        voice[i] = float(-42 + 30 * std::abs(std::sin(i * 0.045)) * (0.6 + 0.4 * std::sin(i * 0.31)));
    for (std::size_t i = 0; i < music.size(); ++i) music[i] = float(-24 + 8 * std::sin(i * 0.2));
    ed().previews().setLevel(*p.source, voice);
    ed().previews().setLevel(*p.clips[2].file, voice);
    ed().previews().setLevel(p.music->url, music);
    // Film-strip frames: a colour gradient per second.
    auto frames = [](int hue) {
        Strip strip;
        strip.step = 1;
        for (int i = 0; i < 40; ++i) {
            Image frame(48, 27);
            QImage q(frame.data(), 48, 27, frame.stride(), QImage::Format_ARGB32_Premultiplied);
            QLinearGradient g(0, 0, 48, 27);
            g.setColorAt(0, QColor::fromHsv((hue + i * 7) % 360, 120, 150));
            g.setColorAt(1, QColor::fromHsv((hue + i * 7 + 40) % 360, 160, 70));
            QPainter painter(&q);
            painter.fillRect(q.rect(), g);
            strip.frames.push_back(frame);
        }
        return strip;
    };
    ed().previews().setStrip(*p.source, frames(20));
    ed().previews().setStrip(*p.clips[2].file, frames(200));
    ed().select(ed().project().clips[1].id, std::nullopt);
    ed().setTime(7.2);
    QApplication::processEvents();
    EXPECT_GE(v->laneCount(), 2);
    snapshot(w_, "timeline-studio");
    snapshot(v->parentWidget(), "timeline");
    ed().timeline().setZoom(4);
    QApplication::processEvents();
    snapshot(v->parentWidget(), "timeline-zoomed");
}

}  // namespace
}  // namespace tovik::testing
