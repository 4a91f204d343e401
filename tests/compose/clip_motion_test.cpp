#include "compose/clip_motion.h"

#include "compose/compose_fixture.h"
#include "compose/freeze.h"
#include "compose/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tovik::compose_test {
namespace {

const Size kFrame{1080, 1920};

// Where the frame's centre and its top-left corner go.
Point centreOf(const AffineTransform& t) { return t.apply({540, 960}); }
double scaleOf(const AffineTransform& t) { return std::hypot(t.a, t.b); }
double degreesOf(const AffineTransform& t) { return std::atan2(t.b, t.a) * 180 / std::numbers::pi; }

Clip withTransition(double a, double b, Transition t) {
    Clip c = clip(a, b);
    c.transition = t;
    return c;
}

TEST(EffectMotion, movingEffectsAtTheirWorkedTimes) {
    // Shake: h(0) = 12345/65535, h(7919) = 11772/65535, then 1.04 about the centre.
    AffineTransform s = effectMotion(VideoEffect::shake, 0, 4, kFrame);
    EXPECT_NEAR(scaleOf(s), 1.04, 1e-12);
    EXPECT_NEAR(centreOf(s).x - 540, (12345.0 / 65535 - 0.5) * 28 * 1.04, 1e-9);
    EXPECT_NEAR(centreOf(s).y - 960, (11772.0 / 65535 - 0.5) * 28 * 1.04, 1e-9);
    EXPECT_NEAR((centreOf(s).x - 540) / 1.04, -8.73, 0.01);
    EXPECT_NEAR((centreOf(s).y - 960) / 1.04, -8.97, 0.01);
    // A new offset 15 times a second.
    EXPECT_EQ(effectMotion(VideoEffect::shake, 0.06, 4, kFrame), s);
    EXPECT_NE(effectMotion(VideoEffect::shake, 0.067, 4, kFrame), s);

    struct Case {
        VideoEffect e;
        double u, D, scale;
    };
    for (Case c : {Case{VideoEffect::pulse, 0.5, 4, 1.08}, {VideoEffect::pulse, 1.0, 4, 1.08},
                   {VideoEffect::pulse, 0.6, 4, 1.032}, {VideoEffect::pulse, 0.5 + 1.0 / 6 + 1e-9, 4, 1},
                   {VideoEffect::pulse, 0.9, 4, 1}, {VideoEffect::kenBurns, 0, 2, 1},
                   {VideoEffect::kenBurns, 1, 2, 1.075}, {VideoEffect::kenBurns, 3, 2, 1.15},
                   {VideoEffect::kenBurns, 0.005, 0.005, 1.075},  // the length counts as 0.01 s
                   {VideoEffect::sway, 0, 2, 1.06}, {VideoEffect::bw, 1, 2, 1}}) {
        AffineTransform t = effectMotion(c.e, c.u, c.D, kFrame);
        EXPECT_NEAR(scaleOf(t), c.scale, 1e-9) << int(c.e) << " " << c.u;
        Point m = centreOf(t);  // about the centre
        EXPECT_NEAR(m.x, 540, 1e-9);
        EXPECT_NEAR(m.y, 960, 1e-9);
    }
    // Sway turns 2.5° a quarter of its 2.4 s period in.
    EXPECT_NEAR(degreesOf(effectMotion(VideoEffect::sway, 0.6, 2, kFrame)), 2.5, 1e-9);
}

TEST(ClipMotion, entryAndExitEaseIntoAndOutOfPlaceWithinHalfTheClip) {
    Clip c = clip(0, 0.6);  // F = 0.3
    c.animIn = ClipAnimation::left, c.animOut = ClipAnimation::zoomOut;
    Project p = project({clip(10, 11), c});
    EXPECT_NEAR(clipMotion(p, 1, kFrame).tx, -1080, 1e-9);
    EXPECT_NEAR(clipMotion(p, 1.15, kFrame).tx, -540, 1e-9);  // P = 1 − ease(0.5)
    EXPECT_EQ(clipMotion(p, 1.3, kFrame), AffineTransform{});  // the middle: neither
    EXPECT_NEAR(scaleOf(clipMotion(p, 1.45, kFrame)), 1.25, 1e-9);
    EXPECT_NEAR(scaleOf(clipMotion(p, 1.6 - 1e-9, kFrame)), 1.5, 1e-6);
    EXPECT_EQ(clipMotion(p, 0.5, kFrame), AffineTransform{});  // a clip without motion
    EXPECT_EQ(clipMotion(p, 1.6, kFrame), AffineTransform{});  // past the end

    Clip spin = clip(0, 4);
    spin.animIn = ClipAnimation::spin;
    AffineTransform t = clipMotion(project({spin}), 0, kFrame);
    EXPECT_NEAR(degreesOf(t), -120, 1e-9);
    EXPECT_NEAR(scaleOf(t), 0.4, 1e-9);

    // The nine samples of the entry lie 0.0375 s apart; the exit's last one just before the end.
    std::vector<double> points = motionPoints(p);
    ASSERT_EQ(points.size(), 18u);
    for (int i = 0; i <= 8; ++i) EXPECT_NEAR(points[size_t(i)], 1 + 0.0375 * i, 1e-12);
    EXPECT_NEAR(points[9], 1.3, 1e-12);
    EXPECT_NEAR(points.back(), 1.6 - 0.0005, 1e-12);
}

TEST(CutMotion, transitionsMoveThePictureAroundTheCut) {
    const double W = 1080;
    auto at = [&](Transition t, double x) { return cutMotion(project({clip(0, 2), withTransition(5, 7, t)}), x, kFrame); };
    // Slide: out to −0.6 W just before the cut, in from +0.6 W at it, home after 0.15 s.
    EXPECT_NEAR(at(Transition::slide, 2 - 1e-9).tx, -0.6 * W, 1e-3);
    EXPECT_NEAR(at(Transition::slide, 2).tx, 0.6 * W, 1e-9);
    EXPECT_NEAR(at(Transition::slide, 2.075).tx, 0.3 * W, 1e-9);
    EXPECT_NEAR(at(Transition::slide, 2.15).tx, 0, 1e-9);
    // Spin: about ±25.7° and 1.3 at the cut, nothing 0.15 s away.
    EXPECT_NEAR(degreesOf(at(Transition::spin, 2)), -180.0 / 7, 1e-9);
    EXPECT_NEAR(scaleOf(at(Transition::spin, 2)), 1.3, 1e-9);
    EXPECT_NEAR(degreesOf(at(Transition::spin, 2 - 0.075)), 90.0 / 7, 1e-9);
    EXPECT_NEAR(scaleOf(at(Transition::spin, 2.15)), 1, 1e-9);
    // Shake: table offsets every 0.06 s, the last at 0.35, none from 0.36.
    EXPECT_NEAR(at(Transition::shake, 2.0).tx, -26, 1e-9);
    EXPECT_NEAR(at(Transition::shake, 2.07).ty, -16, 1e-9);
    EXPECT_NEAR(at(Transition::shake, 2.35).tx, 4, 1e-9);
    EXPECT_NEAR(at(Transition::shake, 2.35).ty, 3, 1e-9);
    EXPECT_EQ(at(Transition::shake, 2.36), AffineTransform{});
    EXPECT_EQ(at(Transition::shake, 1.99), AffineTransform{});
    // Glitch: from 0.08 s before the cut to 0.16 s after.
    EXPECT_NEAR(at(Transition::glitch, 2 - 0.08).tx, 34, 1e-9);
    EXPECT_NEAR(at(Transition::glitch, 2.159).tx, -12, 1e-9);
    EXPECT_EQ(at(Transition::glitch, 2.16), AffineTransform{});
    // Push: slides in from the right over transitionTime.
    Clip push = withTransition(5, 7, Transition::push);
    push.transitionTime = 1;
    Project pushed = project({clip(0, 2), push});
    EXPECT_NEAR(cutMotion(pushed, 2, kFrame).tx, W, 1e-9);
    EXPECT_NEAR(cutMotion(pushed, 2.5, kFrame).tx, W / 2, 1e-9);
    EXPECT_EQ(cutMotion(pushed, 3, kFrame), AffineTransform{});
    std::vector<double> points = motionPoints(pushed);
    ASSERT_EQ(points.size(), 9u);
    for (int i = 0; i <= 8; ++i) EXPECT_NEAR(points[size_t(i)], 2 + 0.125 * i, 1e-12);

    // On the first clip these transitions do nothing.
    for (Transition t : {Transition::slide, Transition::spin, Transition::shake, Transition::glitch, Transition::push}) {
        Project first = project({withTransition(0, 2, t)});
        EXPECT_EQ(cutMotion(first, 0.01, kFrame), AffineTransform{}) << int(t);
        EXPECT_TRUE(motionPoints(first).empty()) << int(t);
    }
}

TEST(ClipTimes, findsTheClipPlayingPastClipsOfNoLengthAndNothingOutside) {
    // 0–1, nothing, 1–3, 3–3.5; a clip of no length is never the one playing.
    const Project p = project({clip(0, 1), clip(4, 4), clip(5, 7), clip(8, 8.5)});
    const ClipTimes times(p);
    struct Case {
        double at;
        std::optional<std::size_t> clip;
    };
    for (Case c : {Case{-0.01, std::nullopt}, {0, 0}, {0.99, 0}, {1, 2}, {2.99, 2}, {3, 3}, {3.49, 3},
                   {3.5, std::nullopt}}) {
        EXPECT_EQ(times.at(c.at), c.clip) << c.at;
    }
    EXPECT_EQ(times.start(3), 3);
    EXPECT_EQ(times.end(3), 3.5);
}

TEST(CutMotion, aLongPushMovesThePictureOverTheShortClipsAfterItsCutBeforeTheirOwnSlides) {
    // A 1 s push into a clip of 0.05 s at 2 s, then 40 clips of 0.02 s that
    // each cut with a slide, the last at 2.83 s.
    Clip push = withTransition(10, 10.05, Transition::push);
    push.transitionTime = 1;
    std::vector<Clip> clips{clip(0, 2), push};
    for (int i = 0; i < 40; ++i) clips.push_back(withTransition(20 + i, 20 + i + 0.02, Transition::slide));
    const Project p = project(clips);
    // 0.9 s into the push, 0.1 s before its end: the push, not the slides it covers.
    EXPECT_NEAR(cutMotion(p, 2.9, kFrame).tx, 1080 * (1 - ease(0.9)), 1e-9);
    // Past the push and the last slide's reach, nothing moves.
    EXPECT_EQ(cutMotion(p, 3.0, kFrame), AffineTransform{});
}

TEST(PunchScale, zoomPunchesInFromTheStartAndZoomThroughOnlyAfterACut) {
    EXPECT_NEAR(punchScale(project({withTransition(0, 2, Transition::zoom)}), 0), 1.25, 1e-12);
    EXPECT_NEAR(punchScale(project({withTransition(0, 2, Transition::zoom)}), 0.15), 1.125, 1e-12);
    EXPECT_EQ(punchScale(project({withTransition(0, 2, Transition::zoom)}), 0.3), 1);
    EXPECT_EQ(punchScale(project({withTransition(0, 2, Transition::zoomThrough)}), 0), 1);
    Project through = project({clip(0, 2), withTransition(5, 7, Transition::zoomThrough)});
    EXPECT_NEAR(punchScale(through, 2), 1.25, 1e-12);
    EXPECT_NEAR(punchScale(through, 2.2), 1.125, 1e-12);
    EXPECT_EQ(punchScale(through, 2.4), 1);
    EXPECT_EQ(punchScale(through, 1), 1);
}

TEST(MotionPoints, movingEffectsSampleEveryStepAndAnEmptyClipOnlyBeforeItsStart) {
    Clip pulse = clip(0, 0.1);
    pulse.effect = VideoEffect::pulse;
    Clip none = clip(3, 3);
    none.effect = VideoEffect::shake;
    std::vector<double> points = motionPoints(project({pulse, none}));
    std::sort(points.begin(), points.end());
    // The pulse: c + D − 0.0005, then each 0.05 s step and just before its end;
    // the empty clip at 0.1: only 0.0995.
    std::vector<double> want{0, 0.0495, 0.05, 0.0995, 0.0995, 0.0995};
    ASSERT_EQ(points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(points[i], want[i], 1e-12) << i;
}

}  // namespace
}  // namespace tovik::compose_test

