/*
 * Exercises the caption commands on a small project of seven words in three captions: looks,
 * presets, text, word cuts, marks, and copying styles between text overlays. A command acts on the
 * selected caption, the one under the playhead or the whole video, depending on the command and
 * the scope set before it. Most tests also count undo steps, since a command that changes nothing
 * must leave none. Look edits wait for a pause on the fake clock before they become a step, so
 * advancing it by 150 commits them.
 */
#include "editor_fixture.h"
#include "editor/caption_editing.h"

#include "editor/caption_presets.h"

namespace tovik::testing {
namespace {

class CaptionCommands : public EditorTest {
protected:
    // Clips of 2, 3 and 4 s playing the source straight; the captions are
    // words [0,2) "Oi gente.", [2,4) "Tudo bem?" and [4,7) "Vamos lá agora.".
    Editor& editing() {
        // The gap from 1.0 to 4.0 gives the tests a place with no caption under the playhead. The
        // second caption ends at 5.0, exactly where the third starts, so those two are split
        // without any pause between them.
        Project p = withClips({2, 3, 4});
        p.words = {Word{"Oi", 0.0, 0.4},  Word{"gente.", 0.5, 1.0}, Word{"Tudo", 4.0, 4.5}, Word{"bem?", 4.5, 5.0},
                   Word{"Vamos", 5.0, 5.6}, Word{"lá", 5.7, 6.0},    Word{"agora.", 6.1, 6.6}};
        return opened(p);
    }

