/*
 * Sends key presses through KeyboardMap::handle and checks what they do to the player, the
 * timeline marks, the selection and the project. The answer matters as much as the effect: true
 * swallows the press, false lets it go on to whoever else listens. The fixture opens a 20 s
 * project with cuts at 5 and 12 s, and lastSeek reads the seeks recorded since a starting count,
 * so a key that seeks nowhere can be told from one that seeks to 0.
 */
#include "editor/keyboard_map.h"
#include "editor/timeline.h"
#include "editor_fixture.h"

namespace tovik::testing {
namespace {

KeyPress press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { return {key, modifiers, false}; }

class Keys : public EditorTest {
protected:
    // Clips starting at 0, 5 and 12 s; 20 s in all; the player has an item.
    Editor& editing() {
        // Each call opens one more editor, so a loop over cases starts fresh every time and a test
        // can hold two windows at once.
        Editor& e = opened(withClips({5, 7, 8}));
        e.player().replaceItem(std::make_shared<Composer::Built>());
        return e;
    }
    bool key(Editor& e, int k, Qt::KeyboardModifiers m = Qt::NoModifier) { return KeyboardMap::handle(e, press(k, m)); }
    // The last seek asked for since `editing` (the preview rebuild of the load seeks too).
    std::optional<double> lastSeek(Editor& e) {
        std::vector<double> since = seeks(e);
        return since.empty() ? std::nullopt : std::optional(since.back());
    }
};

TEST_F(Keys, lShuttlesForwardUpToFourAndJBackwards) {
    Editor& e = editing();
    std::vector<double> rates;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(key(e, Qt::Key_L));
        rates.push_back(e.player().rate());
    }
    // From a paused player the first press plays at 1, each further one doubles the rate, and 4 is
    // the ceiling.
    EXPECT_EQ(rates, (std::vector<double>{1, 2, 4, 4}));

    playerOf(e).reversible = true;
    // The player still runs at 4 here. J does not slow it down step by step: the change of
    // direction goes straight to -1.
    rates.clear();
    for (int i = 0; i < 4; ++i) {
        key(e, Qt::Key_J);
        rates.push_back(e.player().rate());
    }
    EXPECT_EQ(rates, (std::vector<double>{-1, -2, -4, -4}));
    key(e, Qt::Key_L);  // from backwards, forwards starts over
    EXPECT_EQ(e.player().rate(), 1);
    key(e, Qt::Key_K);
    EXPECT_EQ(e.player().rate(), 0);
    key(e, Qt::Key_Space);
    EXPECT_EQ(e.player().rate(), 1);
    // Shift is let through with Space and pauses like the bare key, unlike Ctrl in the typing test
    // below.
    key(e, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(e.player().rate(), 0);
}

TEST_F(Keys, jOnAnItemThatCannotPlayBackwardsJumpsTwoSecondsAndKeepsPlaying) {
    Editor& e = editing();
    e.player().play();
    // reversible is not set in this test, so J seeks instead of changing the rate: 7 - 2 = 5. From
    // 1 s the jump would land at -1 and is held at 0.
    e.setTime(7);
    EXPECT_TRUE(key(e, Qt::Key_J));
    EXPECT_EQ(lastSeek(e), 5);
    EXPECT_EQ(e.player().rate(), 1);
    e.setTime(1);
    key(e, Qt::Key_J);
    EXPECT_EQ(lastSeek(e), 0);
}

TEST_F(Keys, arrowsStepAndJumpBetweenCutsWithinTheProject) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        double time;
        std::optional<double> seek;
    };
    // Stops are 0, 5, 12 and 20. A stop within 0.05 s counts as reached: Down at 4.97 passes over
    // 5 to 12, and at 19.97 nothing is left ahead. Left and Right move one frame of 1/30 s, or 1 s
    // with Shift; at either end they still seek, to the limit itself.
    const Case cases[] = {
        {Qt::Key_Down, Qt::NoModifier, 4.97, 12},  // 5 is within 0.05
        {Qt::Key_Down, Qt::NoModifier, 12.5, 20},
        {Qt::Key_Down, Qt::NoModifier, 19.97, std::nullopt},
        {Qt::Key_Up, Qt::NoModifier, 5.03, 0},
        {Qt::Key_Up, Qt::NoModifier, 0.03, std::nullopt},
        {Qt::Key_Right, Qt::ShiftModifier, 3, 4},
        {Qt::Key_Right, Qt::NoModifier, 3, 3 + 1.0 / 30},
        {Qt::Key_Left, Qt::NoModifier, 0, 0},
        {Qt::Key_Right, Qt::ShiftModifier, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " at " << c.time);
        Editor& e = editing();
        e.player().seek(c.time);
        openedSeeks_ = playerOf(e).seeks().size();  // seeks from the key on
        // Started on purpose, so that the rate of 0 below shows the key paused the player.
        e.player().play();
        EXPECT_TRUE(key(e, c.key, c.modifiers));  // swallowed even when nothing is sought
        EXPECT_EQ(e.player().rate(), 0);
        // A missing seek becomes -1, which no case expects, so the check fails instead of reading
        // an empty optional.
        if (c.seek)
            EXPECT_NEAR(lastSeek(e).value_or(-1), *c.seek, 1e-9);
        else
            EXPECT_FALSE(lastSeek(e));
        // The playhead is where the player is: the one the key moved, or where it was.
        EXPECT_EQ(e.time(), c.seek.value_or(c.time));
    }
}

