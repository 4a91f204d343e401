/*
 * Checks the geometry that places the speaker's picture in the frame and moves it aside for other
 * content. frame gives the picture's rectangle, the face point and the transform from source to
 * frame. zoomScale, youShift and speakerShift then give the scale or shift that overlays ask for
 * at a time, with reactBox, halfBox and podcastHalves supplying the boxes. Here y counts down from
 * the top, and overlays are made with a start and a length.
 */
#include "compose/framing.h"

#include "compose/compose_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::compose_test {
namespace {

const Size vertical{1080, 1920};

// A 1920 × 1080 source that needs no turning, placed at timeline 0.
Base landscape(Clip c = clip(0, 10)) { return Base{0, c.duration(), c, {1920, 1080}, {}, 0}; }

// The default tolerance suits expected values rounded to two decimals.
void expectRect(const Rect& got, const Rect& want, double tolerance = 0.05) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.width, want.width, tolerance);
    EXPECT_NEAR(got.height, want.height, tolerance);
}

TEST(Frame, fillsTheFrameWithALandscapePictureCentred) {
    Placement p = frame(landscape(), 1, vertical, false);
    // Filling takes the larger ratio, 1920 / 1080 ≈ 1.778, so the picture is 3413.33 wide and the
    // excess hangs over equally: (1080 - 3413.33) / 2 = -1166.67.
    expectRect(p.rect, {-1166.67, 0, 3413.33, 1920});
    EXPECT_EQ(p.face, (Point{540, 960}));
    Point corner = p.t.apply({0, 0});
    EXPECT_NEAR(corner.x, -1166.67, 0.01);
}

TEST(Frame, fitsTheWholePictureWhenBlurred) {
    Clip c = clip(0, 10);
    c.x = 0.95;
    Placement p = frame(landscape(c), 1, vertical, true);
    // Fitting takes the smaller ratio, 1080 / 1920 = 0.5625, for a height of 607.5 and a gap of
    // 656.25 above. The framing point has no say here, as the whole width is already visible.
    expectRect(p.rect, {0, 656.25, 1080, 607.5});
}

TEST(Frame, aFramingPointNearTheEdgeStopsWhereThePictureStillCoversTheFrame) {
    Clip c = clip(0, 10);
    c.x = 0.95;
    Placement p = frame(landscape(c), 1, vertical, false);
    // Centring the point would need x = 540 - 0.95 × 3413.33 = -2702.67, with the right edge at
    // 710.67 and a gap beyond it. The picture therefore stops at -2333.33, and the face lands at
    // 909.33 instead of 540.
    EXPECT_NEAR(p.rect.x, 1080 - 3413.33, 0.01);
    EXPECT_NEAR(p.face.x, p.rect.x + 0.95 * 3413.33, 0.01);  // not centred
}

TEST(Frame, theClipScaleEnlargesAboutTheFaceButNotTheRect) {
    Clip c = clip(0, 10);
    c.x = 0.4, c.y = 0.5, c.scale = 1.2;
    Placement plain = frame(landscape(clip(0, 10)), 1, vertical, false);
    Placement p = frame(landscape(c), 1, vertical, false);
    EXPECT_EQ(p.rect.width, plain.rect.width);
    Point face = p.t.apply({0.4 * 1920, 0.5 * 1080});
    EXPECT_NEAR(face.x, p.face.x, 1e-9);
    // The clip's scale multiplies the fill scale, 1.2 × 1.778 ≈ 2.133, in the transform alone.
    // Code that reads the rectangle gets the size before that enlargement.
    EXPECT_NEAR(p.t.a, 1.2 * 1920.0 / 1080, 1e-12);
}

TEST(Frame, followsTheFaceTrackAtTheSourceTimeOfTheClip) {
    Clip c = clip(10, 20);
    c.speed = 2;
    // Track times are source seconds, so the clip's start and speed both count: 10 + (6.5 - 4) × 2
    // = 15, where x is halfway between 0.3 and 0.7.
    c.track = std::vector<FacePoint>{{10, 0.3, 0.5}, {20, 0.7, 0.5}};
    Base b = landscape(c);
    b.start = 4;
    // Timeline 6.5 is 2.5 s into the clip: source 15, halfway along the track.
    Placement p = frame(b, 6.5, vertical, false);
    EXPECT_NEAR(p.face.x, p.rect.x + 0.5 * p.rect.width, 1e-9);
    EXPECT_NEAR(p.face.x, 540, 1e-9);
}

TEST(Frame, aRotatedSourceIsPlacedUpright) {
    Clip c = clip(0, 10);
    // The matrix sends (x, y) to (1080 - y, x), which makes the stored 1920 × 1080 picture 1080 ×
    // 1920. It then fills the frame at scale 1.
    Base b{0, 10, c, {1920, 1080}, {0, 1, -1, 0, 1080, 0}, 0};  // stored on its side
    Placement p = frame(b, 1, vertical, false);
    expectRect(p.rect, {0, 0, 1080, 1920});
    Point topLeft = p.t.apply({0, 1080});  // the stored bottom-left is the upright top-left
    EXPECT_NEAR(topLeft.x, 0, 1e-9);
    EXPECT_NEAR(topLeft.y, 0, 1e-9);
}

