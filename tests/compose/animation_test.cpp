/*
 * Checks how an animation turns a time into a value and how a layer combines its animations with
 * its own model values. The first tests ask single animations for values around their start, end,
 * repeats and key times. The later ones add animations to a Layer, where order, key and the
 * additive flag decide the result, and then turn the layer's state into a matrix.
 */
#include "compose/animation.h"
#include "compose/layer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::Composer {
namespace {

// An inactive animation yields NaN, which equals nothing, so a numeric expectation fails instead
// of passing on a default 0.
double at(const Animation& a, double t) { return a.valueAt(t).value_or(AnimationValue{NAN, NAN}).x; }

TEST(Animations, actOnlyInsideTheirActiveTimeUnlessTheyFillForwards) {
    // From 0 to 1, beginning at 2 s and lasting 1 s: active from 2 inclusive to 3 exclusive.
    Animation a = Animation::basic(KeyPath::opacity, 0, 1, 2, 1);
    EXPECT_FALSE(a.valueAt(1.99));
    EXPECT_DOUBLE_EQ(at(a, 2), 0);
    EXPECT_DOUBLE_EQ(at(a, 2.5), 0.5);
    EXPECT_FALSE(a.valueAt(3));
    a.fillsForwards = true;
    EXPECT_DOUBLE_EQ(at(a, 3), 1);
    EXPECT_DOUBLE_EQ(at(a, 100), 1);
    // Filling forwards holds the last value after the end; it does not reach back before the
    // start.
    EXPECT_FALSE(a.valueAt(1.5));
}

TEST(Animations, timingFunctionsShapeTheProgress) {
    Animation out = Animation::basic(KeyPath::opacity, 0, 1, 0, 1, TimingFunction::easeOut());
    Animation in = Animation::basic(KeyPath::opacity, 0, 1, 0, 1, TimingFunction::easeIn());
    Animation both = Animation::basic(KeyPath::opacity, 0, 1, 0, 1, TimingFunction::easeInEaseOut());
    EXPECT_GT(at(out, 0.25), 0.25 + 0.1);
    EXPECT_LT(at(in, 0.25), 0.25 - 0.1);
    EXPECT_NEAR(at(both, 0.5), 0.5, 1e-6);
    EXPECT_NEAR(at(out, 0.999999), 1, 1e-4);
}

TEST(Animations, keyframesMoveLinearlyBetweenKeyTimes) {
    Animation a = Animation::keyframes(KeyPath::scale, {0.2, 1.2, 0.9}, {0, 0.4, 1}, 0, 1);
    EXPECT_NEAR(at(a, 0.2), 0.7, 1e-12);
    EXPECT_NEAR(at(a, 0.4), 1.2, 1e-12);
    // 0.7 is halfway from key time 0.4 to 1, so the value is halfway from 1.2 to 0.9.
    EXPECT_NEAR(at(a, 0.7), 1.05, 1e-12);
}

TEST(Animations, fractionalRepeatsWithAutoreverseStopPartWay) {
    Animation pulse = Animation::basic(KeyPath::scale, 0, 0.08, 0, 0.5);
    pulse.autoreverses = true;
    pulse.repeatCount = 2.3f;
    EXPECT_NEAR(at(pulse, 0.25), 0.04, 1e-12);
    EXPECT_NEAR(at(pulse, 0.75), 0.04, 1e-12);  // on its way back
    // Out and back take 1 s together, so 2.3 repeats end at 2.3 s. At 2.1 the third round is 0.1 s
    // into its 0.5 s way out, a fifth of 0.08. The looser tolerance allows for repeatCount being a
    // float.
    EXPECT_NEAR(at(pulse, 2.1), 0.08 * 0.2, 1e-6);
    EXPECT_NEAR(pulse.activeEnd(), 2.3, 1e-6);
    EXPECT_FALSE(pulse.valueAt(2.31));
}

TEST(Animations, anEmptyOrReversedDurationNeverActs) {
    EXPECT_FALSE(Animation::basic(KeyPath::opacity, 1, 1, 2, 0).valueAt(2));
    EXPECT_FALSE(Animation::basic(KeyPath::opacity, 1, 1, 2, -1).valueAt(1.5));
}

TEST(Layers, aKeyReplacesTheAnimationHeldUnderIt) {
    Layer l;
    Animation a = Animation::basic(KeyPath::scale, 1, 2, 0, 1);
    a.key = "pop";
    l.add(a);
    a.values = {{3, 0}, {4, 0}};
    l.add(a);
    ASSERT_EQ(l.animations.size(), 1u);
    EXPECT_EQ(l.animations[0].values[0].x, 3);
    l.add(Animation::basic(KeyPath::scale, 1, 2, 0, 1));  // no key: kept beside
    l.add(Animation::basic(KeyPath::scale, 1, 2, 0, 1));
    EXPECT_EQ(l.animations.size(), 3u);
}

TEST(Layers, laterAnimationsWinAndAdditiveOnesAdd) {
    Layer l;
    l.opacity = 0;
    l.add(Animation::basic(KeyPath::opacity, 1, 1, 0, 10));
    // At 2.5 s both animations are active and the one added last decides: 0.5, not 1.
    l.add(Animation::basic(KeyPath::opacity, 0, 1, 2, 1));
    EXPECT_DOUBLE_EQ(l.at(1).opacity, 1);
    EXPECT_DOUBLE_EQ(l.at(2.5).opacity, 0.5);
    EXPECT_DOUBLE_EQ(l.at(11).opacity, 0);  // both over: the model value
    Animation more = Animation::basic(KeyPath::scale, 0.5, 0.5, 0, 10);
    more.additive = true;
    l.add(more);
    // Additive values go on top of the model scale of 1, and one scale value drives both axes.
    EXPECT_DOUBLE_EQ(l.at(1).scaleX, 1.5);
    EXPECT_DOUBLE_EQ(l.at(1).scaleY, 1.5);
}

TEST(Layers, turnAndScaleAboutTheirCentre) {
    Layer l = Layer::withFrame({100, 200, 40, 20});
    l.rotation = M_PI / 2;
    // The matrix maps the layer's own 40 × 20 space to the parent. Its middle (20, 10) lands on
    // the frame's centre (120, 210), and a point 20 to the right of it ends 20 further along y.
    draw::Matrix m = toParent(l, l.at(0));
    // The centre stays; the right edge's middle turns to the top.
    auto apply = [&](double x, double y) { return std::pair{m.xx * x + m.xy * y + m.x0, m.yx * x + m.yy * y + m.y0}; };
    auto [cx, cy] = apply(20, 10);
    EXPECT_NEAR(cx, 120, 1e-9);
    EXPECT_NEAR(cy, 210, 1e-9);
    auto [rx, ry] = apply(40, 10);
    EXPECT_NEAR(rx, 120, 1e-9);
    EXPECT_NEAR(ry, 230, 1e-9);
}

}  // namespace
}  // namespace tovik::Composer
