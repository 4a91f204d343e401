// The interactive layer over the preview: play and pause by click, moving the
// selected text or the captions by drag with the centre guides, pinching, and
// the caption and overlay boxes with their handles and text cards.
#include "editor/caption_editing.h"
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "compose/build.h"
#include "compose/onscreen_frames.h"
#include "platform/media/media_fixture.h"
#include "ui/kit/inline_text.h"
#include "ui/player/canvas_box.h"
#include "ui/player/canvas_layer.h"
#include "ui/player/caption_box.h"
#include "ui/player/overlay_box.h"
#include "ui/player/player_view.h"
#include "ui/player/preview_player.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>

namespace tovik::testing {
namespace {

using Part = ui::CanvasBox::Part;

class Canvas : public WindowTest {
protected:

    // Clips of 6 and 6 s; with `words`, the captions "Oi gente." [0, 1),
    // "Tudo bem?" and "Vamos lá agora." as the caption commands' fixture has.
    static Project project(bool words) {
        Project p = withClips({6, 6});
        if (words)
            p.words = {Word{"Oi", 0.0, 0.4},   Word{"gente.", 0.5, 1.0}, Word{"Tudo", 4.0, 4.5}, Word{"bem?", 4.5, 5.0},
                       Word{"Vamos", 5.0, 5.6}, Word{"lá", 5.7, 6.0},    Word{"agora.", 6.1, 6.6}};
        return p;
    }
    // A window in the studio over `p`, its load committed; steps count from here.
    ui::EditorWindow* studio(Project p, std::optional<EditorServices> with = std::nullopt) {
        w_ = window(with ? *with : services());
        w_->resize(1280, 900);
        ed().setProject(std::move(p));
        ed().flushPendingCommit();
        stepsFromHere(ed());
        built();
        return w_;
    }
    Editor& ed() { return w_->editor(); }
    // Lets the last edits commit and their preview builds land: a new item
    // pauses the player. A closed text card may still hand its text back
    // through the event loop, and its commit would land in the middle of
    // a later check after the pause.
    void built() {
        ASSERT_TRUE(spinUntil([&] { return !ed().commitPending() && !ed().previews().building(); }));
        settle(10);
        ASSERT_TRUE(spinUntil([&] { return !ed().commitPending() && !ed().previews().building(); }));
    }
    ui::CanvasLayer* layer() { return w_->findChild<ui::CanvasLayer*>(); }
    SilentPlayer& player() { return static_cast<SilentPlayer&>(ed().player()); }
    // Adds a text overlay at `t` and closes the text card it opens.
    const Overlay& addText(double t) {
        ed().setTime(t);
        ed().overlays().add(Overlay::Kind::text);
        if (auto* box = layer()->overlayBox())
            if (box->editor()) box->editor()->close();
        ed().flushPendingCommit();
        stepsFromHere(ed());
        built();
        return ed().project().overlays.back();
    }
    const Overlay& overlay() { return ed().project().overlays.back(); }

    // Mouse events through the window, so that they reach whatever lies at
    // the point (a box or the layer) and the grab follows the press.
    QPoint inWindow(QPointF inLayer) { return layer()->mapTo(w_, inLayer.toPoint()); }
    void press(QPointF at) { QTest::mousePress(w_->windowHandle(), Qt::LeftButton, {}, inWindow(at)); }
    void moveTo(QPointF at) { QTest::mouseMove(w_->windowHandle(), inWindow(at)); }
    void release(QPointF at) { QTest::mouseRelease(w_->windowHandle(), Qt::LeftButton, {}, inWindow(at)); }
    void click(QPointF at) { QTest::mouseClick(w_->windowHandle(), Qt::LeftButton, {}, inWindow(at)); }
    void doubleClick(QPointF at) { QTest::mouseDClick(w_->windowHandle(), Qt::LeftButton, {}, inWindow(at)); }
    // A drag from `from` through each of `through`, released at the last.
    void drag(QPointF from, std::vector<QPointF> through) {
        press(from);
        for (QPointF p : through) moveTo(p);
        release(through.back());
    }
    void wheel(int notches, bool ctrl, Qt::ScrollPhase phase = Qt::NoScrollPhase) {
        const QPointF at(layer()->width() / 2.0, layer()->height() / 2.0);
        QWheelEvent e(at, layer()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      ctrl ? Qt::ControlModifier : Qt::NoModifier, phase, false);
        QApplication::sendEvent(layer(), &e);
    }
    // A point of the layer at fractions of its size.
    QPointF at(double fx, double fy) { return {layer()->width() * fx, layer()->height() * fy}; }
    // Where the last text is drawn at the playhead, and a caption, in the layer.
    QPointF textCentre() {
        const Project& p = ed().project();
        const auto frame = Composer::overlayFrame(p.overlays.back(), p, ed().time());
        EXPECT_TRUE(frame);
        const double k = layer()->width() / p.size().width;
        return frame ? QPointF((frame->x + frame->width / 2) * k, (frame->y + frame->height / 2) * k) : QPointF();
    }
    QRectF captionRect(const Caption& c) {
        const Project& p = ed().project();
        const Composer::Rect f = Composer::captionFrame(c, p);
        const double k = layer()->width() / p.size().width;
        return {f.x * k, f.y * k, f.width * k, f.height * k};
    }

