/*
 * Exercises the commands that place, resize, turn, animate and trim the selected overlay. An
 * overlay without keys keeps its place and size in its own fields; once it has keys, moving and
 * resizing write a key at the playhead instead, so many tests set the time first. Moves, resizes
 * and turns wait for a pause on the test clock before they become one history step. Adding or
 * clearing keys and setting the start or end are recorded at once.
 */
#include "editor_fixture.h"
#include "editor/overlays.h"

#include <cmath>
#include <limits>

namespace tovik::testing {
namespace {

// The overlay runs from 2 to 5 s, so a key time is the playhead minus 2, and the playhead must lie
// in that span for the key commands to act.
class OverlayGeometry : public EditorTest {
protected:
    // One overlay of `kind` at timeline 2.0 s lasting 3 s, selected, in a
    // video of `length` seconds.
    Editor& editing(Overlay::Kind kind = Overlay::Kind::text, double length = 10) {
        Project p = withClips({length});
        Overlay o;
        o.kind = kind, o.sourceStart = 2, o.duration = 3, o.y = 0.75;
        p.overlays = {o};
        Editor& e = opened(p);
        e.setSelection(o.id);
        return e;
    }
    static const Overlay& overlay(const Editor& e) { return e.project().overlays.front(); }
    // Gives the selected overlay keys without recording a step of the test's own.
    static void keyed(Editor& e, std::vector<Keyframe> keys) {
        e.editProject([&](Project& p) { p.overlays.front().keys = std::move(keys); });
        // Settles the edit now, so it is not left pending to join the step of the command under
        // test. Take history counts after this call.
        e.flushPendingCommit();
    }
    // value() throws when no clip plays the overlay, so use this only where it is still on the
    // timeline.
    double start(const Editor& e) { return e.project().timelineTime(overlay(e).sourceStart, overlay(e).file).value(); }
};

// Just outside an edge the time is held to the span: 1.9995 gives 0 and 5.0005 gives 3, while
// 1.998 and 5.002 are too far and give none. In a 4 s video the overlay is cut, so the playhead at
// the end gives 4 − 2 = 2.
TEST_F(OverlayGeometry, keyTimeCountsFromTheStartWithAMillisecondEitherSide) {
    struct Case {
        double length;
        double playhead;
        std::optional<double> t;
    };
    for (const Case& c : {Case{10, 1.9995, 0.0}, Case{10, 1.998, {}}, Case{10, 3.5, 1.5}, Case{10, 5.0005, 3.0},
                          Case{10, 5.002, {}}, Case{4, 4.0, 2.0}}) {
        Editor& e = editing(Overlay::Kind::text, c.length);
        e.setTime(c.playhead);
        auto t = e.overlays().keyTime(overlay(e));
        ASSERT_EQ(t.has_value(), c.t.has_value()) << c.playhead;
        if (t) {
            EXPECT_NEAR(*t, *c.t, 1e-9) << c.playhead;
        }
    }
    Editor& e = editing();
    Overlay cut = overlay(e);
    // The playhead equals this start exactly, yet there is no key time, because no clip plays
    // source second 12.
    cut.sourceStart = 12;  // past the only clip
    e.setTime(12);
    EXPECT_FALSE(e.overlays().keyTime(cut));
}

// The stored size is the gesture's starting size times the factor, held to 20–300 for texts and
// 0.3–3 for shapes: 96 × 4 = 384 becomes 300 and 96 × 0.1 = 9.6 becomes 20. Kinds without a size
// get nothing stored and no step.
TEST_F(OverlayGeometry, resizeLimitsTextsAndShapesAndLeavesOtherKindsAlone) {
    struct Case {
        Overlay::Kind kind;
        std::optional<double> size;  // what the gesture starts from
        double factor;
        std::optional<double> stored;
    };
    for (const Case& c : {Case{Overlay::Kind::text, 96, 4, 300}, Case{Overlay::Kind::text, 96, 0.1, 20},
                          Case{Overlay::Kind::text, 96, 1.5, 144}, Case{Overlay::Kind::shape, 1, 5, 3},
                          Case{Overlay::Kind::shape, 1, 0.1, 0.3}, Case{Overlay::Kind::zoom, {}, 2, {}},
                          Case{Overlay::Kind::card, {}, 2, {}}}) {
        Editor& e = editing(c.kind);
        const size_t steps = e.history().size();
        auto from = e.overlays().overlaySize();
        EXPECT_EQ(from, c.size);
        e.overlays().resizeOverlay(from.value_or(1), c.factor);
        EXPECT_EQ(overlay(e).size, c.stored);
        // The resize is recorded only after a pause, so the clock must move before the history is
        // counted.
        clock->advance(150);
        EXPECT_EQ(e.history().size(), steps + (c.stored ? 1 : 0)) << int(c.kind);
    }
}

// With keys the scale has its own limits, 0.2 to 5: 2 × 4 = 8 becomes 5 and 1 × 0.1 becomes 0.2.
// The overlay's own size stays unset, and a playhead outside the span changes nothing.
TEST_F(OverlayGeometry, resizingAKeyedOverlayKeysItsScaleAtThePlayhead) {
    Editor& e = editing();
    keyed(e, {{0, 0.3, 0.4, 1}, {2, 0.7, 0.6, 2}});
    e.setTime(4);  // key time 2: the second key
    EXPECT_EQ(e.overlays().overlaySize(), 2);
    e.overlays().resizeOverlay(2, 4);
    ASSERT_EQ(overlay(e).keys->size(), 2u);
    EXPECT_EQ(overlay(e).keys->back(), (Keyframe{2, 0.7, 0.6, 5}));
    EXPECT_FALSE(overlay(e).size);
    e.setTime(3);  // between the keys: a new key where the motion is
    // Read before the resize, while the place at time 1 still comes from the two keys around it;
    // the new key must keep that place.
    auto m = overlay(e).motion(1);
    e.overlays().resizeOverlay(1, 0.1);
    ASSERT_EQ(overlay(e).keys->size(), 3u);
    EXPECT_EQ((*overlay(e).keys)[1], (Keyframe{1, m->x, m->y, 0.2}));
    const Project before = e.project();
    e.setTime(8);  // outside
    e.overlays().resizeOverlay(1, 2);
    EXPECT_EQ(e.project(), before);
}

// y is held to 0.1–0.9 and x to 0.05–0.95, and a value near the middle snaps to 0.5: 0.476 does,
// 0.53 does not. The first guide flag goes with x and the second with y, and each is set when its
// axis snaps.
TEST_F(OverlayGeometry, moveTextLimitsSnapsAndShowsTheGuides) {
    struct Case {
        double y;
        std::optional<double> x;
        double storedY;
        std::optional<double> storedX;
        Guides guides;
    };
    for (const Case& c : {Case{0.51, 0.49, 0.5, 0.5, {true, true}}, Case{0.02, {}, 0.1, {}, {false, false}},
                          Case{0.3, 0.99, 0.3, 0.95, {false, false}}, Case{0.95, 0.53, 0.9, 0.53, {false, false}},
                          Case{0.476, 0.01, 0.5, 0.05, {false, true}}}) {
        Editor& e = editing();
        e.overlays().moveText(c.y, c.x);
        EXPECT_EQ(overlay(e).y, c.storedY) << c.y;
        EXPECT_EQ(overlay(e).x, c.storedX) << c.y;
        EXPECT_EQ(e.overlays().guides(), c.guides) << c.y;
    }
}

// A move without x keeps the x of the motion at that moment, here 0.3, and the scale 1.5 is
// carried along. The second move, at the same playhead, changes the same key and does not add one.
TEST_F(OverlayGeometry, movingAKeyedOverlayKeysItsPlaceAndKeepsItsOwn) {
    Editor& e = editing(Overlay::Kind::shape);
    keyed(e, {{0, 0.3, 0.4, 1.5}});
    e.setTime(3);
    e.overlays().moveText(0.2, std::nullopt);
    EXPECT_EQ(overlay(e).keys, (std::vector<Keyframe>{{0, 0.3, 0.4, 1.5}, {1, 0.3, 0.2, 1.5}}));
    e.overlays().moveText(0.2, 0.7);
    EXPECT_EQ(overlay(e).keys->back(), (Keyframe{1, 0.7, 0.2, 1.5}));
    EXPECT_EQ(overlay(e).y, 0.75);
    EXPECT_FALSE(overlay(e).x);
}

// A media overlay with a layout of its own is moved itself. A selected card and an empty selection
// both send the move to the captions, creating their style if there is none, with the same limits
// and snapping as for a text.
TEST_F(OverlayGeometry, moveTextMovesTheCaptionsWhenNoPlacedOverlayIsSelected) {
    Editor& windowed = editing(Overlay::Kind::media);
    windowed.editProject([](Project& p) { p.overlays.front().layout = MediaLayout::react; });
    windowed.overlays().moveText(0.2, 0.3);
    EXPECT_EQ(overlay(windowed).y, 0.2);
    EXPECT_FALSE(windowed.project().captionStyle);

    for (bool selected : {true, false}) {
        Editor& e = editing(Overlay::Kind::card);
        if (!selected) e.setSelection(std::nullopt);
        e.overlays().moveText(0.49, 0.99);
        EXPECT_EQ(overlay(e).y, 0.75);
        ASSERT_TRUE(e.project().captionStyle);
        EXPECT_EQ(e.project().captionStyle->y, 0.5);
        EXPECT_EQ(e.project().captionStyle->x, 0.95);
        EXPECT_EQ(e.overlays().guides(), (Guides{false, true}));
    }
}

// Angles fold into −180 to 180, then snap when within about 3° of a right angle: 370 becomes 10,
// −183 folds to 177 and snaps to 180, and 86 stays. A result of 0 is stored as no rotation, so 363
// and 722 leave the field empty.
TEST_F(OverlayGeometry, rotationFoldsIntoAHalfTurnAndSnapsToRightAngles) {
    struct Case {
        double degrees;
        std::optional<double> stored;
    };
    for (const Case& c : {Case{370, 10}, Case{-190, 170}, Case{363, {}}, Case{-2, {}}, Case{88, 90}, Case{-183, 180},
                          Case{-177, -180}, Case{45, 45}, Case{722, {}}, Case{86, 86}, Case{-94.5, -94.5}}) {
        Editor& e = editing();
        e.overlays().setRotation(c.degrees);
        EXPECT_EQ(overlay(e).rotation, c.stored) << c.degrees;
    }
}

// The 50 ms gaps are too short to end a gesture, so the move, the turn and the resize join into
// one step once 150 ms have passed.
TEST_F(OverlayGeometry, gesturesBecomeOneStepPerPause) {
    Editor& e = editing();
    const size_t steps = e.history().size();
    e.overlays().moveText(0.3, 0.3);
    clock->advance(50);
    e.overlays().setRotation(20);
    clock->advance(50);
    e.overlays().resizeOverlay(96, 1.2);
    clock->advance(150);
    EXPECT_EQ(e.history().size(), steps + 1);
    // Setting the same angle leaves the project equal, so even after the pause there is no second
    // step.
    e.overlays().setRotation(20);  // nothing new
    clock->advance(150);
    EXPECT_EQ(e.history().size(), steps + 1);
}

// NaN fails every ordered comparison, so range limits alone would not reliably stop it. Such
// arguments must be refused before anything is written; a key scale of 0 is a number but is
// refused as well.
TEST_F(OverlayGeometry, argumentsThatAreNotNumbersChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<const char*, std::function<void(Editor&)>>> commands = {
        {"moveText y", [&](Editor& e) { e.overlays().moveText(nan, 0.3); }},
        {"moveText x", [&](Editor& e) { e.overlays().moveText(0.3, inf); }},
        {"resizeOverlay", [&](Editor& e) { e.overlays().resizeOverlay(96, nan); }},
        {"setKeyScale", [&](Editor& e) { e.overlays().setKeyScale(inf); }},
        {"setKeyScale 0", [&](Editor& e) { e.overlays().setKeyScale(0); }},
        {"setRotation", [&](Editor& e) { e.overlays().setRotation(inf); }},
        {"setOverlayStart", [&](Editor& e) { e.overlays().setOverlayStart(nan, true); }},
        {"setOverlayEnd", [&](Editor& e) { e.overlays().setOverlayEnd(-inf); }},
    };
    for (const auto& [name, command] : commands) {
        Editor& e = editing();
        // Puts the playhead inside the overlay, so a refusal comes from the argument and not from
        // the time.
        e.setTime(3);
        const Project before = e.project();
        command(e);
        // Lets the pause run out, so that an edit left pending would show up in the history.
        clock->advance(150);
        EXPECT_EQ(e.project(), before) << name;
        EXPECT_EQ(e.history().size(), 1u) << name;
    }
}

// The first key is made from the overlay's current look: time 3 − 2 = 1, the middle 0.5 for the
// unset x, its y and scale 1. A key added 0.03 s later replaces it, leaving one key at 1.03.
TEST_F(OverlayGeometry, addKeyNeedsThePlayheadInsideAndMergesNearKeys) {
    Editor& e = editing();
    e.setTime(8);
    e.overlays().addKey();
    EXPECT_EQ(e.error(), "Leve a linha vermelha para dentro do bloco selecionado");
    EXPECT_FALSE(overlay(e).keys);
    EXPECT_EQ(e.history().size(), 1u);

    e.setTime(3);
    e.overlays().addKey();
    EXPECT_EQ(overlay(e).keys, (std::vector<Keyframe>{{1, 0.5, 0.75, 1}}));
    EXPECT_EQ(e.history().size(), 2u);
    e.setTime(3.03);
    e.overlays().addKey();
    ASSERT_EQ(overlay(e).keys->size(), 1u);
    EXPECT_NEAR(overlay(e).keys->front().t, 1.03, 1e-9);
}

// The place comes from the first key, wherever the playhead is. Its scale of 3 is not turned into
// a size, and clearing an overlay without keys records no step.
TEST_F(OverlayGeometry, clearKeysLeavesTheOverlayWhereItsMotionBegan) {
    Editor& e = editing();
    e.overlays().clearKeys();  // nothing to clear
    EXPECT_EQ(e.history().size(), 1u);
    keyed(e, {{0, 0.2, 0.8, 3}, {1, 0.6, 0.1, 1}});
    const size_t steps = e.history().size();
    e.overlays().clearKeys();
    EXPECT_FALSE(overlay(e).keys);
    EXPECT_EQ(overlay(e).x, 0.2);
    EXPECT_EQ(overlay(e).y, 0.8);
    EXPECT_FALSE(overlay(e).size);
    EXPECT_EQ(e.history().size(), steps + 1);
}

// With keepEnd the start moves alone and the duration absorbs the change; without it the whole
// overlay shifts. So −1 gives 0 with 3 s or, keeping the end at 5, with 5 s. A start of 7 beyond
// that end leaves the minimum of 0.1 s, and an end of 30 is held to 10, giving 8 s.
TEST_F(OverlayGeometry, startAndEndStayOnTheTimelineAndKeepATenthOfASecond) {
    struct Case {
        bool end;  // setOverlayEnd, else setOverlayStart
        double to;
        bool keepEnd;
        double start, duration;
    };
    // The overlay runs 2–5 s of a 10 s timeline.
    for (const Case& c : {Case{false, -1, false, 0, 3}, Case{false, -1, true, 0, 5}, Case{false, 20, false, 9.9, 3},
                          Case{false, 7, true, 7, 0.1}, Case{false, 3, true, 3, 2}, Case{true, 1, false, 2, 0.1},
                          Case{true, 30, false, 2, 8}, Case{true, 4, false, 2, 2}}) {
        Editor& e = editing();
        if (c.end)
            e.overlays().setOverlayEnd(c.to);
        else
            e.overlays().setOverlayStart(c.to, c.keepEnd);
        EXPECT_NEAR(start(e), c.start, 1e-9) << c.end << " " << c.to;
        EXPECT_NEAR(overlay(e).duration, c.duration, 1e-9) << c.end << " " << c.to;
        // One entry from opening and one from the command, with no clock advance in between.
        EXPECT_EQ(e.history().size(), 2u);
        EXPECT_EQ(e.committed(), e.project());
    }
}

// The first three commands have a selected overlay that no clip plays; the others have no
// selection. addKey() stays silent without a selection, unlike with the playhead outside a
// selected overlay, where it sets an error.
TEST_F(OverlayGeometry, commandsWithoutASelectedOverlayOrItsSpanDoNothing) {
    Editor& e = editing();
    e.editProject([](Project& p) { p.overlays.front().sourceStart = 40; });  // cut away
    e.flushPendingCommit();
    const Project before = e.project();
    e.overlays().setOverlayStart(1, false);
    e.overlays().setOverlayEnd(9);
    e.overlays().setKeyScale(2);
    e.setSelection(std::nullopt);
    e.overlays().addKey();
    e.overlays().clearKeys();
    e.overlays().setRotation(30);
    e.overlays().resizeOverlay(96, 2);
    clock->advance(150);
    EXPECT_EQ(e.project(), before);
    EXPECT_FALSE(e.error());
    EXPECT_FALSE(e.overlays().overlaySize());
}

}  // namespace
}  // namespace tovik::testing