TEST(ZoomScale, jumpsWithoutSmoothAndRampsOverAThirdWithSmooth) {
    Project p = project({clip(0, 10)});
    Overlay z = overlay(Overlay::Kind::zoom, 2, 0.9);
    z.scale = 1.5;
    p.overlays = {z};
    EXPECT_EQ(zoomScale(p, 1.99), 1);
    EXPECT_EQ(zoomScale(p, 2), 1.5);
    EXPECT_EQ(zoomScale(p, 2.9), 1);  // the end is excluded
    p.overlays[0].smooth = true;
    // The zoom lasts 0.9 s, so each ramp takes 0.3 s. 2.15 is halfway up, 2.45 on the plateau and
    // 2.75 halfway down, which gives 1.25, 1.5 and 1.25.
    EXPECT_NEAR(zoomScale(p, 2.15), 1.25, 1e-9);
    EXPECT_NEAR(zoomScale(p, 2.45), 1.5, 1e-9);
    EXPECT_NEAR(zoomScale(p, 2.75), 1.25, 1e-9);
    Overlay later = z;
    later.scale = 3;
    p.overlays.push_back(later);
    EXPECT_NEAR(zoomScale(p, 2.45), 1.5, 1e-9);  // the earlier one wins
}

TEST(ReactBox, sitsAtSeventyTwoPercentAndIsCappedByTheFrame) {
    Overlay o = overlay(Overlay::Kind::media, 0, 1);
    o.y = 0.5;
    Rect r = reactBox(o, vertical);
    EXPECT_NEAR(r.midX(), 0.72 * 1080, 1e-9);
    EXPECT_NEAR(r.width, 0.42 * 1080, 1e-9);
    o.size = 3;
    r = reactBox(o, vertical);
    // Three times the size would be far wider than the frame, so the width stops at 1080. The
    // height follows at four thirds of it, 1440.
    EXPECT_EQ(r.width, 1080);
    EXPECT_EQ(r.height, 1440);
}

TEST(HalfBox, sideAndSplitWithAndWithoutSwap) {
    Overlay o = overlay(Overlay::Kind::media, 0, 1);
    o.layout = MediaLayout::side;
    // This is the half that the media takes, left or top without swap. The speaker gets the other
    // one.
    EXPECT_EQ(halfBox(o, vertical), (Rect{0, 0, 540, 1920}));
    o.swap = true;
    EXPECT_EQ(halfBox(o, vertical), (Rect{540, 0, 540, 1920}));
    o.layout = MediaLayout::split;
    EXPECT_EQ(halfBox(o, vertical), (Rect{0, 960, 1080, 960}));
    o.swap = false;
    EXPECT_EQ(halfBox(o, vertical), (Rect{0, 0, 1080, 960}));
}

TEST(YouShift, aPictureNarrowerThanItsHalfAlignsItsRightEdge) {
    Overlay o = overlay(Overlay::Kind::media, 0, 1);
    o.layout = MediaLayout::side;
    Rect narrow{0, 0, 400, 1920};
    AffineTransform t = youShift(o, narrow, {200, 960}, vertical);
    // The media has the left half, so the speaker's runs from 540 to 1080. A picture 400 wide
    // cannot cover it and is moved until its right edge meets 1080. With swap the speaker's half
    // ends at 540.
    EXPECT_EQ(t.tx, 1080 - 400);
    o.swap = true;
    t = youShift(o, narrow, {200, 960}, vertical);
    EXPECT_EQ(t.tx, 540 - 400);
}

TEST(YouShift, reactCoversTheBoxWithRoomToSpareAndCentresTheFace) {
    Overlay o = overlay(Overlay::Kind::media, 0, 1);
    o.layout = MediaLayout::react;
    Rect picture{0, 0, 1080, 1920};
    AffineTransform t = youShift(o, picture, {540, 960}, vertical);
    Rect R = reactBox(o, vertical);
    Rect moved = mapped(picture, t);
    // The moved picture must contain the box on all four sides, or a strip of the box would stay
    // empty.
    EXPECT_LE(moved.minX(), R.minX());
    EXPECT_GE(moved.maxX(), R.maxX());
    EXPECT_LE(moved.minY(), R.minY());
    EXPECT_GE(moved.maxY(), R.maxY());
    Point face = t.apply({540, 960});
    EXPECT_NEAR(face.x, R.midX(), 1e-9);
}

TEST(SpeakerRanges, comeFromSplitMotionsThatAreNotACallToAction) {
    Project p = project({clip(0, 10)});
    Overlay m = overlay(Overlay::Kind::motion, 1, 3);
    m.layout = MediaLayout::split;
    Overlay cta = m;
    cta.template_ = MotionTemplate::cta;
    p.overlays = {m, cta};
    // The range is start to start plus length, 1 to 4. The call to action is a copy with the same
    // times, so a second range would show up here if it counted.
    EXPECT_EQ(speakerRanges(p), (std::vector<std::pair<double, double>>{{1, 4}}));
}

