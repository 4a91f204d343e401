// The studio under a real hand: the wheel scrolls panels and never edits a
// control it passes over, a slider held through pauses is one undo step (Esc
// cancels it), and a new text whose first typing is cancelled goes away.
#include "editor/overlays.h"
#include "ui_fixture.h"

#include "ui/kit/inline_text.h"
#include "ui/kit/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <functional>
#include <vector>

namespace tovik::testing {
namespace {

// Drives the editor window with synthetic wheel, mouse and key events, then compares the project
// and the undo history with copies taken before. A test calls studio() first, because it sets w_,
// which ed() and guarded() dereference without a check. studio() loads a fixed project, commits it
// and takes the baseline, so steps() counts what the test itself does. Time passes when a test
// advances the fixture's clock, which is how pauses between moves are played.
class Hand : public WindowTest {
protected:
    // Two clips of 6 s, three captions ("Oi gente." at 0–1 s, "Tudo bem?" at
    // 4–5 s, "Vamos lá agora." from 5 s) and a text at 1–4 s.
    ui::EditorWindow* studio() {
        w_ = window(services());
        w_->resize(1280, 720);
        Project p = withClips({6, 6});
        p.words = {Word{"Oi", 0.0, 0.4},   Word{"gente.", 0.5, 1.0}, Word{"Tudo", 4.0, 4.5}, Word{"bem?", 4.5, 5.0},
                   Word{"Vamos", 5.0, 5.6}, Word{"lá", 5.7, 6.0},    Word{"agora.", 6.1, 6.6}};
        ed().setProject(std::move(p));
        ed().flushPendingCommit();
        // The new text starts at the playhead, so this is what puts it at 1 s.
        ed().setTime(1);
        ed().overlays().add(Overlay::Kind::text);
        // Adding a text opens its typing card. The card goes but the text stays, and the wheel
        // test later reads it as overlays.back().
        closeCards();
        ed().select(std::nullopt, std::nullopt);
        // Edits still pending here would be committed after the baseline below and count as steps
        // of the test.
        ed().flushPendingCommit();
        stepsFromHere(ed());
        settle(10);
        return w_;
    }
    Editor& ed() { return w_->editor(); }
    void closeCards() {
        for (auto* card : QApplication::topLevelWidgets())
            if (auto* text = qobject_cast<ui::InlineText*>(card)) text->close();
        QApplication::processEvents();
    }
    // Turns the wheel down by `count` notches over the centre of the control. One notch is an
    // angle delta of -120 (eighths of a degree, so 15 degrees), and the pixel delta stays empty.
    static void notches(QWidget* control, int count) {
        for (int i = 0; i < count; ++i) {
            const QPointF at = QRectF(control->rect()).center();
            QWheelEvent e(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            // A wheel event that the control ignores is passed on to its parents by Qt, as with
            // real input.
            QApplication::sendEvent(control, &e);
        }
        QApplication::processEvents();
    }
    // The shown drop-downs, spin boxes and sliders of the window that sit in
    // a scrolling panel.
    std::vector<QWidget*> guarded() {
        std::vector<QWidget*> found;
        for (QWidget* w : w_->findChildren<QWidget*>()) {
            // A QScrollBar is a QAbstractSlider too, so it has to be ruled out: it is the part
            // that moves, not one to protect.
            const bool kind = qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                              (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
            // isVisible() is false under a hidden parent, so controls of panels that are not open
            // stay out.
            if (kind && w->isVisible() && ui::wheelPassesOver(w)) found.push_back(w);
        }
        return found;
    }
    static QAbstractScrollArea* areaOf(QWidget* w) {
        // The search starts at the parent, so a control that is itself a scroll area gives the
        // area around it. The nearest area wins; null means there is none.
        for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
        return nullptr;
    }

    ui::EditorWindow* w_ = nullptr;
};

TEST_F(Hand, wheelNotchesOverEveryScrollingPanelScrollItAndEditNothing) {
    studio();
    const Project before = ed().project();
    struct Panel {
        const char* name;
        std::function<void()> open;
    };
    const Uuid text = before.overlays.back().id;
    // The first eight open by tab. The last two open by selection: nothing selected for "video",
    // the text of studio() for "item".
    std::vector<Panel> panels{
        {"legendas", [&] { ed().setAba(Aba::legendas); }},
        {"ia", [&] { ed().setAba(Aba::ia); }},
        {"texto", [&] { ed().setAba(Aba::texto); }},
        {"audio", [&] { ed().setAba(Aba::audio); }},
        {"efeitos", [&] { ed().setAba(Aba::efeitos); }},
        {"filtros", [&] { ed().setAba(Aba::filtros); }},
        {"elementos", [&] { ed().setAba(Aba::elementos); }},
        {"transicoes", [&] { ed().setAba(Aba::transicoes); }},
        {"video", [&] { ed().select(std::nullopt, std::nullopt); }},
        {"item", [&] { ed().select(text, std::nullopt); }},
    };
    int moved = 0, scrollable = 0;
    for (const Panel& panel : panels) {
        panel.open();
        settle(10);
        const std::vector<QWidget*> controls = guarded();
        for (QWidget* control : controls) {
            QAbstractScrollArea* area = areaOf(control);
            ASSERT_TRUE(area);
            QScrollBar* bar = area->verticalScrollBar();
            // The control before this one left the panel scrolled. From the top again, any rise in
            // value comes from this control's own notches.
            bar->setValue(bar->minimum());
            const int top = bar->value();
            notches(control, 10);
            EXPECT_EQ(ed().project(), before) << panel.name << " " << control->objectName().toStdString();
            EXPECT_FALSE(control->hasFocus()) << panel.name;
            // A panel that fits its view has an empty range and cannot move, so there just the
            // edit and focus checks apply.
            if (bar->maximum() > bar->minimum()) {
                ++scrollable;
                if (bar->value() > top) ++moved;
                else ADD_FAILURE() << panel.name << ": " << control->objectName().toStdString() << " kept the wheel";
            }
        }
        snapshot(w_, std::string("hand-wheel-") + panel.name);
    }
    // Without this the next check could pass as 0 == 0, with no control found or no panel long
    // enough to scroll.
    EXPECT_GT(scrollable, 20);
    EXPECT_EQ(moved, scrollable);
    // An edit waiting for its pause is not in the history yet; the flush makes it count.
    ed().flushPendingCommit();
    EXPECT_EQ(steps(ed()), 0);
}

TEST_F(Hand, aControlInAScrollingPanelNeverTakesTheWheelFocusedOrNot) {
    studio();
    ed().setAba(Aba::legendas);
    settle(10);
    auto* slider = part<QSlider>(w_, "tamanho");
    ASSERT_TRUE(slider);
    QScrollBar* bar = areaOf(slider)->verticalScrollBar();
    // Starting half way leaves room below for both rounds of three notches.
    bar->setValue(bar->maximum() / 2);
    const int value = slider->value(), middle = bar->value();

    // Focused by a click, as a hand that just set it leaves it.
    QApplication::setActiveWindow(w_);
    // hasFocus() is true only in the active window, hence the call above.
    slider->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(slider->hasFocus());
    notches(slider, 3);
    EXPECT_EQ(slider->value(), value);
    EXPECT_GT(bar->value(), middle);
    const int lower = bar->value();

    // Disabling a widget also takes its focus away, so this round covers the unfocused case too.
    slider->setEnabled(false);
    notches(slider, 3);
    EXPECT_EQ(slider->value(), value);
    EXPECT_GT(bar->value(), lower);
}

// A press on the handle of `slider` and moves of `dx` points, one per call.
class Held {
public:
    // Fills a style option with the slider's range and value, asks the style where the handle lies
    // and presses its centre. A press beside the handle would not grab it. The option is set for a
    // horizontal slider.
    explicit Held(QSlider* slider) : slider_(slider) {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.minimum = slider->minimum(), option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        option.orientation = Qt::Horizontal;
        at_ = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
        QTest::mousePress(slider, Qt::LeftButton, {}, at_);
    }
    // `dx` adds to the last position: four calls of move(20) end 80 points right of the press.
    void move(int dx) {
        at_.rx() += dx;
        // A move has no button of its own; the held left one goes in the second button argument.
        QMouseEvent drag(QEvent::MouseMove, at_, slider_->mapToGlobal(at_), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider_, &drag);
        QApplication::processEvents();
    }
    // There is no destructor that lets go, so a test has to call this to end the press.
    void release() {
        QTest::mouseRelease(slider_, Qt::LeftButton, {}, at_);
        QApplication::processEvents();
    }

private:
    QSlider* slider_;
    QPoint at_;
};

TEST_F(Hand, aSliderHeldThroughPausesIsOneStepAndEscCancelsIt) {
    studio();
    ed().setAba(Aba::legendas);
    settle(10);
    auto* slider = part<QSlider>(w_, "tamanho");
    ASSERT_TRUE(slider);
    w_->findChild<QScrollArea*>("painelLegendas")->ensureWidgetVisible(slider);
    QApplication::processEvents();
    const double size = ed().project().style().size;

    Held slow(slider);
    // If a pause alone ended a step, these four moves would leave four steps in the history.
    for (int move = 0; move < 4; ++move) {
        slow.move(20);
        clock->advance(400);  // the hand rests longer than the editor's pause
    }
    slow.release();
    EXPECT_FALSE(ed().gestureOpen());
    EXPECT_GT(ed().project().style().size, size);
    // The release closes the gesture, and the commit delay is let pass before steps are counted.
    clock->advance(Editor::commitDelayMs);
    EXPECT_EQ(steps(ed()), 1);
    ed().undo();
    EXPECT_EQ(ed().project().style().size, size);
    // A fresh baseline, so the first half's step and its undo stay out of the count.
    stepsFromHere(ed());

    // Esc in the middle: the size comes back, later moves write nothing.
    const Project before = ed().project();
    const int handle = slider->value();
    Held cancelled(slider);
    cancelled.move(30);
    clock->advance(400);
    EXPECT_NE(ed().project(), before);
    // Sent to the window handle, so Qt routes it like a real key press instead of handing it to
    // the slider.
    QTest::keyClick(w_->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(ed().project(), before);
    cancelled.move(30);
    cancelled.release();
    // Gives a late commit the time to show itself before the checks.
    clock->advance(400);
    EXPECT_EQ(ed().project(), before);
    EXPECT_EQ(steps(ed()), 0);
    EXPECT_EQ(slider->value(), handle);
}

TEST_F(Hand, cancellingTheFirstTypingOfANewTextTakesItAwayAsIfNothingHappened) {
    studio();
    const Project before = ed().project();
    const size_t history = ed().history().size();
    ed().setTime(2);
    QTest::keyClick(w_->windowHandle(), Qt::Key_T);
    settle(10);
    ASSERT_EQ(ed().project().overlays.size(), before.overlays.size() + 1);
    ui::InlineText* card = nullptr;
    // The card may appear some turns of the loop after the key. Hidden cards, such as those
    // studio() closed, do not count.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* text = qobject_cast<ui::InlineText*>(top); text && text->isVisible()) card = text;
        return card != nullptr;
    }));
    snapshot(card, "hand-new-text-card");
    QAbstractButton* cancel = nullptr;
    for (auto* button : card->findChildren<QAbstractButton*>())
        if (button->text() == "Cancelar") cancel = button;
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    settle(10);
    EXPECT_EQ(ed().project(), before);
    EXPECT_EQ(ed().history().size(), history);
    EXPECT_FALSE(ed().selection());
    // The history is read again after the pause, in case the removal left a commit waiting.
    clock->advance(400);
    EXPECT_EQ(ed().history().size(), history);

    // A text typed and kept, or one opened again, stays when cancelled.
    ed().overlays().add(Overlay::Kind::text);
    settle(10);
    const Uuid kept = ed().project().overlays.back().id;
    for (auto* top : QApplication::topLevelWidgets())
        if (auto* text = qobject_cast<ui::InlineText*>(top); text && text->isVisible()) text->accept();
    settle(10);
    // accept() ended the first typing, so this opens the card on a text that is already kept.
    ed().overlays().editText(kept);
    settle(10);
    for (auto* top : QApplication::topLevelWidgets())
        if (auto* text = qobject_cast<ui::InlineText*>(top); text && text->isVisible()) text->cancel();
    settle(10);
    EXPECT_EQ(ed().project().overlays.back().id, kept);
}

}  // namespace
}  // namespace tovik::testing