    ui::EditorWindow* w_ = nullptr;
};

TEST(CanvasGeometry, resizeFactorAndDragAngle) {
    struct Case {
        double width, dx, factor;
    };
    for (const Case& c : {Case{200, 100, 2}, Case{200, -50, 0.5}, Case{200, -150, 0.25}, Case{200, -400, 0.25},
                          Case{30, 20, 2}, Case{10, -10, 0.5}})
        EXPECT_DOUBLE_EQ(ui::resizeFactor(c.width, c.dx), c.factor) << c.width << " " << c.dx;
    const QPointF c(50, 50);
    EXPECT_DOUBLE_EQ(ui::dragAngle({50, 0}, c), 0);
    EXPECT_DOUBLE_EQ(ui::dragAngle({90, 50}, c), 90);
    EXPECT_DOUBLE_EQ(std::abs(ui::dragAngle({50, 80}, c)), 180);
    EXPECT_DOUBLE_EQ(ui::dragAngle({10, 50}, c), -90);
}

TEST_F(Canvas, theLayerCoversThePictureAndAClickPlaysAndPausesWithoutSelecting) {
    studio(project(false));
    auto* view = w_->findChild<ui::PlayerView*>();
    ASSERT_TRUE(layer());
    EXPECT_EQ(layer()->geometry(), view->videoRect().toRect());
    EXPECT_NEAR(double(layer()->width()) / layer()->height(), 1080.0 / 1920, 0.01);

    const Uuid id = addText(1).id;
    ed().setTime(5);  // the text is over: no box, the click lands on the layer
    ASSERT_FALSE(layer()->overlayBox());
    click(at(0.5, 0.5));
    EXPECT_EQ(player().rate(), 1);
    EXPECT_EQ(ed().selection(), id);
    click(at(0.5, 0.5));
    EXPECT_EQ(player().rate(), 0);

    // A three-point drag is a click: nothing moves.
    const Project before = ed().project();
    drag(at(0.3, 0.7), {at(0.3, 0.7) + QPointF(3, 0)});
    EXPECT_EQ(ed().project(), before);
    EXPECT_EQ(player().rate(), 1);

    ed().setProject(withClips({6}));
    ed().editProject([](Project& p) { p.format = Format::horizontal; });
    QApplication::processEvents();
    EXPECT_EQ(layer()->geometry(), view->videoRect().toRect());
    EXPECT_NEAR(double(layer()->width()) / layer()->height(), 1920.0 / 1080, 0.01);
}

TEST_F(Canvas, aDragOnATextSelectsAndMovesItAsOneStepThroughPausesWithTheGuidesWhileSnapped) {
    studio(project(false));
    const Uuid id = addText(1).id;
    ed().select(std::nullopt, std::nullopt);  // no box: the press lands on the layer
    ed().setTime(2);
    QApplication::processEvents();
    ASSERT_FALSE(layer()->overlayBox());
    const Project before = ed().project();

    // A drag over nothing moves nothing.
    drag(at(0.2, 0.1), {at(0.25, 0.15), at(0.3, 0.2)});
    EXPECT_EQ(ed().project(), before);
    EXPECT_FALSE(ed().selection());

    const QPointF from = textCentre(), to = from + QPointF(30, -40), centre = at(0.5, 0.5) + QPointF(2, 1);
    EXPECT_EQ(layer()->targetAt(from).overlay, id);
    press(from);
    moveTo(from + QPointF(5, 0));
    EXPECT_EQ(ed().selection(), id);  // what the pointer took is what the inspector shows
    clock->advance(400);  // the hand rests
    moveTo(to);
    const QPoint p = inWindow(to) - layer()->mapTo(w_, QPoint(0, 0));
    EXPECT_NEAR(*overlay().x, double(p.x()) / layer()->width(), 1e-9);
    EXPECT_NEAR(overlay().y, 1 - double(p.y()) / layer()->height(), 1e-9);
    EXPECT_EQ(ed().overlays().guides(), Guides{});
    clock->advance(400);

    moveTo(centre);
    EXPECT_EQ(ed().overlays().guides(), (Guides{true, true}));
    EXPECT_EQ(*overlay().x, 0.5);
    EXPECT_EQ(overlay().y, 0.5);
    // The yellow lines cross the picture.
    const QImage shot = layer()->grab().toImage();
    const QColor line = shot.pixelColor(layer()->width() / 2, 5);
    EXPECT_GT(line.red(), 200);
    EXPECT_GT(line.green(), 180);
    EXPECT_LT(line.blue(), 80);
    snapshot(layer(), "canvas-guides");
    clock->advance(400);
    release(centre);
    EXPECT_EQ(ed().overlays().guides(), Guides{});
    EXPECT_LT(layer()->grab().toImage().pixelColor(layer()->width() / 2, 5).green(), 100);
    EXPECT_EQ(player().rate(), 0);  // a drag is no click

    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(ed()), 1);
    ed().undo();
    EXPECT_EQ(ed().project(), before);
}

TEST_F(Canvas, withATextSelectedADragOnTheCaptionMovesTheCaption) {
    studio(project(true));
    const Overlay text = addText(1);
    ed().select(text.id, std::nullopt);
    ed().setTime(4.5);  // "Tudo bem?" shows; the text is over
    QApplication::processEvents();
    ASSERT_FALSE(layer()->overlayBox());
    ASSERT_FALSE(layer()->captionBox());
    const Caption shown = *ed().targetCaption();
    const QRectF r = captionRect(shown);
    EXPECT_EQ(layer()->targetAt(r.center()).caption, shown.words.first);

    drag(r.center(), {r.center() + QPointF(0, -6), at(0.5, 0.3)});
    EXPECT_FALSE(ed().selection());
    EXPECT_EQ(ed().selectedCaption(), shown.words.first);
    ASSERT_TRUE(ed().project().captionStyle);
    EXPECT_NEAR(ed().project().captionStyle->y, 0.7, 0.01);
    EXPECT_EQ(overlay().y, text.y);
    EXPECT_EQ(overlay().x, text.x);
    ASSERT_TRUE(layer()->captionBox());  // the box shows the caption the hand took
    snapshot(layer(), "canvas-caption-taken");
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(ed()), 1);
}