    static Overlay text(std::string words, double x) {
        Overlay o;
        o.kind = Overlay::Kind::text;
        o.text = std::move(words);
        o.x = x;
        o.sourceStart = 1;
        return o;
    }
};

TEST_F(CaptionCommands, theCaptionsAreAsTheFixtureSays) {
    Editor& e = editing();
    ASSERT_EQ(e.captions().size(), 3u);
    EXPECT_EQ(e.captions()[2].words, (std::pair{4, 7}));
}

TEST_F(CaptionCommands, scopeCurrentWritesOneLookOnEveryWordOfTheTargetCaption) {
    Editor& e = editing();
    e.captionEditing().setCaptionScope(CaptionScope::current);
    // The 4 is a word index, not a caption index: word 4 opens the third caption, which covers
    // words 4 to 6.
    e.select(std::nullopt, 4);
    e.captionEditing().editCaption([](CaptionLook& look) { look.style.color = "#FF0000"; });
    // The second edit starts from the result of the first, so the color set above must survive
    // next to the new font.
    e.captionEditing().editCaption([](CaptionLook& look) { look.font = "Georgia"; });
    for (int i : {4, 5, 6}) {
        ASSERT_TRUE(e.project().words[size_t(i)].look) << i;
        EXPECT_EQ(e.project().words[size_t(i)].look->style.color, "#FF0000");
        EXPECT_EQ(e.project().words[size_t(i)].look->font, "Georgia");
    }
    EXPECT_FALSE(e.project().words[3].look);
    EXPECT_FALSE(e.project().captionStyle);
    EXPECT_EQ(e.captionEditing().editedLook().style.color, "#FF0000");
    // The looks just written sit on single words, so the whole-video scope still reads the plain
    // default look.
    e.captionEditing().setCaptionScope(CaptionScope::all);
    EXPECT_EQ(e.captionEditing().editedLook(), (CaptionLook{CaptionStyle(), std::nullopt}));
    // Both edits fall in one pause: one step.
    clock->advance(150);
    EXPECT_EQ(steps(e), 1);
}

TEST_F(CaptionCommands, withNoTargetCaptionTheEditGoesToTheWholeVideo) {
    Editor& e = editing();
    e.captionEditing().setCaptionScope(CaptionScope::current);
    // With nothing selected and 2.5 falling between 1.0 and 4.0, there is no target, so the
    // current scope falls back to the project's style.
    e.setTime(2.5);  // a pause between captions
    e.captionEditing().editCaption([](CaptionLook& look) { look.style.color = "#00FF00"; });
    ASSERT_TRUE(e.project().captionStyle);
    EXPECT_EQ(e.project().captionStyle->color, "#00FF00");
    for (const auto& w : e.project().words) EXPECT_FALSE(w.look);
}

TEST_F(CaptionCommands, anEditThatChangesNothingStoresNoStyleAndRecordsNoStep) {
    Editor& e = editing();
    // The project has no style of its own yet. Writing the unchanged defaults into it would count
    // as a change, so the result is compared before anything is stored.
    e.captionEditing().editCaption([](CaptionLook&) {});
    clock->advance(150);
    EXPECT_FALSE(e.project().captionStyle);
    EXPECT_EQ(steps(e), 0);
}

TEST_F(CaptionCommands, resizingIsTheStartTimesTheFactorWithinLimits) {
    Editor& e = editing();
    struct Case {
        double start, factor, size;
    };
    // The limits are 30 and 220: 100 × 3 = 300 stops at 220, and 100 × 0.2 = 20 stops at 30. The
    // third case gives 80 × 1.25 = 100 although the size was just 30, because the factor applies
    // to the start passed in and repeated calls of one gesture do not compound.
    for (const Case& c : {Case{100, 3, 220}, Case{100, 0.2, 30}, Case{80, 1.25, 100}}) {
        e.captionEditing().resizeCaption(c.start, c.factor);
        EXPECT_EQ(e.captionEditing().editedLook().style.size, c.size) << c.start << " × " << c.factor;
    }
    // A NaN factor must not reach the stored size. The 100 is both the start given here and the
    // size the last case left.
    e.captionEditing().resizeCaption(100, std::nan(""));
    EXPECT_EQ(e.captionEditing().editedLook().style.size, 100);
}

TEST_F(CaptionCommands, pickingTheSystemFontStoresNone) {
    Editor& e = editing();
    e.captionEditing().pickCaptionFont("Georgia");
    EXPECT_EQ(e.project().font, "Georgia");
    // "Sistema" is the entry for the system font in the font list; it is stored as no font at all,
    // not under that name.
    e.captionEditing().pickCaptionFont("Sistema");
    EXPECT_FALSE(e.project().font);
}

TEST_F(CaptionCommands, aPresetKeepsAMovedCaptionsPlaceAndIsOneStepOfItsOwn) {
    const int pop = 6;  // y 0.35, size 140
    ASSERT_EQ(CaptionStyle::presets()[pop].name, "Pop");
    struct Case {
        double y;
        double after;
    };
    // A y of 0.75 survives the preset, while 0.3 gives way to the preset's own 0.35. The x of 0.4
    // is kept in both cases.
    for (const Case& c : {Case{0.75, 0.75}, Case{0.3, 0.35}}) {
        Editor& e = editing();
        e.captionEditing().editCaption([&](CaptionLook& look) { look.style.y = c.y, look.style.x = 0.4; });
        // The clock has not moved since the edit, so the move is still pending here. The preset
        // has to commit it first, or one undo would take back both.
        e.captionEditing().applyCaptionPreset(pop);
        // The pending move stays a step of its own; the preset is the next one.
        EXPECT_EQ(steps(e), 2);
        EXPECT_EQ(e.project().captionStyle->y, c.after);
        EXPECT_EQ(e.project().captionStyle->x, 0.4);
        EXPECT_EQ(e.project().captionStyle->size, 140);
        EXPECT_EQ(e.project().font, CaptionEditing::presetFont(pop));
        // Nothing is left pending, so the pause adds no third step.
        clock->advance(150);
        EXPECT_EQ(steps(e), 2);
        // Undo takes back the preset alone: the moved y returns, and the size goes from 140 to the
        // default 80.
        e.undo();
        EXPECT_EQ(e.project().captionStyle->y, c.y);
        EXPECT_EQ(e.project().captionStyle->size, 80);
    }
}

TEST_F(CaptionCommands, aPresetOutsideTheTableChangesNothing) {
    Editor& e = editing();
    // The two calls try the nearest indexes outside the table, one on each side.
    e.captionEditing().applyCaptionPreset(-1);
    e.captionEditing().applyCaptionPreset(int(CaptionStyle::presets().size()));
    EXPECT_EQ(steps(e), 0);
    EXPECT_FALSE(CaptionEditing::presetFont(99));
}

TEST_F(CaptionCommands, presetFontsAreTheOnesThisComputerOffers) {
    const auto& presets = CaptionStyle::presets();
    // The list is passed in, so the result does not depend on the fonts installed where the test
    // runs.
    const std::vector<std::string> offered = {"Sistema", "Impact"};
    EXPECT_EQ(presetFont(presets[6], offered), "Impact");      // Pop
    EXPECT_EQ(presetFont(presets[2], offered), std::nullopt);  // Minimalista: Helvetica Neue is not offered
    EXPECT_EQ(presetFont(presets[0], offered), std::nullopt);  // Destaque has none
}

TEST_F(CaptionCommands, thePresetInUseIsFoundWhereverTheCaptionSits) {
    const auto& presets = CaptionStyle::presets();
    const std::vector<std::string> offered = {"Sistema", "Impact"};
    // Position is left out of the comparison: this look sits at y 0.8 and x 0.2, yet still matches
    // a preset whose y is 0.35. All else must agree, and one unit of size, 141 against 140, is
    // enough to lose the match below.
    CaptionLook pop{presets[6].style, "Impact"};
    pop.style.y = 0.8, pop.style.x = 0.2;
    EXPECT_EQ(matchingPreset(pop, presets, offered), 6);
    // Applying a preset and recognising it agree.
    EXPECT_EQ(matchingPreset(withPreset(pop, presets[13], offered), presets, offered), 13);
    CaptionLook bigger = pop;
    bigger.style.size = 141;
    EXPECT_EQ(matchingPreset(bigger, presets, offered), std::nullopt);
    // A preset whose font this computer lacks is the look with the system font.
    EXPECT_EQ(matchingPreset(CaptionLook{presets[2].style, std::nullopt}, presets, offered), 2);
    // Without Helvetica Neue on offer the preset resolves to no font, so a look that names the
    // font differs from what applying the preset would give.
    EXPECT_EQ(matchingPreset(CaptionLook{presets[2].style, "Helvetica Neue"}, presets, offered), std::nullopt);
    // The same through the editor, with a preset that brings no font.
    EXPECT_EQ(CaptionEditing::currentPreset(CaptionLook{presets[1].style, std::nullopt}), 1);
}

TEST_F(CaptionCommands, applyingAPresetTakesItsFontOrTheSystemFont) {
    const auto& presets = CaptionStyle::presets();
    CaptionLook look;
    look.style.y = 0.3;
    CaptionLook lacking = withPreset(look, presets[2], {"Sistema"});
    EXPECT_EQ(lacking.font, std::nullopt);
    EXPECT_EQ(lacking.style.size, 62);
    EXPECT_EQ(withPreset(look, presets[2], {"Helvetica Neue"}).font, "Helvetica Neue");
}

TEST_F(CaptionCommands, clearingLooksIsOneStepAndNothingToClearIsNone) {
    Editor& e = editing();
    e.captionEditing().clearCaptionLooks();
    e.captionEditing().clearTargetLook();  // the caption under the playhead has no look
    EXPECT_EQ(steps(e), 0);

    e.change([](Project& p) {
        for (auto& w : p.words) w.look = CaptionLook{CaptionStyle(), "Georgia"};
    });
    // Giving all the words a look was itself a change; counting restarts so that only the clearing
    // shows.
    stepsFromHere(e);
    // Unlike the text edit, clearing a look needs no selection: the playhead at 4.2 picks words 2
    // and 3, and word 4 of the next caption keeps its look.
    e.setTime(4.2);  // under the second caption
    e.captionEditing().clearTargetLook();
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(e.project().words[2].look);
    EXPECT_FALSE(e.project().words[3].look);
    EXPECT_TRUE(e.project().words[4].look);
    e.setTime(3.0);  // a pause, nothing selected
    e.captionEditing().clearTargetLook();
    EXPECT_EQ(steps(e), 1);
    e.captionEditing().clearCaptionLooks();
    EXPECT_EQ(steps(e), 2);
    for (const auto& w : e.project().words) EXPECT_FALSE(w.look);
}

TEST_F(CaptionCommands, editingTheSelectedCaptionsText) {
    Editor& e = editing();
    e.setTime(0.2);  // the caption under the playhead is not used
    // The string overload rewrites the caption's words, where the one taking a function edits its
    // look. With no caption selected it does nothing.
    e.captionEditing().editCaption(std::string("Olá mundo"));
    EXPECT_EQ(steps(e), 0);

    e.select(std::nullopt, 4);
    e.captionEditing().editCaption(std::string("Olá mundo"));
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.caption()->text, "Olá mundo");
    // Two words replace the caption's three, so seven become six.
    EXPECT_EQ(e.project().words.size(), 6u);

