/*
 * Exercises the ways an overlay enters a project: the add commands, paste and duplicate. Each test
 * opens a project, sets the playhead or the selection, runs a command through `overlays()` and
 * then reads the project, history and selection. Most checks turn on the difference between
 * timeline time and an overlay's anchor, which is a source second plus a file. The two clips play
 * the same source seconds from different files, so a wrong file shows up as a wrong place. Paste
 * needs an earlier copy that succeeded, and the copied items stay in the editor even when its
 * project is replaced.
 */
#include "editor_fixture.h"
#include "editor/overlays.h"

namespace tovik::testing {
namespace {

// The file of the second clip. Overlays added past 6 s must carry it, while an overlay of the main
// video has no file.
const Url kOther = Url::file("/tmp/mervex-nao-existe/outro.mov");

class AddingOverlays : public EditorTest {
protected:
    // Clip A plays 0–6 s of the main video, clip B 0–6 s of another file:
    // a 12 s timeline whose second half anchors overlays in `kOther`.
    Editor& editing(Project p = twoFiles()) { return opened(std::move(p)); }
    static Project twoFiles() {
        Project p = withClips({6, 6});
        // Clip B is given the same source range as clip A, so only the file tells their moments
        // apart: source 2.5 is timeline 2.5 in A and 8.5 in B.
        p.clips[1].start = 0, p.clips[1].end = 6, p.clips[1].file = kOther;
        return p;
    }
    // An overlay placed by its anchor, not by timeline time. Without a file it belongs to the main
    // video, so at(4) plays at 4 s, in clip A.
    static Overlay at(double source, double duration = 1, std::optional<Url> file = std::nullopt) {
        Overlay o;
        o.sourceStart = source, o.duration = duration, o.file = std::move(file);
        return o;
    }
    // Maps the anchor back to the timeline. An overlay that no clip plays gives -1, which matches
    // none of the expected starts and so fails the check.
    static double startOf(const Editor& e, const Overlay& o) {
        return e.project().timelineTime(o.sourceStart, o.file).value_or(-1);
    }
    // A reference into the project's own list. Fetch it after the command under test and do not
    // use it after another add, which may move the elements.
    const Overlay& last(const Editor& e) { return e.project().overlays.back(); }
};

// The timeline ends at 12 s, so both playheads lie beyond it. A refused add must leave the history
// at the single entry of the opened project and select nothing.
TEST_F(AddingOverlays, everyAddDoesNothingWhereNoClipPlays) {
    const std::vector<std::pair<const char*, std::function<void(Editor&)>>> adds = {
        {"add", [](Editor& e) { e.overlays().add(Overlay::Kind::text); }},
        {"addCard", [](Editor& e) { e.overlays().addCard(CardKind::title); }},
        {"addSound", [](Editor& e) { e.overlays().addSound("pop"); }},
        {"addEmoji", [](Editor& e) { e.overlays().addEmoji("🔥"); }},
    };
    for (const auto& [name, command] : adds) {
        // Past the end (the very end adds on the last moment, as a paste does).
        for (double playhead : {12.5, 20.0}) {
            Editor& e = editing();
            e.setTime(playhead);
            command(e);
            EXPECT_TRUE(e.project().overlays.empty()) << name << " at " << playhead;
            EXPECT_TRUE(e.history().size() == 1 && !e.selection()) << name;
        }
        // With no clips even the start of the timeline plays nothing. Here the history is expected
        // to be empty, not to hold one entry.
        Editor& empty = editing(Project{});
        command(empty);
        EXPECT_TRUE(empty.project().overlays.empty() && empty.history().empty()) << name;
    }
}

// The table pins the defaults: a text lasts 3 s and the other kinds 2, and only the shape sits at
// 0.55 and gets a circle. At 8.5 s the anchor is 8.5 − 6 = 2.5 in the second file.
TEST_F(AddingOverlays, addGivesEachKindItsLengthHeightAndShape) {
    struct Case {
        Overlay::Kind kind;
        double duration;
        double y;
        std::optional<ShapeKind> shape;
    };
    for (const Case& c : {Case{Overlay::Kind::text, 3, 0.75, {}}, Case{Overlay::Kind::shape, 2, 0.55, ShapeKind::circle},
                          Case{Overlay::Kind::zoom, 2, 0.75, {}}, Case{Overlay::Kind::card, 2, 0.75, {}},
                          Case{Overlay::Kind::motion, 2, 0.75, {}}}) {
        Editor& e = editing();
        e.setTime(8.5);
        // Leaves an old selection, a selected caption and an extra selected item behind, so the
        // checks below prove that add() replaces the first and clears the other two.
        e.select(Uuid::random(), 0);
        e.setAlso({Uuid::random()});
        const size_t steps = e.history().size();
        e.overlays().add(c.kind);
        ASSERT_EQ(e.project().overlays.size(), 1u);
        const Overlay& o = last(e);
        EXPECT_EQ(o.kind, c.kind);
        EXPECT_EQ(o.text, "Seu texto");  // a zoom too: the record is the same for every kind
        EXPECT_EQ(o.scale, 1.25);
        EXPECT_EQ(o.duration, c.duration);
        EXPECT_EQ(o.y, c.y);
        EXPECT_EQ(o.shape, c.shape);
        EXPECT_FALSE(o.size || o.x || o.keys || o.card);
        EXPECT_DOUBLE_EQ(o.sourceStart, 2.5);
        EXPECT_EQ(o.file, kOther);
        EXPECT_EQ(e.history().size(), steps + 1);
        // No clock advance or flush comes before this, so add() must record its step at once.
        EXPECT_EQ(e.committed(), e.project());
        EXPECT_EQ(e.selection(), o.id);
        EXPECT_FALSE(e.selectedCaption());
        EXPECT_TRUE(e.also().empty());
    }
}

// An emoji is stored as a text too, so the command decides and not the kind: only add() with a
// text stops the player and asks for the editing field through pendingEdit().
TEST_F(AddingOverlays, aNewTextPausesAndOpensForTypingWhileOtherAddsLetItPlay) {
    Editor& e = editing();
    e.setTime(1);
    e.player().play();
    e.overlays().addEmoji("🔥");
    EXPECT_EQ(e.player().rate(), 1);
    EXPECT_FALSE(e.overlays().pendingEdit());
    const Overlay& emoji = last(e);
    EXPECT_EQ(emoji.kind, Overlay::Kind::text);
    EXPECT_EQ(emoji.text, "🔥");
    EXPECT_EQ(emoji.duration, 2);
    EXPECT_EQ(emoji.y, 0.62);
    EXPECT_EQ(emoji.size, 200);
    EXPECT_EQ(emoji.outline, 0);
    EXPECT_FALSE(emoji.file);  // the main video
    e.overlays().add(Overlay::Kind::text);
    EXPECT_EQ(e.player().rate(), 0);
    EXPECT_EQ(e.overlays().pendingEdit(), last(e).id);
}

// Each card kind fills its own mix of text, kicker, sub and items, and leaves the others unset,
// which is not the same as empty: the compare card has an empty text but four items.
TEST_F(AddingOverlays, cardsCarryTheirPlaceholdersAndKeepTheCaptionSelected) {
    struct Case {
        CardKind kind;
        std::string text;
        std::optional<std::string> kicker, sub;
        std::optional<std::vector<std::string>> items;
    };
    using Items = std::vector<std::string>;
    for (const Case& c : {Case{CardKind::title, "Seu título aqui", "Assunto", {}, {}},
                          Case{CardKind::highlight, "Ideia central", {}, "complemento", {}},
                          Case{CardKind::list, "Os 3 passos", {}, {}, Items{"Primeiro", "Segundo", "Terceiro"}},
                          Case{CardKind::number, "100", "|%", "o que o número mede", {}},
                          Case{CardKind::compare, "", {}, {}, Items{"Antes", "Depois", "o que era", "o que ficou"}},
                          Case{CardKind::lowerThird, "Seu nome", {}, "Seu cargo", {}}}) {
        Editor& e = editing();
        // Selects caption 0 and no overlay. addCard() must set the overlay selection and leave the
        // caption as it is, whereas add() clears it.
        e.select(std::nullopt, 0);
        e.overlays().addCard(c.kind);
        const Overlay& o = last(e);
        EXPECT_EQ(o.kind, Overlay::Kind::card);
        EXPECT_EQ(o.card, c.kind);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.kicker, c.kicker);
        EXPECT_EQ(o.sub, c.sub);
        EXPECT_EQ(o.items, c.items);
        EXPECT_EQ(o.duration, 3);
        EXPECT_EQ(o.y, 0.75);
        EXPECT_EQ(o.scale, 1.25);
        EXPECT_EQ(e.selection(), o.id);
        EXPECT_EQ(e.selectedCaption(), 0);
    }
}

// A field that is set wins even when it is empty: the name "" gives an empty text and not the
// placeholder. Name and role fall back separately, so "Ana" without a role still gets "Seu cargo".
TEST_F(AddingOverlays, aLowerThirdTakesTheProjectsNameAndRoleWhenSet) {
    struct Case {
        std::optional<std::string> name, role;
        std::string text, sub;
    };
    for (const Case& c : {Case{"Ana", {}, "Ana", "Seu cargo"}, Case{"", "Médica", "", "Médica"}}) {
        Project p = twoFiles();
        p.name = c.name, p.role = c.role;
        Editor& e = editing(p);
        e.overlays().addCard(CardKind::lowerThird);
        EXPECT_EQ(last(e).text, c.text);
        EXPECT_EQ(last(e).sub, c.sub);
    }
}

// The match is case-sensitive, so "Riser" finds nothing while "riser" does. An unknown id adds no
// overlay and no step.
TEST_F(AddingOverlays, soundsAreFoundByTheirExactId) {
    Editor& e = editing();
    e.overlays().addSound("whoosh");
    e.overlays().addSound("Riser");
    EXPECT_TRUE(e.project().overlays.empty());
    EXPECT_EQ(e.history().size(), 1u);
    e.overlays().addSound("riser");
    const Overlay& o = last(e);
    EXPECT_EQ(o.kind, Overlay::Kind::sound);
    EXPECT_EQ(o.sound, "riser");
    EXPECT_EQ(o.duration, 1.5);
    EXPECT_EQ(o.text, "");
    EXPECT_FALSE(o.volume);
    EXPECT_EQ(e.selection(), o.id);
}

// Copy, paste and duplicate on the two-file timeline. The copied overlays are anchored in clip A,
// so a paste past 6 s must also move their anchors to the other file.
class Clipboard : public AddingOverlays {
protected:
    // Overlays at timeline 4.0 and 5.5 s of the 12 s timeline, both selected.
    Editor& copying() {
        Project p = twoFiles();
        Overlay a = at(4), b = at(5.5, 2);
        // Keys on one overlay only, so a test can tell whether a paste carries them along.
        b.keys = std::vector<Keyframe>{{0, 0.2, 0.3, 1}};
        p.overlays = {a, b};
        Editor& e = editing(p);
        // A multiple selection is one main item plus the set given to setAlso(); copying takes
        // both.
        e.setSelection(a.id);
        e.setAlso({b.id});
        return e;
    }
};

// The overlays start 1.5 s apart. Pasted at 10 they land on 10 and 11.5; at 11.9 the second would
// start at 13.4, so it is held at 11.95, which is 0.05 s before the end.
TEST_F(Clipboard, pasteKeepsTheDistancesAndStopsShortOfTheEnd) {
    struct Case {
        double playhead;
        double first, second;
    };
    for (const Case& c : {Case{10.0, 10.0, 11.5}, Case{11.9, 11.9, 11.95}}) {
        Editor& e = copying();
        ASSERT_TRUE(e.overlays().copyOverlay());
        EXPECT_EQ(e.notice(), "2 itens copiados: cole no cursor com Ctrl+V");
        e.setTime(c.playhead);
        const size_t steps = e.history().size();
        ASSERT_TRUE(e.overlays().pasteOverlay());
        ASSERT_EQ(e.project().overlays.size(), 4u);
        const Overlay &first = e.project().overlays[2], &second = e.project().overlays[3];
        EXPECT_NEAR(startOf(e, first), c.first, 1e-9);
        EXPECT_NEAR(startOf(e, second), c.second, 1e-9);
        EXPECT_EQ(first.file, kOther);
        EXPECT_EQ(second.keys, e.project().overlays[1].keys);
        EXPECT_EQ(second.duration, 2);
        // The copies need ids of their own, because selection and later commands find an overlay
        // by its id.
        EXPECT_NE(first.id, e.project().overlays[0].id);
        EXPECT_EQ(e.history().size(), steps + 1);
        // After a paste the first copy is the main selection and the other one goes into the extra
        // set.
        EXPECT_EQ(e.selection(), first.id);
        EXPECT_EQ(e.also(), std::set<Uuid>{second.id});
    }
}

// Three overlays go in together, so one undo must bring back exactly the list from before the
// paste.
TEST_F(Clipboard, oneUndoTakesAWholePasteAway) {
    Project p = twoFiles();
    p.overlays = {at(1), at(2), at(3)};
    Editor& e = editing(p);
    e.setSelection(p.overlays[0].id);
    e.setAlso({p.overlays[1].id, p.overlays[2].id});
    ASSERT_TRUE(e.overlays().copyOverlay());
    e.setTime(7);
    ASSERT_TRUE(e.overlays().pasteOverlay());
    EXPECT_EQ(e.project().overlays.size(), 6u);
    e.undo();
    EXPECT_EQ(e.project().overlays, p.overlays);
}

// copyOverlay() first drops what no clip plays. If nothing is left it returns false and touches
// neither the copied items nor the notice.
TEST_F(Clipboard, copyingOnlyCutAwayOverlaysKeepsTheOldClipboard) {
    Editor& e = copying();
    ASSERT_TRUE(e.overlays().copyOverlay());
    const Uuid oldFirst = e.overlays().copied.front().overlay.id;
    Overlay gone = at(8);  // clip A ends at source 6
    e.change([&](Project& p) { p.overlays.push_back(gone); });
    e.select(gone.id, std::nullopt);
    // Cleared so that the notice of the first copy cannot be mistaken for one from the refused
    // copy.
    e.setNotice(std::nullopt);
    EXPECT_FALSE(e.overlays().copyOverlay());
    EXPECT_EQ(e.overlays().copied.size(), 2u);
    EXPECT_EQ(e.overlays().copied.front().overlay.id, oldFirst);
    EXPECT_FALSE(e.notice());
    // One selected overlay that plays, copied alone.
    e.select(e.project().overlays[1].id, std::nullopt);
    EXPECT_TRUE(e.overlays().copyOverlay());
    EXPECT_EQ(e.notice(), "Copiado: cole no cursor com Ctrl+V");
    ASSERT_EQ(e.overlays().copied.size(), 1u);
    // Offsets count from the first copied overlay, so one copied alone has offset 0.
    EXPECT_EQ(e.overlays().copied.front().offset, 0);
}

// Paste has two reasons to refuse: nothing has been copied yet, or the project has no clip to
// anchor to. The second keeps the two copied items for later use.
TEST_F(Clipboard, nothingToPasteIsReportedAndChangesNothing) {
    Editor& e = copying();
    EXPECT_FALSE(e.overlays().pasteOverlay());
    ASSERT_TRUE(e.overlays().copyOverlay());
    e.setProject(Project{});  // the clipboard outlives the project
    // Settles any change still pending before the steps are counted, so the later comparison
    // measures the paste alone.
    e.flushPendingCommit();
    const size_t steps = e.history().size();
    EXPECT_FALSE(e.overlays().pasteOverlay());
    EXPECT_EQ(e.overlays().copied.size(), 2u);
    EXPECT_EQ(e.history().size(), steps);
}

// The copy starts where the original ends if more than 0.1 s of timeline remains there, otherwise
// at the original's own start. So 4 + 1.5 gives 5.5, while 4 + 7.9 = 11.9 leaves just 0.1 and
// gives 4. The case 5 + 1 = 6 starts the copy in clip B.
TEST_F(Clipboard, duplicateFollowsTheOriginalOrLiesOnItAtTheEnd) {
    struct Case {
        double source;
        double duration;
        double expectedStart;
    };
    // Timeline 12 s: an overlay ending 0.1 s or less before the end leaves no room.
    for (const Case& c : {Case{4, 1.5, 5.5}, Case{5, 1, 6}, Case{4, 7.9, 4}, Case{4, 7.95, 4}, Case{4.5, 7.5, 4.5}, Case{1, 0.5, 1.5}}) {
        Project p = twoFiles();
        Overlay o = at(c.source, c.duration);
        o.keys = std::vector<Keyframe>{{0.5, 0.1, 0.2, 2}};
        p.overlays = {o};
        Editor& e = editing(p);
        e.select(o.id, 0);
        ASSERT_TRUE(e.overlays().duplicateOverlay());
        ASSERT_EQ(e.project().overlays.size(), 2u);
        const Overlay& copy = last(e);
        EXPECT_NEAR(startOf(e, copy), c.expectedStart, 1e-9) << c.source;
        EXPECT_NE(copy.id, o.id);
        EXPECT_EQ(copy.keys, o.keys);
        EXPECT_EQ(e.selection(), copy.id);
        EXPECT_FALSE(e.selectedCaption());
    }
}

// Duplicating needs exactly one selected overlay. Several overlays, a selected clip and an empty
// selection all return false without a step.
TEST_F(Clipboard, duplicateRefusesSeveralOrNoSelectedOverlays) {
    Editor& e = copying();
    const Project before = e.project();
    EXPECT_FALSE(e.overlays().duplicateOverlay());  // two selected
    e.select(e.project().clips[0].id, std::nullopt);
    EXPECT_FALSE(e.overlays().duplicateOverlay());  // a clip
    e.select(std::nullopt, std::nullopt);
    EXPECT_FALSE(e.overlays().duplicateOverlay());
    EXPECT_EQ(e.project(), before);
    EXPECT_EQ(e.history().size(), 1u);
}

}  // namespace
}  // namespace tovik::testing