TEST_F(Canvas, aDragCancelledWithEscOrOverrunByAnUndoChangesNothing) {
    studio(project(false));
    addText(1);
    ed().setTime(2);
    QApplication::processEvents();
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    const Project before = ed().project();

    // Let go outside the window: the drag ends there, as one step.
    const QPointF body = box->box().center();
    press(body);
    moveTo(body + QPointF(10, 10));
    clock->advance(400);
    QTest::mouseRelease(w_->windowHandle(), Qt::LeftButton, {}, QPoint(-40, -40));
    EXPECT_FALSE(ed().gestureOpen());
    EXPECT_EQ(steps(ed()), 1);
    ed().undo();
    EXPECT_EQ(ed().project(), before);
    stepsFromHere(ed());
    box = layer()->overlayBox();
    ASSERT_TRUE(box);

    // Esc: the text comes back and the rest of the drag moves nothing.
    press(body);
    moveTo(body + QPointF(20, 30));
    clock->advance(400);
    EXPECT_NE(ed().project(), before);
    QTest::keyClick(w_->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(ed().project(), before);
    moveTo(body + QPointF(40, 60));
    release(body + QPointF(40, 60));
    EXPECT_EQ(ed().project(), before);
    clock->advance(400);
    EXPECT_EQ(steps(ed()), 0);

    // An undo that takes the text away mid-drag: nothing else moves, no step.
    box = layer()->overlayBox();
    ASSERT_TRUE(box);
    press(box->box().center());
    ed().undo();
    QApplication::processEvents();
    ASSERT_TRUE(ed().project().overlays.empty());
    const Project undone = ed().project();
    moveTo(body + QPointF(30, 30));
    moveTo(at(0.5, 0.3));
    release(at(0.5, 0.3));
    clock->advance(400);
    EXPECT_EQ(ed().project(), undone);
    EXPECT_EQ(steps(ed()), -1);
    EXPECT_EQ(ed().future().size(), 2u);  // the drag let go outside, and the text
}

TEST_F(Canvas, theBoxesShowOnlyWhilePausedAndUnderTheirConditions) {
    studio(project(true));
    ed().setAba(Aba::modelos);
    EXPECT_FALSE(layer()->captionBox());
    ed().setAba(Aba::legendas);
    ASSERT_TRUE(layer()->captionBox());
    EXPECT_EQ(layer()->captionBox()->caption().words, (std::pair{0, 2}));

    click(at(0.5, 0.05));  // plays
    EXPECT_FALSE(layer()->captionBox());
    click(at(0.5, 0.05));
    EXPECT_TRUE(layer()->captionBox());

    // A selected caption shows its box on any tab; a selected item hides it.
    ed().setAba(Aba::midia);
    ed().select(std::nullopt, 2);
    ed().setTime(4.5);
    QApplication::processEvents();
    ASSERT_TRUE(layer()->captionBox());
    EXPECT_EQ(layer()->captionBox()->caption().words, (std::pair{2, 4}));

    ed().setTime(10);
    addText(10);
    ed().setAba(Aba::legendas);
    EXPECT_FALSE(layer()->captionBox());
    EXPECT_TRUE(layer()->overlayBox());

    // From 0.05 s before the overlay to its end, cut by the video's end (12 s).
    struct Case {
        double t;
        bool shows;
    };
    for (const Case& c : {Case{9.95, true}, Case{9.94, false}, Case{11, true}, Case{12, true}, Case{12.01, false}}) {
        ed().setTime(c.t);
        QApplication::processEvents();
        EXPECT_EQ(layer()->overlayBox() != nullptr, c.shows) << c.t;
    }
    ed().setTime(11);
    ed().setAlso({Uuid::random()});
    QApplication::processEvents();
    EXPECT_FALSE(layer()->overlayBox());
    ed().setAlso({});
    player().play();
    ed().setTime(11.5);  // the rate is read on the next change
    QApplication::processEvents();
    EXPECT_FALSE(layer()->overlayBox());
}

TEST_F(Canvas, draggingTheOverlayBoxAndItsHandlesMovesResizesAndTurnsIt) {
    studio(project(false));
    addText(1);
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    const QRectF r = box->box();
    EXPECT_GE(r.width(), 24);
    EXPECT_GE(r.height(), 18);
    EXPECT_EQ(box->partAt(r.center()), Part::body);
    EXPECT_EQ(box->partAt(box->centreOf(Part::resize)), Part::resize);
    EXPECT_EQ(box->partAt(box->centreOf(Part::rotate)), Part::rotate);
    snapshot(layer(), "canvas-overlay-box-plain");

    // The resize handle: half the box's width to the right doubles the size,
    // however many moves the drag takes.
    const QPointF handle = box->centreOf(Part::resize);
    drag(handle, {handle + QPointF(r.width() / 8, 0), handle + QPointF(r.width() / 4, 0),
                  handle + QPointF(r.width() / 2, 0)});
    EXPECT_NEAR(*overlay().size, 96 * ((r.width() / 2 + std::round(r.width() / 2)) / (r.width() / 2)), 1e-6);
    EXPECT_NEAR(*overlay().size, 192, 3);
    EXPECT_EQ(layer()->overlayBox(), box);  // the same box all along
    clock->advance(Editor::commitDelayMs);

    // The rotate handle: exactly right of the centre is 90°, nearly straight up 0.
    const QPointF knob = box->centreOf(Part::rotate), c = box->box().center();
    drag(knob, {knob + QPointF(0, -3), c + QPointF(120, 0)});
    EXPECT_EQ(overlay().rotation, 90);
    EXPECT_NEAR(box->degrees(), 90, 1e-9);
    drag(box->centreOf(Part::rotate), {c + QPointF(120, 3), c + QPointF(4, -120)});
    EXPECT_FALSE(overlay().rotation);
    clock->advance(Editor::commitDelayMs);

    // The body: the overlay goes where the pointer is.
    const QPointF body = box->box().center();
    drag(body, {body + QPointF(1, 0), body + QPointF(40, 60)});
    EXPECT_NE(overlay().y, 0.5);
    const QPoint p = inWindow(body + QPointF(40, 60)) - layer()->mapTo(w_, QPoint(0, 0));
    EXPECT_NEAR(overlay().y, 1 - double(p.y()) / layer()->height(), 1e-9);
    EXPECT_EQ(player().rate(), 0);
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(ed()), 4);  // each drag is a step of its own, the turn back upright too
}

