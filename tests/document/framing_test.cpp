/*
 * Checks how a project picks its pixel size and how a clip turns, mirrors and positions its
 * picture. Points are fractions of the frame, so orient keeps them within 0 to 1, while the affine
 * transform turns about the origin with no shift back. Both apply the turn before the mirror. The
 * position tests give a clip a face track of timed points and ask where it sits at a moment, with
 * the stored x and y as the fallback when there is no track.
 */
#include "document/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tovik {
namespace {

// Flip is assigned only when asked for, so the other clips keep the field's default.
Clip turned(std::optional<int> turns, bool flip = false) {
    Clip c;
    c.turns = turns;
    if (flip) c.flip = true;
    return c;
}

// A tolerance is needed because 1 - 0.7 in doubles comes out slightly above 0.3. The label names
// the failing case.
void expectNear(Point got, Point want, const std::string& label) {
    EXPECT_NEAR(got.x, want.x, 1e-12) << label;
    EXPECT_NEAR(got.y, want.y, 1e-12) << label;
}

TEST(ProjectSize, followsTheFormatAndDefaultsToVertical) {
    struct Case {
        std::optional<Format> format;
        Size size;
    } cases[] = {
        {std::nullopt, {1080, 1920}},        {Format::vertical, {1080, 1920}}, {Format::square, {1080, 1080}},
        {Format::portrait, {1080, 1350}},    {Format::horizontal, {1920, 1080}},
    };
    for (const auto& c : cases) {
        Project p;
        p.format = c.format;
        EXPECT_EQ(p.size(), c.size) << (c.format ? rawValue(*c.format) : "absent");
    }
}

// Turns wrap modulo 4, negatives included: -6 lands on 2, so (0.2, 0.3) gives (0.8, 0.7). One turn
// maps (x, y) to (1 - y, x), here (0.7, 0.2), and the mirror then replaces x by 1 - x, giving
// (0.3, 0.2).
TEST(ClipOrient, turnsAndMirrorsAPointAndUnorientGivesItBack) {
    struct Case {
        std::optional<int> turns;
        bool flip;
        Point oriented;
    } cases[] = {
        {std::nullopt, false, {0.2, 0.3}}, {0, false, {0.2, 0.3}},  {1, false, {0.7, 0.2}},
        {2, false, {0.8, 0.7}},            {3, false, {0.3, 0.8}},  {-1, false, {0.3, 0.8}},
        {5, false, {0.7, 0.2}},            {-6, false, {0.8, 0.7}}, {std::nullopt, true, {0.8, 0.3}},
        {1, true, {0.3, 0.2}},             {2, true, {0.2, 0.7}},   {3, true, {0.7, 0.8}},
    };
    const Point source{0.2, 0.3};
    for (const auto& c : cases) {
        std::string label = "turns " + (c.turns ? std::to_string(*c.turns) : "absent") + (c.flip ? " flip" : "");
        Clip clip = turned(c.turns, c.flip);
        expectNear(clip.orient(source), c.oriented, label);
        expectNear(clip.unorient(c.oriented), source, label);
    }
}

TEST(ClipOriented, appliesTheTurnThenTheMirror) {
    EXPECT_EQ(turned(std::nullopt).oriented({}), AffineTransform{});
    EXPECT_EQ(turned(2).oriented({}), (AffineTransform{-1, 0, 0, -1, 0, 0}));
    EXPECT_EQ(turned(0, true).oriented({}), AffineTransform::scale(-1, 1));

    // A quarter turn matches the rotation by π/2, with exact zeros.
    AffineTransform quarter = turned(1).oriented({});
    AffineTransform rotation = AffineTransform::rotation(std::numbers::pi / 2);
    // The cosine of π/2 in doubles is about 6e-17 rather than 0, so this entry alone needs a
    // tolerance against the rotation.
    EXPECT_NEAR(quarter.a, rotation.a, 1e-15);
    EXPECT_EQ(quarter.b, rotation.b);
    EXPECT_EQ(quarter.c, rotation.c);
    EXPECT_EQ(quarter.a, 0.0);
    EXPECT_EQ(turned(-1).oriented({}), turned(3).oriented({}));

    // The given transform runs first: a shift is turned and mirrored with the picture.
    AffineTransform moved = turned(1, true).oriented(AffineTransform::translation(10, 0));
    Point p = moved.apply({0, 0});
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 10.0);
    p = moved.apply({1, 0});  // (11, 0) turned to (0, 11), mirrored stays x 0
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 11.0);
    p = turned(1, true).oriented({}).apply({0, 1});  // (0, 1) turned to (-1, 0), mirrored to (1, 0)
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.y, 0.0);
}