TEST_F(Keys, marksStoreThePlayheadInEitherOrder) {
    Editor& e = editing();
    // The out mark is set first, at 8, and must survive the in mark set later at 3.
    e.setTime(8);
    key(e, Qt::Key_O);
    e.setTime(3);
    key(e, Qt::Key_I);
    EXPECT_EQ(e.timeline().markIn(), 3);
    EXPECT_EQ(e.timeline().markOut(), 8);
}

TEST_F(Keys, qAndWTrimTheClipUnderThePlayheadAsOneStep) {
    Editor& e = editing();
    const auto before = e.history().size();
    // The playhead is in the clip from 5 to 12. Q drops what lies before it in that clip, 5 to 8,
    // so 20 becomes 17. W at 2 drops the rest of the first clip, 2 to 5, so 17 becomes 14.
    e.setTime(8);
    key(e, Qt::Key_Q);
    EXPECT_NEAR(e.project().duration(), 17, 1e-9);
    e.setTime(2);
    key(e, Qt::Key_W);
    EXPECT_NEAR(e.project().duration(), 14, 1e-9);
    EXPECT_EQ(e.history().size(), before + 2);
}

TEST_F(Keys, tMarkersAndDeleteReachTheirCommands) {
    Editor& e = editing();
    e.setTime(8);
    EXPECT_TRUE(key(e, Qt::Key_M));
    EXPECT_EQ(e.project().markers.value_or(std::vector<Marker>{}).size(), 1u);
    e.setTime(2);
    EXPECT_TRUE(key(e, Qt::Key_Period));
    EXPECT_NEAR(lastSeek(e).value_or(-1), 8, 1e-9);

    EXPECT_TRUE(key(e, Qt::Key_T));
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].kind, Overlay::Kind::text);
    // Delete works on the selection, so the new text is selected by its id first.
    e.select(e.project().overlays[0].id, std::nullopt);
    EXPECT_TRUE(key(e, Qt::Key_Delete));
    EXPECT_TRUE(e.project().overlays.empty());
}

TEST_F(Keys, pressesGoThroughWhileBusyWhileTypingAndWithOtherModifiers) {
    Editor& e = editing();
    const Project before = e.project();
    e.setTime(8);
    // The third field says that a text is being typed: T, Q and Space then belong to the text
    // field. Further down, Space, Right and Q are refused for the modifier held with them.
    const KeyPress typed[] = {{Qt::Key_T, Qt::NoModifier, true},
                              {Qt::Key_Q, Qt::NoModifier, true},
                              {Qt::Key_Space, Qt::NoModifier, true},
                              {Qt::Key_Space, Qt::ControlModifier, false},
                              {Qt::Key_Right, Qt::AltModifier, false},
                              {Qt::Key_Q, Qt::MetaModifier, false},
                              {Qt::Key_X, Qt::ControlModifier, false},
                              {Qt::Key_Z, Qt::NoModifier, false}};
    for (const KeyPress& p : typed) EXPECT_FALSE(KeyboardMap::handle(e, p)) << p.key;
    e.setBusy("Exportando…");
    EXPECT_FALSE(key(e, Qt::Key_Q));
    EXPECT_FALSE(key(e, Qt::Key_L));
    // Compared once at the end, so that neither the refused presses above nor the busy ones may
    // have left a trace.
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(e.player().rate(), 0);
    EXPECT_FALSE(lastSeek(e));
    e.setBusy(std::nullopt);
}