TEST_F(Canvas, aTurnedBoxTakesItsHandlesWhereTheyAreDrawn) {
    studio(project(false));
    addText(1);
    ed().overlays().setRotation(90);
    QApplication::processEvents();
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    const QRectF r = box->box();
    // Turned a quarter clockwise, the rotate handle stands right of the box.
    const QPointF knob = box->centreOf(Part::rotate);
    EXPECT_GT(knob.x(), r.center().x() + r.height() / 2);
    EXPECT_NEAR(knob.y(), r.center().y(), 1e-6);
    EXPECT_EQ(box->partAt(knob), Part::rotate);
    snapshot(layer(), "canvas-overlay-box-turned");
    // Dragging the resize handle along the box's own width (now downwards) grows it.
    const QPointF handle = box->centreOf(Part::resize);
    drag(handle, {handle + QPointF(0, 4), handle + QPointF(0, r.width() / 2)});
    EXPECT_GT(*overlay().size, 150);
}

TEST_F(Canvas, theTextCardCorrectsAnOverlayAsOneStepAndCancelRecordsNone) {
    studio(project(false));
    ed().setTime(1);
    ed().overlays().add(Overlay::Kind::text);
    // A new text opens its card at once, and only once.
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->editor());
    EXPECT_FALSE(ed().overlays().pendingEdit());
    EXPECT_EQ(box->editor()->field()->toPlainText(), "Seu texto");
    EXPECT_TRUE(box->editor()->isVisible());
    snapshot(box->editor(), "canvas-inline-text");
    // The field grows from one line to four, then scrolls.
    QPlainTextEdit* field = box->editor()->field();
    const int one = field->height();
    field->setPlainText("um\ndois\ntrês");
    const int three = field->height();
    field->setPlainText("1\n2\n3\n4");
    const int four = field->height();
    field->setPlainText("1\n2\n3\n4\n5\n6");
    EXPECT_GT(three, one);
    EXPECT_GT(four, three);
    EXPECT_EQ(field->height(), four);
    field->setPlainText("Seu texto");
    box->editor()->close();
    QApplication::processEvents();
    EXPECT_FALSE(box->editor());
    ed().flushPendingCommit();
    stepsFromHere(ed());

    ed().select(std::nullopt, std::nullopt);
    ed().setSelection(overlay().id);
    QApplication::processEvents();
    ASSERT_TRUE(layer()->overlayBox());
    EXPECT_FALSE(layer()->overlayBox()->editor());

    // OK with the text unchanged still records a step.
    box = layer()->overlayBox();
    doubleClick(box->box().center());
    ASSERT_TRUE(box->editor());
    auto button = [&](const QString& title) -> QAbstractButton* {
        for (auto* b : box->editor()->findChildren<QAbstractButton*>())
            if (b->text() == title) return b;
        return nullptr;
    };
    ASSERT_TRUE(button("OK"));
    button("OK")->click();
    QApplication::processEvents();
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_FALSE(box->editor());

    doubleClick(box->box().center());
    ASSERT_TRUE(box->editor());
    box->editor()->field()->setPlainText("Promoção hoje");
    button("Cancelar")->click();
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_EQ(overlay().text, "Seu texto");

    doubleClick(box->box().center());
    ASSERT_TRUE(box->editor());
    box->editor()->field()->setPlainText("Promoção hoje");
    QTest::keyClick(box->editor()->field(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(steps(ed()), 2);
    EXPECT_EQ(overlay().text, "Promoção hoje");
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(ed()), 2);  // the commit point adds nothing
    ed().undo();
    EXPECT_EQ(overlay().text, "Seu texto");
}