TEST(ClipPosition, followsTheFaceTrackAndHoldsItsEnds) {
    Clip c;
    c.track = std::vector<FacePoint>{{1, 0.2, 0.4}, {3, 0.6, 0.8}};
    struct Case {
        double t;
        double x, y;
    } cases[] = {{0, 0.2, 0.4}, {1, 0.2, 0.4}, {2, 0.4, 0.6}, {3, 0.6, 0.8}, {5, 0.6, 0.8}};
    for (const auto& k : cases) {
        auto p = c.position(k.t);
        ASSERT_TRUE(p.x && p.y) << k.t;
        EXPECT_NEAR(*p.x, k.x, 1e-12) << k.t;
        EXPECT_NEAR(*p.y, k.y, 1e-12) << k.t;
    }

    c.track = std::vector<FacePoint>{{1, 0.2, 0.4}, {2, 0.3, 0.5}, {4, 0.7, 0.1}};
    EXPECT_EQ(c.position(2), (Clip::Position{0.3, 0.5}));
    // Time 3 is halfway from 2 to 4: x is 0.3 + 0.5 × 0.4 = 0.5 and y is 0.5 - 0.5 × 0.4 = 0.3.
    auto p = c.position(3);
    EXPECT_NEAR(*p.x, 0.5, 1e-12);
    EXPECT_NEAR(*p.y, 0.3, 1e-12);

    c.track = std::vector<FacePoint>{{2, 0.7, 0.1}};
    for (double t : {0.0, 2.0, 9.0}) EXPECT_EQ(c.position(t), (Clip::Position{0.7, 0.1})) << t;
}

TEST(ClipPosition, withoutATrackGivesTheStoredPoint) {
    Clip c;
    c.x = 0.3;
    EXPECT_EQ(c.position(4), (Clip::Position{0.3, std::nullopt}));
    // An empty track counts as no track; y stays absent instead of turning into a default.
    c.track = std::vector<FacePoint>{};
    EXPECT_EQ(c.position(4), (Clip::Position{0.3, std::nullopt}));
    EXPECT_EQ(Clip{}.position(0), (Clip::Position{}));
}

TEST(ClipPosition, neverGivesNaN) {
    Clip c;
    // Two points share time 1, so interpolating between them would divide 0 by 0.
    c.track = std::vector<FacePoint>{{1, 0.2, 0.4}, {1, 0.9, 0.9}, {3, 0.6, 0.8}};
    double nan = std::numeric_limits<double>::quiet_NaN();
    for (double t : {nan, 1.0, 2.0, -std::numeric_limits<double>::infinity()}) {
        auto p = c.position(t);
        EXPECT_FALSE(std::isnan(*p.x) || std::isnan(*p.y)) << t;
    }
    EXPECT_EQ(c.position(nan), (Clip::Position{0.2, 0.4}));
    // Samples out of order never divide by a zero span.
    c.track = std::vector<FacePoint>{{0, 0.1, 0.1}, {5, 0.5, 0.5}, {5, 0.6, 0.6}, {2, 0.2, 0.2}, {9, 0.9, 0.9}};
    // Steps of 0.25 are exact in binary, so the loop lands on 2, 5 and 9 themselves, the doubled
    // time included.
    for (double t = 0; t < 10; t += 0.25) {
        auto p = c.position(t);
        EXPECT_TRUE(std::isfinite(*p.x) && std::isfinite(*p.y)) << t;
    }
}

}  // namespace
}  // namespace tovik
