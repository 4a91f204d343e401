// The text tab's commands: a built-in look on the selected text or on a new
// one (two steps), and the offered emojis exactly as written.
#include "editor_fixture.h"
#include "document/text_presets.h"
#include "editor/overlays.h"

namespace tovik::testing {
namespace {

// The expected overlays are built with the same preset table the command uses, so the tests check
// which look is applied and to what, not the values inside a look.
class TextLooks : public EditorTest {
protected:
    static Overlay placed(Overlay::Kind kind, double source) {
        Overlay o;
        o.kind = kind;
        o.text = "Oi";
        o.sourceStart = source, o.duration = 1.5, o.y = 0.3, o.x = 0.4;
        return o;
    }
    // Takes the overlay by value, so the caller's copy stays as it was and can still serve for
    // comparison.
    static Overlay inLook(Overlay o, int position) {
        TextPreset::all()[size_t(position)].apply(o);
        return o;
    }
};

TEST_F(TextLooks, aLookWithNoTextSelectedAddsATextThenStylesItAsTwoSteps) {
    Editor& e = opened(withClips({6}));
    e.setTime(2);
    e.overlays().applyTextLook(1);
    ASSERT_EQ(e.project().overlays.size(), 1u);
    const Overlay added = e.project().overlays[0];
    EXPECT_EQ(added.text, "Seu texto");
    EXPECT_EQ(e.selection(), added.id);
    // Adding and styling are separate steps, so one undo can take away the look and keep the text.
    EXPECT_EQ(steps(e), 2);

    e.undo();  // the look goes, the text stays in the default look
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_FALSE(e.project().overlays[0] == added);
    // Putting look 1 on the text that is left gives back the styled overlay exactly, so the undo
    // changed nothing but the look.
    EXPECT_TRUE(inLook(e.project().overlays[0], 1) == added);
    e.undo();
    EXPECT_TRUE(e.project().overlays.empty());
}

TEST_F(TextLooks, aSelectedTextIsRestyledInPlaceAndAnotherKindGetsANewText) {
    for (Overlay::Kind kind : {Overlay::Kind::text, Overlay::Kind::shape, Overlay::Kind::sound}) {
        Project p = withClips({6});
        p.overlays = {placed(kind, 1)};
        Editor& e = opened(p);
        // The playhead is at 3 and the existing overlay starts at 1, so the start time tells a new
        // text from a restyled one.
        e.setTime(3);
        e.setSelection(p.overlays[0].id);
        e.overlays().applyTextLook(5);
        if (kind == Overlay::Kind::text) {
            ASSERT_EQ(e.project().overlays.size(), 1u);
            EXPECT_TRUE(e.project().overlays[0] == inLook(p.overlays[0], 5));
            EXPECT_EQ(e.selection(), p.overlays[0].id);
            EXPECT_EQ(steps(e), 1);
        } else {
            ASSERT_EQ(e.project().overlays.size(), 2u) << int(kind);
            EXPECT_TRUE(e.project().overlays[0] == p.overlays[0]) << "the selected item is untouched";
            const Overlay& added = e.project().overlays[1];
            EXPECT_EQ(e.selection(), added.id);
            EXPECT_EQ(added.sourceStart, 3);
            // Applying the look again changes nothing, which shows the new text already wears it
            // in full.
            EXPECT_TRUE(inLook(added, 5) == added);
            EXPECT_EQ(steps(e), 2);
        }
    }
}

TEST_F(TextLooks, nothingChangesWhereNoClipPlaysOrForAPositionOutsideTheTable) {
    Project p = withClips({6});
    p.overlays = {placed(Overlay::Kind::shape, 1)};
    Editor& e = opened(p);
    e.setSelection(p.overlays[0].id);
    // The only clip ends at 6 s, so at 9 s there is no source moment to anchor a new text to. The
    // selected shape cannot take the look either, and it stays selected.
    e.setTime(9);
    e.overlays().applyTextLook(0);
    EXPECT_TRUE(e.project() == p);
    EXPECT_EQ(e.selection(), p.overlays[0].id);
    e.setTime(2);
    // At 2 s a text could be added, so only the position outside the table can be the reason that
    // nothing happens.
    for (int position : {-1, 18}) e.overlays().applyTextLook(position);
    EXPECT_TRUE(e.project() == p);
    EXPECT_EQ(steps(e), 0);
}

TEST_F(TextLooks, theEmojisAreTheTwentyOfferedWithTheirSelectors) {
    const auto& list = Overlays::emojis();
    ASSERT_EQ(list.size(), 20u);
    EXPECT_EQ(list.front(), "🔥");
    // Written as bytes because the selector is invisible in an editor: its last three bytes follow
    // the star's own three and could be lost unseen.
    EXPECT_EQ(list.back(), "\xE2\xAD\x90\xEF\xB8\x8F");  // star + U+FE0F
    EXPECT_EQ(list[4], "\xE2\x9D\xA4\xEF\xB8\x8F");     // heart + U+FE0F
    EXPECT_EQ(list[10], "\xE2\x9A\xA0\xEF\xB8\x8F");    // warning + U+FE0F
    int selectors = 0;
    for (const std::string& emoji : list) selectors += emoji.find("\xEF\xB8\x8F") != std::string::npos;
    // The three are those at positions 4, 10 and 19, checked above; a selector added to any other
    // emoji would raise the count.
    EXPECT_EQ(selectors, 3);
}

}  // namespace
}  // namespace tovik::testing