TEST_F(Canvas, aShapeOpensNoTextCardAndItsTipSaysNoDoubleClick) {
    studio(project(false));
    ed().setTime(1);
    ed().overlays().add(Overlay::Kind::shape);
    QApplication::processEvents();
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    doubleClick(box->box().center());
    EXPECT_FALSE(box->editor());
    EXPECT_EQ(box->tip(Part::body), "Arraste para mudar o lugar; a bolinha muda o tamanho");
    EXPECT_EQ(box->tip(Part::rotate), "Arraste em volta para girar (perto de reto ou de lado, gruda)");
    EXPECT_EQ(box->tip(Part::none), "");
}

TEST_F(Canvas, aTinyTextStillGetsABoxToHold) {
    studio(project(false));
    addText(1);
    const double normal = layer()->overlayBox()->box().width();
    ed().change([](Project& p) { p.overlays.back().text = "."; });
    QApplication::processEvents();
    ui::OverlayBox* box = layer()->overlayBox();
    ASSERT_TRUE(box);
    EXPECT_LT(box->box().width(), normal);
    EXPECT_GE(box->box().width(), 24);
    EXPECT_GE(box->box().height(), 18);
    EXPECT_EQ(box->tip(Part::body),
              "Arraste para mudar o lugar; duplo clique corrige o texto; a bolinha muda o tamanho");
    snapshot(layer(), "canvas-overlay-box-tiny");
}

