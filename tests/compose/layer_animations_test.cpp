/*
 * Checks the animations that enter(), leave(), loop(), show(), bounce() and move() attach to a
 * Layer. Each test places a layer, calls one or more of these, then inspects the stored Animation
 * by its key or samples the layer with at(t). Keys matter because a second animation under a used
 * key replaces the first, so effects that must coexist need different ones. Fill matters too:
 * entrances leave the layer's own values in force outside their time, while exits hold their last
 * value.
 */
#include "compose/layer_animations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tovik::Composer {
namespace {

constexpr double pi = std::numbers::pi;

Layer placed() { return Layer::withFrame({450, 650, 200, 100}); }  // centre (550, 700)

// A missing key is recorded as a failure without ending the test, and the shared empty Animation
// gives the returned reference something to bind to. Otherwise the result points into the layer,
// so read it before adding further animations.
const Animation& held(const Layer& l, const std::string& key) {
    const Animation* a = l.animation(key);
    EXPECT_NE(a, nullptr) << key;
    static Animation none;
    return a ? *a : none;
}

TEST(Entrances, fadeInAndMoveFromTheTableOffsets) {
    // Offsets count from the centre (550, 700), and y grows upwards: rise starts 80 below its
    // place and drop 140 above. Each movement ends at the layer's own value, so nothing jumps when
    // the animation stops applying.
    struct Case {
        TextAnimation animation;
        const char* key;
        KeyPath path;
        double from, to;
    } cases[] = {
        {TextAnimation::rise, "move", KeyPath::positionY, 700 - 80, 700},
        {TextAnimation::drop, "move", KeyPath::positionY, 700 + 140, 700},
        {TextAnimation::slide, "move", KeyPath::positionX, 550 - 320, 550},
        {TextAnimation::fromRight, "move", KeyPath::positionX, 550 + 320, 550},
        {TextAnimation::zoomIn, "cresce", KeyPath::scale, 0.3, 1},
        {TextAnimation::zoomOut, "cresce", KeyPath::scale, 2.2, 1},
        {TextAnimation::stretch, "estica", KeyPath::scaleX, 0.05, 1},
        {TextAnimation::spin, "gira", KeyPath::rotationZ, -pi, 0},
    };
    for (const Case& c : cases) {
        Layer l = placed();
        enter(l, c.animation, 2, 0.35);
        const Animation& fade = held(l, "entra");
        EXPECT_EQ(fade.path, KeyPath::opacity);
        EXPECT_EQ(fade.values.front().x, 0);
        EXPECT_EQ(fade.values.back().x, 1);
        const Animation& move = held(l, c.key);
        EXPECT_EQ(move.path, c.path) << c.key;
        EXPECT_DOUBLE_EQ(move.values.front().x, c.from);
        EXPECT_DOUBLE_EQ(move.values.back().x, c.to);
        EXPECT_EQ(move.begin, 2);
        EXPECT_EQ(move.duration, 0.35);
        EXPECT_EQ(move.timing, std::vector{TimingFunction::easeOut()});
        EXPECT_FALSE(move.fillsForwards);
        EXPECT_FALSE(move.removedOnCompletion);
    }
    // A spin also grows from 0.3, a plain fade adds nothing beyond "entra", and the typewriter
    // adds no animation here at all.
    Layer spin = placed();
    enter(spin, TextAnimation::spin, 2, 0.35);
    EXPECT_EQ(held(spin, "cresce").values.front().x, 0.3);
    Layer fade = placed();
    enter(fade, TextAnimation::fade, 2, 0.35);
    EXPECT_EQ(fade.animations.size(), 1u);
    Layer typed = placed();
    enter(typed, TextAnimation::typewriter, 2, 0.35);
    EXPECT_TRUE(typed.animations.empty());
}

TEST(Entrances, flickerAndBounceLastLongerThanTheDuration) {
    Layer flicker = placed();
    // The requested 0.4 s becomes 0.6 s, and the bounce's 0.5 s below becomes 0.7 s. Sampling
    // exactly at key times, such as 0.35 of the way, reads the key values themselves, whatever the
    // easing between them.
    enter(flicker, TextAnimation::flicker, 1, 0.4);
    ASSERT_EQ(flicker.animations.size(), 1u);
    const Animation& f = held(flicker, "entra");
    EXPECT_NEAR(f.duration, 0.6, 1e-12);
    EXPECT_EQ(f.keyTimes, (std::vector<double>{0, 0.2, 0.35, 0.55, 0.75, 1}));
    EXPECT_NEAR(flicker.at(1 + 0.6 * 0.35).opacity, 0, 1e-9);
    EXPECT_NEAR(flicker.at(1 + 0.6 * 0.75).opacity, 0.3, 1e-9);

    Layer bounce = placed();
    enter(bounce, TextAnimation::bounce, 1, 0.5);
    const Animation& b = held(bounce, "quica");
    EXPECT_NEAR(b.duration, 0.7, 1e-12);
    EXPECT_TRUE(b.timing.empty());
    EXPECT_NEAR(bounce.at(1 + 0.7 * 0.4).scaleX, 1.2, 1e-9);
    EXPECT_NEAR(bounce.at(1 + 0.7 * 0.65).scaleY, 0.9, 1e-9);
}

TEST(Entrances, haveNoFillSoALayerWithoutAWindowShowsBeforeIt) {
    Layer l = placed();
    enter(l, TextAnimation::rise, 3, 0.35);
    // At 1 s the entrance has not begun, so the layer stands fully visible at 700 and then jumps
    // to 620 at 3 s. Hiding it until then is the job of show().
    EXPECT_DOUBLE_EQ(l.at(1).opacity, 1);
    EXPECT_DOUBLE_EQ(l.at(1).positionY, 700);
    EXPECT_DOUBLE_EQ(l.at(3).positionY, 620);
    EXPECT_DOUBLE_EQ(l.at(3.36).positionY, 700);
}

TEST(Exits, endAtTheEndAndHoldTheirLastValue) {
    struct Case {
        ExitAnimation animation;
        const char* key;
        KeyPath path;
        double from, to;
    } cases[] = {
        {ExitAnimation::drop, "desce", KeyPath::positionY, 700, 580},
        {ExitAnimation::rise, "sobe", KeyPath::positionY, 700, 820},
        {ExitAnimation::shrink, "encolhe", KeyPath::scale, 1, 0.1},
        {ExitAnimation::grow, "aumenta", KeyPath::scale, 1, 2.2},
        {ExitAnimation::slide, "desliza", KeyPath::positionX, 550, 950},
        {ExitAnimation::toLeft, "desliza", KeyPath::positionX, 550, 150},
        {ExitAnimation::squash, "achata", KeyPath::scaleY, 1, 0.05},
    };
    for (const Case& c : cases) {
        Layer l = placed();
        // The third argument is the moment the exit ends, not when it begins: 5 − 0.3 gives a
        // start of 4.7.
        leave(l, c.animation, 5, 0.3);
        const Animation& out = held(l, c.key);
        EXPECT_EQ(out.path, c.path) << c.key;
        EXPECT_NEAR(out.begin, 4.7, 1e-12);
        EXPECT_EQ(out.duration, 0.3);
        EXPECT_TRUE(out.fillsForwards);
        EXPECT_EQ(out.timing, std::vector{TimingFunction::easeIn()});
        EXPECT_DOUBLE_EQ(out.values.back().x, c.to);
        // Long after the end: invisible, at the final offset or scale.
        Layer::State s = l.at(60);
        EXPECT_DOUBLE_EQ(s.opacity, 0);
        // Reads back the property that the case animates; KeyPath::scale falls through to scaleX.
        double value = c.path == KeyPath::positionY ? s.positionY
                       : c.path == KeyPath::positionX ? s.positionX
                       : c.path == KeyPath::scaleY    ? s.scaleY
                                                      : s.scaleX;
        EXPECT_DOUBLE_EQ(value, c.to) << c.key;
    }
}

TEST(Exits, longerThanTheirEndStartAtTimeZero) {
    Layer l = placed();
    // The start would be 0.2 − 0.3 = −0.1, before the timeline, so it is moved to
    // kBeginTimeAtZero.
    leave(l, ExitAnimation::fade, 0.2, 0.3);
    EXPECT_EQ(held(l, "sai").begin, kBeginTimeAtZero);
    Layer flicker = placed();
    leave(flicker, ExitAnimation::flicker, 2, 0.5);
    // The flicker drives the opacity itself and ends at 0, so it needs no separate fade-out.
    EXPECT_EQ(flicker.animations.size(), 1u);
    EXPECT_EQ(held(flicker, "sai").values.back().x, 0);
    EXPECT_DOUBLE_EQ(flicker.at(9).opacity, 0);
}

TEST(Exits, aSpinTurnsOutUnderItsOwnKeyBesideASpinEntrance) {
    Layer l = placed();
    enter(l, TextAnimation::spin, 1, 0.35);
    leave(l, ExitAnimation::spin, 4, 0.3);
    int rotations = 0;
    // Counts by property instead of key: had both spins used one key, the exit would have replaced
    // the entrance and left a single rotation.
    for (const Animation& a : l.animations) rotations += a.path == KeyPath::rotationZ;
    EXPECT_EQ(rotations, 2);
    EXPECT_NEAR(l.at(1).rotation, -pi, 1e-9);
    EXPECT_NEAR(l.at(5).rotation, pi, 1e-9);
    // The exit's shrink stands under "encolhe", beside the entrance's grow.
    EXPECT_NE(l.animation("cresce"), nullptr);
    EXPECT_NE(l.animation("encolhe"), nullptr);
}

TEST(Loops, repeatOverTheSpanAndStopPartWay) {
    Layer pulse = placed();
    loop(pulse, LoopAnimation::pulse, 1, 3.3);
    const Animation& p = held(pulse, "loop");
    EXPECT_TRUE(p.additive);
    EXPECT_TRUE(p.autoreverses);
    // One pulse takes 1 s, half a second out and half back, so the 2.3 s span gives 2.3 repeats
    // and the last one is cut short. Being additive, its peak adds 0.08 to the layer's own scale
    // of 1.
    EXPECT_NEAR(p.repeatCount, 2.3f, 1e-6);
    EXPECT_NEAR(pulse.at(1.5).scaleX, 1.08, 1e-9);
    EXPECT_NEAR(pulse.at(2).scaleX, 1, 1e-9);
    EXPECT_DOUBLE_EQ(pulse.at(3.4).scaleX, 1);

    Layer spin = placed();
    loop(spin, LoopAnimation::spin, 0, 2.3);
    const Animation& s = held(spin, "loop");
    EXPECT_EQ(s.begin, kBeginTimeAtZero);
    EXPECT_FALSE(s.autoreverses);
    // A turn takes 2 s, so 2.3 s holds 1.15 turns. It does not reverse, and after 1 s it is half a
    // turn round, at −π.
    EXPECT_NEAR(s.repeatCount, 1.15f, 1e-6);
    EXPECT_NEAR(spin.at(1).rotation, -pi, 1e-9);

    Layer blink = placed();
    loop(blink, LoopAnimation::blink, 0, 4);
    EXPECT_NEAR(blink.at(0.4).opacity, 0.3, 1e-9);

    Layer none = placed();
    // An empty span adds nothing, so no animation with a repeat count of zero is left behind.
    loop(none, LoopAnimation::shake, 3, 3);
    EXPECT_TRUE(none.animations.empty());
}

TEST(Windows, showOnlyInsideTheirSpan) {
    Layer l = placed();
    show(l, 2, 4);
    // The window includes its start and excludes its end: at 2 the layer shows, at 4 it is hidden.
    EXPECT_EQ(l.at(1.9).opacity, 0);
    EXPECT_EQ(l.at(2).opacity, 1);
    EXPECT_EQ(l.at(3.99).opacity, 1);
    EXPECT_EQ(l.at(4).opacity, 0);
    Layer zero = placed();
    show(zero, 0, 1);
    EXPECT_EQ(zero.animations[0].begin, kBeginTimeAtZero);
    EXPECT_EQ(zero.at(0).opacity, 1);
    // An empty window (2 to 2) and a reversed one (2 to 1) hide the layer at the sampled times
    // instead of leaving it visible.
    for (double to : {2.0, 1.0}) {
        Layer reversed = placed();
        show(reversed, 2, to);
        for (double t : {0.0, 1.5, 2.0, 3.0}) EXPECT_EQ(reversed.at(t).opacity, 0);
    }
}

TEST(Windows, anEntranceOverridesTheWindowAndAnExitKeepsItHidden) {
    Layer l = placed();
    show(l, 2, 5);
    enter(l, TextAnimation::fade, 2, 0.4);
    leave(l, ExitAnimation::fade, 5, 0.4);
    // At 2.2 the window alone would give 1, but the fade is halfway through its 0.4 s, so its
    // eased value must win. At 7 both the window and the exit's held value leave the layer hidden.
    EXPECT_NEAR(l.at(2.2).opacity, TimingFunction::easeOut()(0.5), 1e-9);
    EXPECT_EQ(l.at(3).opacity, 1);
    EXPECT_EQ(l.at(7).opacity, 0);
}

TEST(Targets, groupAnOverlayBelowFullOpacity) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    Overlay o;
    EXPECT_EQ(&target(o, root), &root);
    // Opacity of 1 or more needs no group, so the root itself is returned and nothing is added.
    // Below 1 a group of the root's size carries the opacity, with −0.5 raised to 0, and the
    // overlay's parts fade as one.
    o.opacity = 1.2;
    EXPECT_EQ(&target(o, root), &root);
    o.opacity = -0.5;
    Layer& group = target(o, root);
    EXPECT_NE(&group, &root);
    EXPECT_EQ(group.opacity, 0);
    EXPECT_EQ(group.frame(), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(root.sublayers.size(), 1u);
}

TEST(Pops, lastAFifthOfASecondAndReplaceEachOther) {
    Layer l = placed();
    bounce(l, 0, {0.8, 1.06, 1.0});
    const Animation& p = held(l, "pop");
    EXPECT_EQ(p.begin, kBeginTimeAtZero);
    EXPECT_EQ(p.duration, 0.18);
    EXPECT_EQ(p.keyTimes, (std::vector<double>{0, 0.6, 1}));
    // The middle key stands at 0.6 of 0.18 s, which is 0.108 s, where the scale reaches its
    // overshoot of 1.06.
    EXPECT_NEAR(l.at(0.108).scaleX, 1.06, 1e-9);
    // A second pop takes over the same key, so just the one at 2 s remains and the layer has its
    // own scale at 1 s.
    bounce(l, 2, {0.7, 1.08, 1.0});
    EXPECT_EQ(l.animations.size(), 1u);
    EXPECT_EQ(held(l, "pop").values.front().x, 0.7);
    EXPECT_EQ(l.at(1).scaleX, 1);
}

TEST(KeyframeMotion, holdsTheFirstAndLastKeysAroundTheirTimes) {
    Layer l = placed();
    // Key times count from the start of the span. In the 4 s from 10 to 14, keys at 1 and 3 lie at
    // fractions 0.25 and 0.75; the first and last values are repeated at 0 and 1 to hold the layer
    // still around them.
    std::vector<Keyframe> keys{{1, 0.5, 0.5, 1}, {3, 0.6, 0.4, 2}};
    move(l, keys, 10, 14, [](const Keyframe& k) { return KeyDelta{1000 * (k.x - 0.5), 1000 * (k.y - 0.5), k.scale}; });
    const Animation& m = held(l, "movimento");
    EXPECT_EQ(m.keyTimes, (std::vector<double>{0, 0.25, 0.75, 1}));
    ASSERT_EQ(m.values.size(), 4u);
    EXPECT_EQ(m.values[0], m.values[1]);
    EXPECT_EQ(m.values[2], m.values[3]);
    EXPECT_TRUE(m.additive);
    // Four values have three intervals, and each interval takes its own timing function.
    EXPECT_EQ(m.timing.size(), 3u);
    EXPECT_EQ(m.begin, 10);
    EXPECT_EQ(m.duration, 4);
    const Animation& grow = held(l, "movimento-tamanho");
    EXPECT_EQ(grow.values.back().x, 1);  // scale 2 added to the layer's own 1
    EXPECT_NEAR(l.at(11).translationX, 0, 1e-9);
    // The last key moves x by 1000 × (0.6 − 0.5) = 100 and y by 1000 × (0.4 − 0.5) = −100, and
    // both still hold at 13.5, after that key's time of 13.
    EXPECT_NEAR(l.at(13.5).translationX, 100, 1e-9);
    EXPECT_NEAR(l.at(13.5).translationY, -100, 1e-9);
    EXPECT_NEAR(l.at(13.5).scaleX, 2, 1e-9);
    EXPECT_NEAR(l.at(12).translationX, 50, 1e-9);  // eased midway
    EXPECT_EQ(l.at(15).translationX, 0);  // no fill after the span
}

TEST(KeyframeMotion, addsNothingWithoutTwoKeysInsideTheSpan) {
    auto unit = [](const Keyframe& k) { return KeyDelta{k.x, k.y, k.scale}; };
    Layer one = placed();
    // The span lasts 4 s, so the key at 9 falls outside and one key is left, which makes no
    // motion. The next two cases have no key inside and no span at all.
    move(one, {{1, 0.5, 0.5, 1}, {9, 0.6, 0.5, 1}}, 0, 4, unit);
    EXPECT_TRUE(one.animations.empty());
    Layer late = placed();
    move(late, {{5, 0.5, 0.5, 1}, {6, 0.6, 0.5, 1}}, 0, 4, unit);
    EXPECT_TRUE(late.animations.empty());
    Layer empty = placed();
    move(empty, {{0, 0.5, 0.5, 1}, {0, 0.6, 0.5, 1}}, 4, 4, unit);
    EXPECT_TRUE(empty.animations.empty());
    Layer flat = placed();
    // Both keys have scale 1, so the position moves but no size animation is added.
    move(flat, {{0, 0.5, 0.5, 1}, {1, 0.6, 0.5, 1}}, 0, 4, unit);
    EXPECT_NE(flat.animation("movimento"), nullptr);
    EXPECT_EQ(flat.animation("movimento-tamanho"), nullptr);
    EXPECT_EQ(flat.animation("movimento")->begin, kBeginTimeAtZero);
}

}  // namespace
}  // namespace tovik::Composer
