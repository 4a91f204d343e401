/*
 * Runs the timeline's editing commands on small made-up projects and reads the outcome back
 * through the editor. A case sets the playhead, marks or selection, calls a command, then compares
 * clip ranges, undo steps and requested seeks. A command that refuses or finds nothing to do must
 * add no step, so step counts are checked next to the results. Ranges are seconds in the source
 * file, not timeline positions: a removed part shows as a gap between two neighbours. The Dragging
 * cases add a cut and a spoken word as snap targets.
 */
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "editor/previews.h"
#include "editor/clip_copy_rules.h"
#include "editor_fixture.h"

#include <cmath>
#include <limits>

namespace tovik::testing {
namespace {

using Ranges = std::vector<std::pair<double, double>>;

// Keeps project order, so a reordered clip shows up as well as a changed one. Comparison is exact;
// values a command has to calculate with fractions are checked with EXPECT_NEAR instead.
Ranges ranges(const Project& p) {
    Ranges r;
    for (const Clip& c : p.clips) r.emplace_back(c.start, c.end);
    return r;
}

// The tests keep this local copy and later find the overlay in the project by its id, so copying
// an overlay into a project has to preserve the id.
Overlay overlayAt(double sourceStart, double duration) {
    Overlay o;
    o.sourceStart = sourceStart;
    o.duration = duration;
    return o;
}

class ClipCommands : public EditorTest {
protected:
    // An editor showing `p` with its load already committed, so every later
    // step is a command's own.
    Editor& editing(Project p) { return opened(std::move(p)); }
};

// At 5 in a 10 s clip, keeping the part after leaves 5–10 and seeks to 0, because that part now
// begins the timeline. Keeping the part before leaves 0–5 and the playhead can stay. At 0.01 and
// 9.99 the cut would fall 0.01 s from an edge, and 12 lies past the end, so these trims change
// nothing.
TEST_F(ClipCommands, trimToPlayheadRemovesOneSideOfTheClipUnderThePlayhead) {
    struct Case {
        double time;
        bool keepAfter;
        // The full range {0, 10} doubles as the sign of a refused trim; the loop derives the
        // expected step count from it.
        Ranges after;
        // Playhead positions the command is expected to request, in order.
        std::vector<double> seeks;
    };
    const Case cases[] = {
        {5, true, {{5, 10}}, {0}},
        {5, false, {{0, 5}}, {}},
        {0.01, true, {{0, 10}}, {}},
        {9.99, false, {{0, 10}}, {}},
        {12, true, {{0, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "time " << c.time << " keepAfter " << c.keepAfter);
        Project p = withClips({10});
        // The transition tells the two halves apart: the first half keeps it together with the
        // clip's id, the second half has a new id and no transition.
        p.clips[0].transition = Transition::fade;
        Editor& e = editing(p);
        e.setTime(c.time);
        e.timeline().trimToPlayhead(c.keepAfter);
        EXPECT_EQ(ranges(e.project()), c.after);
        EXPECT_EQ(seeks(e), c.seeks);
        const bool unchanged = c.after == Ranges{{0, 10}};
        EXPECT_EQ(steps(e), unchanged ? 0 : 1);
        if (!unchanged) {
            // The kept part after the playhead is the second half of a split.
            EXPECT_EQ(e.project().clips[0].id == p.clips[0].id, !c.keepAfter);
            EXPECT_EQ(e.project().clips[0].transition.has_value(), !c.keepAfter);
        }
    }
}

// With one mark missing the command reports an error but keeps the mark that is set, so the user
// can add the other and repeat the command.
TEST_F(ClipCommands, removeMarkedNeedsBothMarksAndTakesThemInEitherOrder) {
    Editor& e = editing(withClips({10}));
    e.timeline().setMarkIn(6);
    e.timeline().removeMarked();
    EXPECT_EQ(e.error(), "Marque a entrada (I) e a saída (O) antes");
    EXPECT_EQ(e.timeline().markIn(), 6);
    EXPECT_EQ(steps(e), 0);

    // Out now lies before in. The smaller mark is taken as the start, so 2–6 is removed and the
    // playhead goes to 2, where the remaining parts meet. Success clears both marks.
    e.timeline().setMarkOut(2);
    e.timeline().removeMarked();
    EXPECT_EQ(ranges(e.project()), (Ranges{{0, 2}, {6, 10}}));
    EXPECT_FALSE(e.timeline().markIn());
    EXPECT_FALSE(e.timeline().markOut());
    EXPECT_EQ(seeks(e), std::vector<double>{2});
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_EQ(ranges(e.project()), (Ranges{{0, 10}}));
}

// A clip, an overlay and a caption are selected together. One call must not take them all: the
// caption goes first and the items wait for a second call, which makes two separate steps.
TEST_F(ClipCommands, deleteSelectionRemovesTheCaptionTextBeforeAnyItem) {
    Project p = withClips({3, 3});
    p.words = {Word{"Oi", 0.0, 0.4}, Word{"gente.", 0.5, 1.0}};
    Overlay text = overlayAt(1, 2);
    p.overlays = {text};
    Editor& e = editing(p);
    e.setSelection(p.clips[1].id);
    e.setAlso({text.id});
    // Caption 0 covers both words, as the empty word list after the first delete shows.
    e.setSelectedCaption(0);
    e.timeline().deleteSelection();
    EXPECT_TRUE(e.project().words.empty());
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.selection(), p.clips[1].id);

    // The caption selection is gone by now, so this call removes the selected clip and the
    // additionally selected overlay in one step and empties both selections.
    e.timeline().deleteSelection();
    EXPECT_EQ(ranges(e.project()), (Ranges{{0, 3}}));
    EXPECT_TRUE(e.project().overlays.empty());
    EXPECT_FALSE(e.selection());
    EXPECT_TRUE(e.also().empty());
    EXPECT_EQ(steps(e), 2);

    // Nothing selected: nothing to undo afterwards.
    e.timeline().deleteSelection();
    EXPECT_EQ(steps(e), 2);
}

// The copy repeats the source range 2–5. With false it lands right behind the original, with true
// at index 0. The selection stays on the original, which lets the second call copy the same clip
// again.
TEST_F(ClipCommands, duplicateSelectedCopiesTheClipWithANewIdAndNoTransition) {
    Project p = withClips({2, 3, 4});
    p.clips[1].transition = Transition::fade;
    Editor& e = editing(p);
    e.timeline().duplicateSelected(false);
    EXPECT_EQ(steps(e), 0);

    e.setSelection(p.clips[1].id);
    e.timeline().duplicateSelected(false);
    ASSERT_EQ(e.project().clips.size(), 4u);
    const Clip& copy = e.project().clips[2];
    EXPECT_NE(copy.id, p.clips[1].id);
    EXPECT_FALSE(copy.transition);
    EXPECT_EQ(std::pair(copy.start, copy.end), std::pair(2.0, 5.0));
    EXPECT_EQ(e.selection(), p.clips[1].id);

    e.timeline().duplicateSelected(true);
    EXPECT_EQ(std::pair(e.project().clips[0].start, e.project().clips[0].end), std::pair(2.0, 5.0));
    EXPECT_EQ(steps(e), 2);
}

// The held piece covers 1/30 s of source at speed 1/30, so it plays for (1/30) / (1/30) = 1 s and
// the 10 s project grows to 11. It is inserted rather than taken out of the clip: the part behind
// it starts at 3 again.
TEST_F(ClipCommands, freezeFrameHoldsOneSilentSecondAtThePlayhead) {
    Editor& e = editing(withClips({10}));
    e.setTime(3);
    e.timeline().freezeFrame();
    const Project& p = e.project();
    EXPECT_NEAR(p.duration(), 11, 1e-9);
    ASSERT_EQ(p.clips.size(), 3u);
    EXPECT_EQ(std::pair(p.clips[0].start, p.clips[0].end), std::pair(0.0, 3.0));
    EXPECT_NEAR(p.clips[1].end - p.clips[1].start, 1.0 / 30, 1e-9);
    EXPECT_NEAR(*p.clips[1].speed, 1.0 / 30, 1e-9);
    EXPECT_EQ(p.clips[1].volume, 0);
    EXPECT_EQ(std::pair(p.clips[2].start, p.clips[2].end), std::pair(3.0, 10.0));
    EXPECT_EQ(steps(e), 1);

    // 30 lies past the 11 s end, where there is no clip to hold, so the step count stays.
    e.setTime(30);
    e.timeline().freezeFrame();
    EXPECT_EQ(steps(e), 1);
}

// The offset is added to the clip's end, then limited by the file's length if that is known. First
// 10 + 5 = 15; once 12 is measured, 15 + 100 is cut back to 12.
TEST_F(ClipCommands, trimClipStopsAtTheMeasuredLengthOfTheFile) {
    Project p = withClips({10});
    Editor& e = editing(p);
    e.timeline().trimClip(p.clips[0].id, 5, false);
    EXPECT_EQ(e.project().clips[0].end, 15);  // length unknown: the end follows the drag

    e.previews().durations[*p.source] = 12;
    e.timeline().trimClip(p.clips[0].id, 100, false);
    EXPECT_EQ(e.project().clips[0].end, 12);
    // An id that belongs to no clip is ignored; the two steps counted below are the two trims
    // above.
    e.timeline().trimClip(Uuid::random(), 1, true);
    EXPECT_EQ(steps(e), 2);
}

// The first clip's middle moves from 1 to 3.5, past the second clip's middle at 3 but short of the
// third's at 5, so the two first clips change places.
TEST_F(ClipCommands, moveClipReordersByTheDraggedMidpoint) {
    Project p = withClips({2, 2, 2});
    Editor& e = editing(p);
    e.timeline().moveClip(p.clips[0].id, 2.5);
    ASSERT_EQ(e.project().clips.size(), 3u);
    EXPECT_EQ(e.project().clips[0].id, p.clips[1].id);
    EXPECT_EQ(e.project().clips[1].id, p.clips[0].id);
    e.timeline().moveClip(p.clips[2].id, 0.1);  // stays where it is
    EXPECT_EQ(steps(e), 1);
}

TEST_F(ClipCommands, draggingTheOnlyClipSaysWhyItStaysAndRecordsNothing) {
    Project p = withClips({4});
    Editor& e = editing(p);
    e.timeline().moveClip(p.clips[0].id, 3);
    EXPECT_EQ(steps(e), 0);
    // ASSERT rather than EXPECT, because the next line dereferences the notice.
    ASSERT_TRUE(e.notice());
    EXPECT_NE(e.notice()->find("Só há um trecho"), std::string::npos);
}

// Clips 0–4 and 4–10 of one file; a spoken piece starts at 2.
class Dragging : public ClipCommands {
protected:
    // Source time and timeline time coincide here, since the clips follow each other from 0 in one
    // file. That is why an overlay's sourceStart can be compared directly with the snap targets at
    // 2 and 4.
    Editor& dragging(std::vector<Overlay> overlays) {
        Project p = withClips({4, 6});
        p.words = {Word{"Olá.", 2.0, 2.5}};
        p.overlays = std::move(overlays);
        return editing(p);
    }
};

// The overlay covers 1–3, so the dragged end lies at 3 + by. For 0.9 it reaches 3.9, snaps to 4
// and the length becomes 3. For -1.9 only 0.1 s would remain, and the minimum of 0.3 applies.
TEST_F(Dragging, stretchingKeepsTheStartSnapsTheEndAndKeepsAMinimumLength) {
    struct Case {
        double by;
        double duration;
    };
    const Case cases[] = {
        {-1.9, 0.3},   // end 0.1 after the start
        {0.9, 3.0},    // end at 3.9 snaps onto the cut at 4
        {6.95, 8.95},  // 0.05 before the end of the timeline, which is not a target
        {0.5, 2.5},    // nothing near
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        Overlay o = overlayAt(1, 2);
        Editor& e = dragging({o});
        // The last argument chooses what is dragged: true the end edge, false the whole overlay.
        e.timeline().drag(o.id, c.by, true);
        EXPECT_NEAR(e.project().overlays[0].duration, c.duration, 1e-9);
        EXPECT_EQ(e.project().overlays[0].sourceStart, 1);
    }
}

// The start lies at 1 + by. 2.1 is pulled to 2 while 1.87 stays, which puts the tolerance above
// 0.1 and no higher than 0.13. -4 is held at 0, and 21 is beyond the 10 s timeline, so that drag
// is dropped as a whole instead of being limited.
TEST_F(Dragging, movingOneOverlaySnapsToSpokenPiecesWithinTheTolerance) {
    struct Case {
        double by;
        double start;
        int steps;
    };
    const Case cases[] = {
        {1.1, 2.0, 1},   // 0.1 from the piece at 2
        {0.87, 1.87, 1}, // 0.13: no snap
        {-5, 0.0, 1},    // not before the start
        {20, 1.0, 0},    // past the end: nothing changes, no step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.by);
        Overlay o = overlayAt(1, 2);
        Editor& e = dragging({o});
        e.timeline().drag(o.id, c.by, false);
        EXPECT_NEAR(e.project().overlays[0].sourceStart, c.start, 1e-9);
        EXPECT_EQ(e.project().overlays[0].duration, 2);
        EXPECT_EQ(steps(e), c.steps);
    }
}

// Snapping is worked out once, for the dragged overlay, and the resulting distance is applied to
// the others. If each member snapped by itself, the gaps inside the group could change. The third
// overlay is in neither selection and must stay.
TEST_F(Dragging, aSelectedGroupMovesByTheDraggedOverlaysSnappedDistance) {
    Overlay a = overlayAt(1, 1), b = overlayAt(5, 1), loose = overlayAt(6, 1);
    Editor& e = dragging({a, b, loose});
    e.setSelection(a.id);
    e.setAlso({b.id});
    e.timeline().drag(a.id, 1.1, false);  // a snaps to 2, so both move by 1
    EXPECT_NEAR(e.project().overlays[0].sourceStart, 2, 1e-9);
    EXPECT_NEAR(e.project().overlays[1].sourceStart, 6, 1e-9);
    EXPECT_EQ(e.project().overlays[2].sourceStart, 6);
    EXPECT_EQ(steps(e), 1);

    // Every member would pass the end: nothing moves and nothing is recorded.
    e.timeline().drag(a.id, 30, false);
    EXPECT_EQ(steps(e), 1);
}

TEST_F(ClipCommands, setSpeedAllStoresOneSpeedAndRefusesImpossibleOnes) {
    Project p = withClips({2, 2});
    p.clips[0].curve = SpeedCurve::hero;
    p.clips[1].speed = 2;
    Editor& e = editing(p);
    // NaN and infinity need a check of their own: NaN compares false with everything, and infinity
    // is greater than zero.
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // Clears the previous message, so each bad value has to raise the error anew.
        e.setError(std::nullopt);
        e.timeline().setSpeedAll(bad);
        EXPECT_EQ(e.error(), "A velocidade precisa ser um número maior que zero") << bad;
    }
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(steps(e), 0);

    // A constant speed replaces both the curve of the first clip and the speed 2 of the second.
    e.timeline().setSpeedAll(1.5);
    for (const Clip& c : e.project().clips) {
        EXPECT_EQ(c.speed, 1.5);
        EXPECT_FALSE(c.curve);
    }
    // Normal speed is stored as no value at all, so such a clip is not told apart from one whose
    // speed was left alone.
    e.timeline().setSpeedAll(1);
    for (const Clip& c : e.project().clips) EXPECT_FALSE(c.speed);
    EXPECT_EQ(steps(e), 2);
}

// The first clip's speed and curve overwrite the 3 of the second clip and fill in the third. The
// card is compared as a whole, so a change to another of its fields would fail too.
TEST_F(ClipCommands, applyToAllCopiesTheRuleToEveryOtherClipButTheCard) {
    Project p = withClips({2, 2, 2, 1});
    p.clips[0].speed = 1.5;
    p.clips[0].curve = SpeedCurve::hero;
    p.clips[1].speed = 3;
    p.clips[3].card = true;
    Editor& e = editing(p);
    e.timeline().applyToAll(p.clips[0].id, ClipCopy::speed);
    for (int i : {1, 2}) {
        EXPECT_EQ(e.project().clips[size_t(i)].curve, SpeedCurve::hero);
        EXPECT_EQ(e.project().clips[size_t(i)].speed, 1.5);
    }
    EXPECT_EQ(e.project().clips[3], p.clips[3]);
    EXPECT_EQ(steps(e), 1);

    // Absent values are copied too.
    e.timeline().applyToAll(p.clips[2].id, ClipCopy::orientation);
    EXPECT_EQ(steps(e), 1);  // nobody had an orientation: nothing changed
    // Gives one clip a flip that the source clip lacks; copying the missing value has to clear it.
    e.change([](Project& q) { q.clips[0].flip = true; });
    e.timeline().applyToAll(p.clips[2].id, ClipCopy::orientation);
    EXPECT_FALSE(e.project().clips[0].flip);
}

// With an overlay selected, the playhead at 2.5 decides and picks the second clip, which covers
// 2–5. The extra selection is dropped, so the sheet works on one clip.
TEST_F(ClipCommands, abrirVelocidadeSelectsTheClipUnderThePlayheadWhenNoClipIs) {
    Project p = withClips({2, 3});
    Overlay o = overlayAt(0, 1);
    p.overlays = {o};
    Editor& e = editing(p);
    e.setSelection(o.id);
    e.setAlso({Uuid::random()});
    e.setTime(2.5);
    e.timeline().abrirVelocidade();
    EXPECT_EQ(e.selection(), p.clips[1].id);
    EXPECT_TRUE(e.also().empty());
    EXPECT_TRUE(e.sheets().velocidadeOpen());

    // Past the end of the 5 s timeline the last clip is taken. Selecting leaves the project as it
    // is, hence no step.
    e.setSelection(std::nullopt);
    e.setTime(40);
    e.timeline().abrirVelocidade();
    EXPECT_EQ(e.selection(), p.clips[1].id);
    EXPECT_EQ(steps(e), 0);

    // Without clips there is nothing to select, and the sheet stays closed.
    Editor& empty = editing(Project{});
    empty.timeline().abrirVelocidade();
    EXPECT_FALSE(empty.sheets().velocidadeOpen());
}

// 4.03 is 0.03 s from the cut at 4, too close to split. 7 is well inside the second clip, which
// becomes 4–7 and 7–10.
TEST_F(ClipCommands, splitRecordsAStepOnlyAwayFromACut) {
    Project p = withClips({4, 6});
    Editor& e = editing(p);
    e.setTime(4.03);
    e.timeline().split();
    EXPECT_EQ(steps(e), 0);
    e.setTime(7);
    e.timeline().split();
    EXPECT_EQ(ranges(e.project()), (Ranges{{0, 4}, {4, 7}, {7, 10}}));
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(e.notice());
}

TEST(EditorSnap, snapsOnlyWhenStrictlyCloserThanTheTolerance) {
    struct Case {
        double t;
        std::vector<double> times;
        double within;
        Timeline::Snapped expected;
    };
    // A distance of 0.5 does not count within 0.5 but does within 0.6. There 4.5 and 5.5 are
    // equally near to 5.0 and the first in the list wins. For 5.2 the distances are 0.7 and 0.3,
    // so the nearer 5.5 is taken even though it comes later.
    const Case cases[] = {
        {5.0, {4.5, 5.5}, 0.5, {5.0, false}},
        {5.0, {4.5, 5.5}, 0.6, {4.5, true}},
        {5.0, {}, 1, {5.0, false}},
        {5.2, {4.5, 5.5}, 0.6, {5.5, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(Timeline::snap(c.t, c.times, c.within), c.expected) << c.t;
}

}  // namespace
}  // namespace tovik::testing