TEST_F(Canvas, theCaptionBoxSelectsMovesResizesAndCorrectsItsCaption) {
    studio(project(true));
    ed().setAba(Aba::legendas);
    ui::CaptionBox* box = layer()->captionBox();
    ASSERT_TRUE(box);
    EXPECT_FALSE(ed().selectedCaption());
    EXPECT_TRUE(box->tip(Part::body).startsWith("Arraste para mudar o lugar de todas as legendas"));
    ed().captionEditing().setCaptionScope(CaptionScope::current);
    EXPECT_EQ(box->tip(Part::body), "Arraste para mudar o lugar só desta legenda. Duplo clique corrige o texto.");
    ed().captionEditing().setCaptionScope(CaptionScope::all);
    snapshot(layer(), "canvas-caption-box-plain");

    // Dragging a caption not yet selected selects it, then moves the captions.
    const QPointF c = box->box().center();
    drag(c, {c + QPointF(2, 0), at(0.5, 0.3)});
    EXPECT_EQ(ed().selectedCaption(), 0);
    ASSERT_TRUE(ed().project().captionStyle);
    EXPECT_NEAR(ed().project().captionStyle->y, 0.7, 0.01);
    EXPECT_EQ(ed().overlays().guides(), Guides{});
    box = layer()->captionBox();
    ASSERT_TRUE(box);

    // The handle: a quarter of the box's width to the right is × 1.5.
    const double size = ed().captionEditing().editedLook().style.size;
    const QPointF handle = box->centreOf(Part::resize);
    const double half = std::max(box->box().width() / 2, 20.0);
    drag(handle, {handle + QPointF(1, 0), handle + QPointF(half / 2, 0)});
    EXPECT_NEAR(ed().captionEditing().editedLook().style.size, std::clamp(size * (half + std::round(half / 2)) / half, 30.0, 220.0), 1e-6);
    ed().flushPendingCommit();
    stepsFromHere(ed());

    // A double click opens the card; OK replaces the caption's words in one step.
    box = layer()->captionBox();
    doubleClick(box->box().center());
    ASSERT_TRUE(box->editor());
    EXPECT_EQ(box->editor()->field()->toPlainText(), "Oi gente.");
    box->editor()->field()->setPlainText("Olá pessoal.");
    box->editor()->accept();
    QApplication::processEvents();
    EXPECT_EQ(steps(ed()), 1);
    EXPECT_EQ(ed().project().words[0].text, "Olá");
    EXPECT_EQ(ed().project().words[1].text, "pessoal.");
}

