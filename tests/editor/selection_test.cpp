/*
 * Checks how the editor keeps track of what is selected: items by id, captions by the index of
 * their first word, and transcript words by an inclusive range. Each test opens the same project
 * of three clips and six words, then drives one command and reads the selection back through the
 * lookups that depend on it. Those lookups are worked out from the current project and playhead,
 * so a changed project or a moved playhead can alter their answer while the stored selection stays
 * the same.
 */
#include "editor_fixture.h"

namespace tovik::testing {
namespace {

class Selecting : public EditorTest {
protected:
    // Clips of 2, 3 and 4 s; words in three captions ("Oi gente." "Tudo bem?" "Vamos lá.").
    Editor& editing() {
        Project p = withClips({2, 3, 4});
        p.words = {Word{"Oi", 0.0, 0.4},  Word{"gente.", 0.5, 1.0}, Word{"Tudo", 4.0, 4.5},
                   Word{"bem?", 4.5, 5.0}, Word{"Vamos", 5.0, 5.6}, Word{"lá.", 5.7, 6.2}};
        return opened(p);
    }
};

TEST_F(Selecting, theSelectedItemIsFoundByIdUntilItIsGone) {
    Editor& e = editing();
    Overlay text;
    e.change([&](Project& p) { p.overlays.push_back(text); });
    e.setSelection(e.project().clips[1].id);
    EXPECT_EQ(e.selectedClip(), 1);
    EXPECT_FALSE(e.selectedOverlay());
    e.setSelection(text.id);
    EXPECT_EQ(e.selectedOverlay(), 0);
    e.change([](Project& p) { p.overlays.clear(); });
    EXPECT_FALSE(e.selectedOverlay());
    // The id outlives the item it named. Code that needs the item must go through the lookup and
    // be ready for it to find nothing.
    EXPECT_EQ(e.selection(), text.id);
}

TEST_F(Selecting, selectingACaptionOpensTheCaptionsTabOnlyWhenThePanelIsOpen) {
    Editor& e = editing();
    e.setAba(Aba::midia);
    // The 2 is a word index: "Tudo" is word 2 and opens the second caption.
    e.select(std::nullopt, 2);
    EXPECT_EQ(e.aba(), Aba::legendas);
    e.setAba(std::nullopt);
    e.select(std::nullopt, 2);
    EXPECT_FALSE(e.aba());
    e.setAba(Aba::audio);
    e.setAlso({Uuid::random()});
    // Selecting an item without a caption keeps the current tab, and it drops the extra items
    // picked before.
    e.select(Uuid::random(), std::nullopt);
    EXPECT_EQ(e.aba(), Aba::audio);
    EXPECT_TRUE(e.also().empty());
}

TEST_F(Selecting, toggleAddsRemovesAndPromotes) {
    Editor& e = editing();
    Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
    e.select(a, 2);
    e.setAlso({b});
    e.toggleSelect(b);
    EXPECT_TRUE(e.also().empty());
    // Toggling an extra item lets go of the caption but keeps the main item: a is still selected,
    // as the later toggle of a shows.
    EXPECT_FALSE(e.selectedCaption());
    e.toggleSelect(c);
    EXPECT_EQ(e.also(), std::set<Uuid>{c});
    e.toggleSelect(a);
    // Removing the main item while another is picked moves that one up, so the selection is not
    // left empty with extras beside it.
    EXPECT_EQ(e.selection(), c);
    EXPECT_TRUE(e.also().empty());
    e.toggleSelect(c);
    EXPECT_FALSE(e.selection());
    EXPECT_TRUE(e.selectedIDs().empty());
}

TEST_F(Selecting, tappingPiecesPicksAndExtendsARangeAndSeeks) {
    Editor& e = editing();
    auto& player = playerOf(e);
    ASSERT_EQ(e.spoken().size(), 6u);
    struct Case {
        std::pair<int, int> before;
        int tap;
        bool extend;
        std::pair<int, int> after;
    };
    // Extending stretches the nearer end: from 2 to 4, a tap on 5 gives 2 to 5 and a tap on 1
    // gives 1 to 4. A tap inside the range changes nothing, and a plain tap starts again with one
    // word.
    for (const Case& c : {Case{{2, 4}, 5, true, {2, 5}}, Case{{2, 4}, 1, true, {1, 4}},
                          Case{{2, 4}, 3, true, {2, 4}}, Case{{2, 4}, 3, false, {3, 3}}}) {
        e.setWordSel(c.before);
        e.tapWord(c.tap, c.extend);
        EXPECT_EQ(e.wordSel(), c.after) << c.tap;
        // Word times belong to the source, so they are mapped to the timeline first; the seek
        // lands 0.01 s after the word begins.
        EXPECT_NEAR(player.currentTime(), *e.project().timelineTime(e.spoken()[size_t(c.tap)].start, {}) + 0.01, 1e-9);
    }
    size_t seeks = player.seeks().size();
    // Six words have the indexes 0 to 5, so 6 and -1 are just outside on either side and must not
    // move the player.
    e.tapWord(6, false);
    e.tapWord(-1, false);
    EXPECT_EQ(player.seeks().size(), seeks);
    e.tapWord(0, false);
    EXPECT_DOUBLE_EQ(player.currentTime(), 0.01);
}

TEST_F(Selecting, theClipUnderThePlayheadCountsSpeed) {
    Editor& e = editing();
    struct Case {
        double time;
        int clip;
    };
    // The clips cover 0 to 2, 2 to 5 and 5 to 9. A boundary belongs to the clip that starts there,
    // and the end or any time after it counts as the last clip.
    for (const Case& c : {Case{1.99, 0}, Case{2.0, 1}, Case{9.0, 2}, Case{12, 2}}) {
        e.setTime(c.time);
        EXPECT_EQ(e.trechoNaAgulha(), c.clip) << c.time;
    }
    e.editProject([](Project& p) { p.clips[2].speed = 2; });  // 4 s at speed 2 last 2 s
    e.setTime(6.5);
    EXPECT_EQ(e.trechoNaAgulha(), 2);
    e.setProject(Project());
    EXPECT_FALSE(e.trechoNaAgulha());
}

TEST_F(Selecting, theTargetCaptionIsTheSelectedOneElseTheOneUnderThePlayhead) {
    Editor& e = editing();
    ASSERT_EQ(e.captions().size(), 3u);
    double second = e.captions()[1].start;
    e.setTime(second);
    EXPECT_EQ(e.targetCaption()->words.first, 2);
    e.setTime(e.captions()[0].end + 0.01);  // the pause before the second caption
    EXPECT_FALSE(e.targetCaption());
    e.select(std::nullopt, 4);
    EXPECT_EQ(e.targetCaption()->words.first, 4);
    // Word 3 is "bem?", inside the second caption. A caption is matched by its first word only,
    // not by the words it contains.
    e.select(std::nullopt, 3);  // no caption starts at word 3
    EXPECT_FALSE(e.caption());
}

}  // namespace
}  // namespace tovik::testing