TEST_F(Keys, escapeCancelsTheDragThenLeavesTheBigPreviewThenTheSelection) {
    Editor& e = editing();
    // With no drag, big preview or selection there is nothing to leave, and the press is not
    // swallowed.
    EXPECT_FALSE(key(e, Qt::Key_Escape));
    e.timeline().setBigPreview(true);
    EXPECT_TRUE(key(e, Qt::Key_Escape));
    EXPECT_FALSE(e.timeline().bigPreview());

    // During a drag it cancels the drag first, and only that.
    e.timeline().setBigPreview(true);
    const Project before = e.project();
    const size_t steps = e.history().size();
    e.beginGesture();
    e.editProject([](Project& p) { p.name = "arrastando"; });
    EXPECT_TRUE(key(e, Qt::Key_Escape));
    EXPECT_FALSE(e.gestureOpen());
    EXPECT_EQ(e.project(), before);
    EXPECT_TRUE(e.timeline().bigPreview());
    // Forces out any commit still waiting; a step left over from the cancelled drag would show in
    // the count below.
    e.flushPendingCommit();
    EXPECT_EQ(e.history().size(), steps);

    // Then it takes the selection away, the enlarged preview first.
    e.select(e.project().clips.front().id, std::nullopt);
    EXPECT_TRUE(key(e, Qt::Key_Escape));
    EXPECT_FALSE(e.timeline().bigPreview());
    ASSERT_TRUE(e.selection());
    EXPECT_TRUE(key(e, Qt::Key_Escape));
    EXPECT_FALSE(e.selection());
    e.select(std::nullopt, 0);
    EXPECT_TRUE(key(e, Qt::Key_Escape));
    EXPECT_FALSE(e.selectedCaption());
    EXPECT_FALSE(key(e, Qt::Key_Escape)) << "nothing left: the press goes on";
    EXPECT_EQ(e.project(), before);
}

TEST_F(Keys, ctrlCWithNoOverlaySelectedGoesOnToTheMenus) {
    Editor& e = editing();
    EXPECT_FALSE(key(e, Qt::Key_C, Qt::ControlModifier));
    EXPECT_FALSE(key(e, Qt::Key_D, Qt::ControlModifier));
}

TEST_F(Keys, aBoundHandlerActsOnlyOnItsOwnWindowsEditor) {
    Editor& mine = editing();
    Editor& other = editing();
    // The handler gets a weak pointer and so does not keep the editor alive. That is what lets the
    // window close below while the handler still exists.
    auto handler = KeyboardMap::bind(mine.weak_from_this());
    EXPECT_TRUE(handler(press(Qt::Key_L)));
    EXPECT_EQ(mine.player().rate(), 1);
    EXPECT_EQ(other.player().rate(), 0);

    // The first editor made is the first in the list, so this one is `mine`. The reference dangles
    // from here on; use just the handler and `other`.
    editors_.erase(editors_.begin());  // the window closes and its editor goes
    EXPECT_FALSE(handler(press(Qt::Key_L)));
    EXPECT_EQ(other.player().rate(), 0);
}

TEST_F(Keys, everyTableKeyIsDistinct) {
    const auto& table = KeyboardMap::table();
    // Compares each pair once. The same key may appear twice as long as the modifiers differ.
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t j = i + 1; j < table.size(); ++j)
            EXPECT_FALSE(table[i].key == table[j].key && table[i].modifiers == table[j].modifiers)
                << table[i].action << " and " << table[j].action;
}

}  // namespace
}  // namespace tovik::testing