TEST_F(Canvas, ctrlWheelPinchesFromTheSizeThePinchBeganWith) {
    studio(project(false));
    const Project before = ed().project();
    wheel(1, true);  // nothing selected, no words: nothing to resize
    EXPECT_EQ(ed().project(), before);
    EXPECT_FALSE(layer()->pinchBase());
    wheel(0, false, Qt::ScrollEnd);

    addText(1);
    wheel(1, true);
    EXPECT_NEAR(*overlay().size, 96 * 1.1, 1e-9);
    wheel(1, true);
    EXPECT_EQ(layer()->pinchBase(), 96);
    EXPECT_NEAR(*overlay().size, 96 * 1.21, 1e-9);
    wheel(-1, true);
    EXPECT_NEAR(*overlay().size, 96 * 1.1, 1e-9);
    wheel(0, true, Qt::ScrollEnd);
    EXPECT_FALSE(layer()->pinchBase());
    // The next pinch starts from the size then current.
    wheel(1, true);
    EXPECT_NEAR(layer()->pinchBase().value_or(0), 96 * 1.1, 1e-9);
    EXPECT_NEAR(*overlay().size, 96 * 1.1 * 1.1, 1e-9);
    wheel(1, false);  // a plain wheel turn ends it too
    EXPECT_FALSE(layer()->pinchBase());

    // With nothing selected on a project with words, the captions scale.
    ed().setProject(project(true));
    ed().select(std::nullopt, std::nullopt);
    wheel(2, true);
    EXPECT_NEAR(ed().captionEditing().editedLook().style.size, 80 * 1.21, 1e-9);
    layer()->endPinch();
}

// Snapshots over a real frame: the caption box and a turned overlay box.
class CanvasMedia : public Canvas {
protected:
    fs::path video() {
        fs::path out = folder_ / "aula.mp4";
        run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=360x640:rate=30:duration=2", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=2", "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out.string()});
        return out;
    }
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }
};

TEST_F(CanvasMedia, snapshotsOfTheBoxesOverAFrame) {
    EditorServices s = services();
    s.player = std::make_shared<ui::PreviewPlayer>(ui::PreviewPlayer::Options{.workers = 2, .scale = 0.5, .sound = false});
    s.media = std::make_shared<StandardMedia>();
    s.build = [](const Project& p) { return Composer::build(p); };
    Project p = withClips({2}, video().string());
    p.words = {Word{"Oi", 0.0, 0.4}, Word{"gente,", 0.5, 0.9}, Word{"tudo", 1.0, 1.4}, Word{"bem?", 1.5, 1.9}};
    studio(p, s);
    auto& preview = static_cast<ui::PreviewPlayer&>(ed().player());
    auto* view = w_->findChild<ui::PlayerView*>();
    ed().setAba(Aba::legendas);
    ASSERT_TRUE(waitFor([&] { return ed().previews().preview() != nullptr; }));
    ed().timeline().seekClamped(0.6);
    ed().setTime(0.6);
    int frames = 0;
    QObject scope;  // the connections to the locals end with them
    QObject::connect(&preview, &ui::PreviewPlayer::frameChanged, &scope, [&] { ++frames; });
    ASSERT_TRUE(waitFor([&] { return !preview.frame().isNull() && preview.frameExact() && preview.frameTime() == 0.6; }));
    ASSERT_TRUE(layer()->captionBox());
    snapshot(view, "canvas-caption-box");

    ed().overlays().add(Overlay::Kind::text);
    ASSERT_TRUE(layer()->overlayBox());
    ASSERT_TRUE(layer()->overlayBox()->editor());
    snapshot(w_, "canvas-overlay-text-card");
    layer()->overlayBox()->editor()->close();
    // The preview before the turn, taken before it: a worker that wins the
    // race to the main thread ends the build inside the flush, and a preview
    // taken after it would already be the new one. Frames count from the
    // last preview set.
    const auto before = ed().previews().preview();
    QObject::connect(&ed().previews(), &Previews::previewChanged, &scope, [&] { frames = 0; });
    ed().overlays().setRotation(-20);
    ed().flushPendingCommit();
    ASSERT_TRUE(waitFor([&] { return !ed().previews().building() && ed().previews().preview() != before; }));
    ASSERT_TRUE(waitFor([&] { return frames > 0; }));  // a frame of the new build
    snapshot(view, "canvas-overlay-box");
}

}  // namespace
}  // namespace tovik::testing