    // Blank text removes the caption and its two words, and the selection goes with it. The
    // no-break space counts as blank too, although it is not an ASCII space.
    e.captionEditing().editCaption(std::string(" \t\u00a0 "));
    EXPECT_EQ(steps(e), 2);
    EXPECT_EQ(e.project().words.size(), 4u);
    EXPECT_FALSE(e.selectedCaption());
}

TEST_F(CaptionCommands, fixingOnePieceRetextsItsWords) {
    Editor& e = editing();
    e.captionEditing().fixWord(1, "gentes.");
    EXPECT_EQ(e.project().words[1].text, "gentes.");
    EXPECT_EQ(steps(e), 1);
    // Valid indexes run from 0 to 6, so these are the first ones outside at either end.
    for (int index : {-1, 7}) e.captionEditing().fixWord(index, "x");
    e.captionEditing().fixWord(1, "gentes.");  // already so
    EXPECT_EQ(steps(e), 1);
}

TEST_F(CaptionCommands, cuttingPickedPiecesRemovesFromTheFirstStartToTheLastEnd) {
    Editor& e = editing();
    // Both ends of the pair are included. The cut runs from 4.5 to 6.0 and takes the short pause
    // between the words too, so 9 s lose 1.5.
    e.setWordSel(std::pair{3, 5});  // "bem?" 4.5 … "lá" 6.0
    e.captionEditing().cutSelectedWords();
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(e.wordSel());
    EXPECT_NEAR(e.project().duration(), 9 - 1.5, 1e-9);
    // A source moment that was cut has no timeline time. The moments just before 4.5 and just
    // after 6.0 still have one, so the cut took no more than it should.
    EXPECT_FALSE(e.project().timelineTime(5.0, std::nullopt));
    EXPECT_TRUE(e.project().timelineTime(4.4, std::nullopt));
    EXPECT_TRUE(e.project().timelineTime(6.05, std::nullopt));

    // An end past the last word, a negative start and a reversed pair are all ignored, as is no
    // selection; the step count stays at 1.
    for (auto sel : {std::pair{5, 7}, std::pair{-1, 2}, std::pair{3, 2}}) {
        e.setWordSel(sel);
        e.captionEditing().cutSelectedWords();
    }
    e.setWordSel(std::nullopt);
    e.captionEditing().cutSelectedWords();
    EXPECT_EQ(steps(e), 1);
}

TEST_F(CaptionCommands, cuttingTheFirstWordsTakesTheLeadInBeforeThemToo) {
    Editor& e = editing();
    // The fixture's first word starts at 0, so it is moved to leave a lead-in of 0.24 s.
    // editProject leaves its change pending, and it is flushed before counting restarts so that it
    // cannot add to the cut's step.
    e.editProject([](Project& p) { p.words[0].start = 0.24; });
    e.flushPendingCommit();
    stepsFromHere(e);
    e.setWordSel(std::pair{0, 1});  // "Oi" 0.24 … "gente." 1.0
    e.captionEditing().cutSelectedWords();
    EXPECT_EQ(steps(e), 1);
    // The cut starts at 0, not at 0.24: a full second goes and 8 s remain, where cutting from the
    // word's start would leave 8.24.
    EXPECT_NEAR(e.project().duration(), 9 - 1.0, 1e-9);
    EXPECT_FALSE(e.project().timelineTime(0.1, std::nullopt)) << "no sliver of the lead-in is left";
}

TEST_F(CaptionCommands, clearingMarksAndCaptions) {
    Editor& e = editing();
    e.captionEditing().clearMarks();
    EXPECT_EQ(steps(e), 0);
    // Emphasis and emoji both count as marks, and one call clears them together in a single step.
    e.change([](Project& p) { p.words[1].emphasis = true, p.words[4].emoji = "🔥"; });
    stepsFromHere(e);
    e.captionEditing().clearMarks();
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(e.project().words[1].emphasis);
    EXPECT_FALSE(e.project().words[4].emoji);
    // Taken before the clearing, because the notice reports how many captions there were, not how
    // many words.
    const std::size_t shown = e.captions().size();
    ASSERT_GT(shown, 1u);
    e.captionEditing().clearCaptions();
    EXPECT_TRUE(e.project().words.empty());
    EXPECT_TRUE(e.captions().empty());
    EXPECT_EQ(e.notice(), std::to_string(shown) + " legendas tiradas (Ctrl+Z desfaz)");
    // Reset so that the last check shows the second call sets no notice.
    e.setNotice(std::nullopt);
    e.captionEditing().clearCaptions();  // nothing left: no step, no notice
    EXPECT_EQ(steps(e), 2);
    EXPECT_FALSE(e.notice());
}

TEST_F(CaptionCommands, copyingAStyleNeedsATextAndShowsTheNoticeEachTime) {
    Editor& e = editing();
    Overlay shape = text("", 0.5);
    shape.kind = Overlay::Kind::shape;
    Overlay title = text("Título", 0.5);
    title.color = "#FF0000";
    e.change([&](Project& p) { p.overlays = {shape, title}; });
    int notices = 0;
    // Counts signals instead of comparing text: the second copy shows the same words, and must
    // still signal so that the notice appears again.
    QObject::connect(&e, &Editor::noticeChanged, [&] { ++notices; });

    e.setSelection(shape.id);
    e.captionEditing().copyStyle();
    EXPECT_FALSE(e.captionEditing().hasCopiedStyle());
    EXPECT_EQ(notices, 0);

    e.setSelection(title.id);
    e.captionEditing().copyStyle();
    e.captionEditing().copyStyle();
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(e.notice(), "Estilo copiado: selecione outro texto e cole");
    // A snapshot: later changes of the text do not follow.
    e.change([](Project& p) { p.overlays[1].color = "#0000FF"; });
    EXPECT_EQ(e.captionEditing().copiedStyle->color, "#FF0000");
}

TEST_F(CaptionCommands, pastingGivesTheStyleButNeverTextPlaceOrTiming) {
    Editor& e = editing();
    Overlay source = text("Fonte", 0.2);
    source.color = "#FF0000", source.font = "Georgia", source.animation = TextAnimation::rise, source.size = 90;
    Overlay other = text("Outro", 0.7);
    // The outline is set here and absent in the source, so pasting has to clear it, not just copy
    // the values that are present.
    other.sourceStart = 3, other.y = 0.9, other.outline = 4;
    Overlay shape = other;
    // A copy of the other text would share its id; the new one keeps the two overlays apart.
    shape.id = Uuid::random(), shape.kind = Overlay::Kind::shape;
    e.change([&](Project& p) { p.overlays = {source, other, shape}; });
    stepsFromHere(e);

    e.setSelection(source.id);
    e.captionEditing().copyStyle();
    // True reaches every text overlay whatever is selected, but still passes over the shape, which
    // is compared whole at the end.
    e.captionEditing().pasteStyle(true);
    EXPECT_EQ(steps(e), 1);
    const Overlay& pasted = e.project().overlays[1];
    EXPECT_EQ(pasted.color, "#FF0000");
    EXPECT_EQ(pasted.font, "Georgia");
    EXPECT_EQ(pasted.animation, TextAnimation::rise);
    EXPECT_EQ(pasted.size, 90);
    EXPECT_FALSE(pasted.outline);  // absent in the source, absent here
    EXPECT_EQ(pasted.text, "Outro");
    EXPECT_EQ(pasted.x, 0.7);
    EXPECT_EQ(pasted.y, 0.9);
    EXPECT_EQ(pasted.sourceStart, 3);
    EXPECT_EQ(e.project().overlays[2], shape);
}

TEST_F(CaptionCommands, pastingReachesOnlyTheSelectedTexts) {
    Editor& e = editing();
    Overlay a = text("A", 0.5), b = text("B", 0.5), c = text("C", 0.5);
    a.color = "#111111";
    e.change([&](Project& p) { p.overlays = {a, b, c}; });
    stepsFromHere(e);

    e.captionEditing().pasteStyle(false);  // nothing copied, nothing selected
    e.setSelection(a.id);
    e.captionEditing().pasteStyle(false);  // its own style onto itself: nothing changes, no step
    EXPECT_EQ(steps(e), 0);

    e.captionEditing().copyStyle();
    e.setSelection(b.id);
    e.setAlso({c.id});
    // False limits the paste to the selection, which is the main one plus the overlays given to
    // setAlso.
    e.captionEditing().pasteStyle(false);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(e.project().overlays[1].color, "#111111");
    EXPECT_EQ(e.project().overlays[2].color, "#111111");
}

TEST_F(CaptionCommands, givingEveryTextOnesLookCopiesFirst) {
    Editor& e = editing();
    Overlay a = text("A", 0.5), b = text("B", 0.5);
    a.color = "#111111", b.color = "#222222";
    e.change([&](Project& p) { p.overlays = {a, b}; });
    e.setSelection(a.id);
    // Leaves an older style in the clipboard. If the second copy did not replace it, the first
    // text would stay #111111 instead of turning #222222.
    e.captionEditing().copyStyle();
    // Cleared so that the notice checked below can only come from the second copy.
    e.setNotice(std::nullopt);

    // The inspector's button: copy the selected text's style, paste on all.
    e.setSelection(b.id);
    e.captionEditing().copyStyle();
    e.captionEditing().pasteStyle(true);
    EXPECT_EQ(e.notice(), "Estilo copiado: selecione outro texto e cole");
    EXPECT_EQ(e.captionEditing().copiedStyle->id, b.id);
    EXPECT_EQ(e.project().overlays[0].color, "#222222");
}

}  // namespace
}  // namespace tovik::testing