namespace tovik::compose_test {
namespace {

// The main layer's framing with the clip and cut motion multiplied in.
TEST(MotionInBuild, aSlideCutMovesTheMainLayerAndSamplesBeforeTheStartCountFromIt) {
    Media media;
    media.add("fala.mp4", movie(60));
    // The slide's first sample lies 0.05 s before the timeline's start.
    Built b = build(project({clip(0, 0.1), withTransition(5, 7, Transition::slide)}), media.services());
    const LayerInstruction& l = b.video.layers.back();
    for (const auto& e : l.transform.entries()) EXPECT_GE(e.start, 0);
    const double rest = l.transformAt(ticks(1)).tx;
    EXPECT_NEAR(l.transformAt(ticks(0.1)).tx - rest, 0.6 * 1080, 3);
    // The outgoing picture's ramp ends out at the left just before the cut.
    EXPECT_NEAR(l.transform.entries().front().to.tx - rest, -0.6 * 1080, 5);
}

// A picture of `natural` size in one colour (BGRA).
Image solid(Size natural, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    Image out(int(natural.width), int(natural.height));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            std::uint8_t* p = out.row(y) + x * 4;
            p[0] = bl, p[1] = g, p[2] = r, p[3] = 255;
        }
    return out;
}

// Each draw's picture in its file's colour: vermelho.mp4 red, the rest blue.
std::vector<Image> paint(const Built& b, const std::vector<Draw>& draws) {
    std::vector<Image> out;
    for (const Draw& d : draws) {
        bool red = b.composition.assets[size_t(d.asset)].url.lastComponent() == "vermelho.mp4";
        out.push_back(red ? solid({108, 192}, 255, 0, 0) : solid({108, 192}, 0, 0, 255));
    }
    return out;
}

struct RedToBlue {
    Media media;
    RedToBlue() { media.add("vermelho.mp4", movie(60, {108, 192})).add("azul.mp4", movie(60, {108, 192})); }
    Built operator()(Transition t, std::optional<double> time = std::nullopt) const {
        Clip in = clip(0, 2, "azul.mp4");
        in.transition = t, in.transitionTime = time;
        return build(project({clip(0, 2, "vermelho.mp4"), in}, "vermelho.mp4"), media.services());
    }
    static Image at(const Built& b, double t) { return renderFrame(b, ticks(t), drawsAt(b, ticks(t)), paint(b, drawsAt(b, ticks(t)))); }
};

TEST(MotionInBuild, aPushedClipEntersFromTheRightWhileTheLastFrameLeavesToTheLeft) {
    Built b = RedToBlue{}(Transition::push);
    ASSERT_EQ(b.freezes.size(), 1u);
    std::vector<Draw> draws = drawsAt(b, ticks(2.2));
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_FALSE(draws[0].frozen);
    EXPECT_TRUE(draws[1].frozen);
    // Halfway: the old frame holds the left half, the new clip the right half.
    Image frame = RedToBlue::at(b, 2.2);
    EXPECT_EQ(frame.pixel(200, 960), 0xFFFF0000u);
    EXPECT_EQ(frame.pixel(900, 960), 0xFF0000FFu);
    EXPECT_EQ(RedToBlue::at(b, 3).pixel(200, 960), 0xFF0000FFu);
}

TEST(MotionInBuild, theRedToBlueDissolveFadesTheFrozenFrameOut) {
    Built b = RedToBlue{}(Transition::dissolve);
    // The frame of 1/30 s before the cut, from the red clip.
    ASSERT_EQ(b.freezes.size(), 1u);
    EXPECT_EQ(b.freezes[0].frame, ticks(2 - 1.0 / 30));
    EXPECT_NEAR(drawsAt(b, ticks(2.2)).back().sourceSeconds, 2 - 1.0 / 30, 1e-9);
    EXPECT_EQ(RedToBlue::at(b, 1.9).pixel(540, 960), 0xFFFF0000u);
    EXPECT_EQ(RedToBlue::at(b, 2).pixel(540, 960), 0xFFFF0000u);
    std::uint32_t half = RedToBlue::at(b, 2.2).pixel(540, 960);
    EXPECT_NEAR(double(half >> 16 & 0xFF), 127.5, 2);
    EXPECT_NEAR(double(half & 0xFF), 127.5, 2);
    EXPECT_EQ(RedToBlue::at(b, 2.4).pixel(540, 960), 0xFF0000FFu);
}

TEST(MotionInBuild, wipesAndTheIrisUncoverTheNewClip) {
    RedToBlue make;
    struct Case {
        Transition t;
        int x, y;  // a point the new clip already shows halfway
        int keptX, keptY;  // one the frozen frame still covers
    };
    for (Case c : {Case{Transition::wipeLeft, 1000, 960, 100, 960}, Case{Transition::wipeRight, 100, 960, 1000, 960},
                   Case{Transition::wipeUp, 540, 1800, 540, 100}, Case{Transition::wipeDown, 540, 100, 540, 1800},
                   Case{Transition::iris, 540, 960, 10, 10}}) {
        Built b = make(c.t);
        Image frame = RedToBlue::at(b, 2.2);
        EXPECT_EQ(frame.pixel(c.x, c.y), 0xFF0000FFu) << int(c.t);
        EXPECT_EQ(frame.pixel(c.keptX, c.keptY), 0xFFFF0000u) << int(c.t);
    }
    // Zoom-through enlarges the frame 1.3 times halfway while it fades to 0.9.
    FreezeLook z = freezeLook({Transition::zoomThrough, 2, 0.4, 0}, 2.2, {1080, 1920});
    EXPECT_NEAR(z.opacity, 0.9, 1e-12);
    EXPECT_NEAR(z.transform.a, 1.3, 1e-12);
    EXPECT_NEAR(z.transform.apply({540, 960}).x, 540, 1e-9);
    // The iris hole reaches the corners at the end.
    FreezeLook iris = freezeLook({Transition::iris, 2, 0.4, 0}, 2.4 - 1e-9, {1080, 1920});
    EXPECT_NEAR(*iris.hole, std::hypot(1080, 1920) / 2, 0.01);
}

TEST(FreezeFrames, cutsAndTimesOfTheFrozenFrames) {
    auto at = [](std::vector<Clip> clips, double fps) { return freezeFrames(project(std::move(clips)), fps); };
    Clip d = withTransition(5, 7, Transition::dissolve);
    // Never on the first clip, nor on a clip whose start is 0.
    EXPECT_TRUE(at({d}, 30).empty());
    EXPECT_TRUE(at({clip(3, 3), d}, 30).empty());
    // The frame 1/fps before the cut, clamped at 0; a rate of 1 or less counts as 1.
    EXPECT_EQ(at({clip(0, 0.02), d}, 30)[0].frame, 0);
    for (double fps : {0.0, -5.0, 1.0}) EXPECT_EQ(at({clip(0, 3), d}, fps)[0].frame, ticks(2)) << fps;
    EXPECT_EQ(at({clip(0, 3), d}, 29.97)[0].frame, ticks(3 - 1 / 29.97));
    // The length: transitionTime, 0.4 s unset, never more than the clip.
    EXPECT_EQ(at({clip(0, 3), d}, 30)[0].duration, 0.4);
    Clip shortClip = withTransition(5, 5.25, Transition::iris);
    EXPECT_EQ(at({clip(0, 3), shortClip}, 30)[0].duration, 0.25);
    d.transitionTime = 5;
    EXPECT_EQ(at({clip(0, 3), d}, 30)[0].duration, 2);
    // Other transitions have none.
    EXPECT_TRUE(at({clip(0, 3), withTransition(5, 7, Transition::slide)}, 30).empty());
}

}  // namespace
}  // namespace tovik::compose_test