TEST(SpeakerShift, easesInAfterAWaitAndNeverMovesInShortRanges) {
    std::vector<std::pair<double, double>> ranges{{0, 1}};
    Point face{540, 960};
    // A 1 s range peaks at ease(2/17) 0.503 s after its start.
    AffineTransform t = speakerShift(ranges, 0.4275 / 0.85, face, vertical);
    // The scale at full strength, 1.0465: a box 91 % of the frame's width, overfilled by 15 % to
    // leave room for sideways movement.
    double k = 0.91 * 1.15;
    EXPECT_NEAR(t.a, 1 + ease(2.0 / 17) * (k - 1), 1e-6);
    // A range of 0.9 s is too short to move at all, even at its middle. In the 3 s range the scale
    // is full at 1.5 s but untouched at 0.2 s, during the wait.
    EXPECT_EQ(speakerShift(std::vector<std::pair<double, double>>{{0, 0.9}}, 0.45, face, vertical), AffineTransform{});
    ranges = {{0, 3}};
    EXPECT_NEAR(speakerShift(ranges, 1.5, face, vertical).a, k, 1e-12);
    EXPECT_EQ(speakerShift(ranges, 0.2, face, vertical), AffineTransform{});
}

TEST(SpeakerShift, putsTheFaceInTheLowerBoxWithinItsEdges) {
    // At full strength the face lands mid-way across the box at y 0.44 H…0.97 H,
    // 42 % of the way down it; the picture never leaves the box's sides.
    std::vector<std::pair<double, double>> ranges{{0, 3}};
    struct Case {
        Point face;
        Point lands;
    } cases[] = {
        {{540, 960}, {540, 0.44 * 1920 + 0.42 * 0.53 * 1920}},
        {{0, 960}, {0.045 * 1080, 0.44 * 1920 + 0.42 * 0.53 * 1920}},     // the picture's left edge on the box's
        {{1080, 960}, {0.955 * 1080, 0.44 * 1920 + 0.42 * 0.53 * 1920}},  // its right edge on the box's
    };
    // The picture is about 1130 wide and the box about 983, so there is little room to slide. A
    // face at the picture's edge ends on the box's edge, at 48.6 or 1031.4, while a centred one
    // reaches the middle.
    for (const Case& c : cases) {
        Point p = speakerShift(ranges, 1.5, c.face, vertical).apply(c.face);
        EXPECT_NEAR(p.x, c.lands.x, 1e-9) << c.face.x;
        EXPECT_NEAR(p.y, c.lands.y, 1e-9) << c.face.x;
    }
}

TEST(PodcastHalves, showTheLeftHalfOnTopAndTheRightHalfBelow) {
    std::array<Half, 2> h = podcastHalves({1920, 1080}, {}, vertical);
    // Each 960 × 1080 half is scaled by 1.125 to 1080 × 1215 and centred in its 1080 × 960 half.
    EXPECT_NEAR(h[0].t.a, 1.125, 1e-12);
    EXPECT_NEAR(h[0].t.apply({0, 0}).y, (960 - 1215) / 2.0, 1e-9);
    EXPECT_NEAR(h[1].t.apply({960, 0}).x, 0, 1e-9);
    EXPECT_NEAR(h[1].t.apply({960, 0}).y, 960 + (960 - 1215) / 2.0, 1e-9);
    // The scaled half is 1215 - 960 = 255 too high, 127.5 at each end. In source pixels that is
    // 127.5 / 1.125 = 113.33 cut off the top, leaving 960 / 1.125 = 853.33.
    expectRect(h[0].crop, {0, 113.33, 960, 853.33});
    expectRect(h[1].crop, {960, 113.33, 960, 853.33});
}

TEST(Sharing, theLastMediaOverlayOnScreenWinsAndWindowsNeverShare) {
    Project p = project({clip(0, 10)});
    Overlay a = overlay(Overlay::Kind::media, 1, 5);
    a.layout = MediaLayout::split;
    Overlay b = overlay(Overlay::Kind::media, 2, 2);
    b.layout = MediaLayout::react;
    Overlay w = overlay(Overlay::Kind::media, 2, 2);
    w.layout = MediaLayout::window;
    // The split runs from 1 to 6, the other two from 2 to 4. At 2.5 the window is last in the list
    // but does not count, so react wins. At 4.5 only the split is left, and at 6 it has ended.
    p.overlays = {a, b, w};
    EXPECT_EQ(sharing(p, 2.5)->overlay->layout, MediaLayout::react);
    EXPECT_EQ(sharing(p, 4.5)->overlay->layout, MediaLayout::split);
    EXPECT_FALSE(sharing(p, 0.5));
    EXPECT_FALSE(sharing(p, 6));
}

}  // namespace
}  // namespace tovik::compose_test
