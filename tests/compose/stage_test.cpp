/*
 * Checks the layers that stage() lays over the video for effects that are drawn on top of it, and
 * the colour grain. An effect gets a container that shows only while its clip plays, and the
 * moving parts are sublayers inside it. Tests take the tree of a small project and sample opacity
 * and position at chosen moments of the timeline. One test renders whole frames to see a flash
 * reach the picture.
 */
#include "compose/stage.h"

#include "compose/compose_fixture.h"
#include "compose/frame_furniture.h"
#include "compose/renderer.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

// The clip with the effect plays on the timeline from 1 to 1 + length but comes from source second
// 5, so a mix-up of source and timeline times would show in the tests.
Project withEffect(VideoEffect e, double length) {
    Project p = project({clip(0, 1), clip(5, 5 + length)});
    p.clips[1].effect = e;
    return p;
}

TEST(Stage, letterboxBarsSlideInAndOutOverAThirdOfShortClips) {
    // The slide takes a third of the clip but at most 0.35 s: 0.6 / 3 = 0.2, while 3.0 / 3 = 1 is
    // cut to 0.35.
    for (auto [length, u] : {std::pair{0.6, 0.2}, std::pair{3.0, 0.35}}) {
        Layer root = stage(withEffect(VideoEffect::letterbox, length)).root;
        ASSERT_EQ(root.sublayers.size(), 1u);
        const Layer& c = root.sublayers[0];
        EXPECT_EQ(c.at(0.99).opacity, 0);
        EXPECT_EQ(c.at(1).opacity, 1);
        EXPECT_EQ(c.at(1 + length + 0.01).opacity, 0);
        ASSERT_EQ(c.sublayers.size(), 2u);
        const double m = 0.12 * 1920;
        const Layer &bottom = c.sublayers[0], &top = c.sublayers[1];
        EXPECT_EQ(bottom.frame(), (Rect{0, 0, 1080, m}));
        EXPECT_EQ(top.frame(), (Rect{0, 1920 - m, 1080, m}));
        // The bars start a full bar height, 230.4, outside the frame. Halfway through the slide
        // they are half in, and the way out mirrors the way in.
        EXPECT_NEAR(bottom.at(1).translationY, -m, 1e-9);
        EXPECT_NEAR(top.at(1 + u / 2).translationY, m / 2, 1e-9);
        EXPECT_NEAR(bottom.at(1 + u).translationY, 0, 1e-9);
        EXPECT_NEAR(top.at(1 + length - u / 2).translationY, m / 2, 1e-9);
        EXPECT_NEAR(bottom.at(1 + length).translationY, -m, 1e-9);
    }
}

TEST(Stage, strobeFlashesFor70MsEvery200MsAndTheLightLeakSweeps) {
    const OverlayTree strobe = stage(withEffect(VideoEffect::strobe, 1));
    const Layer& flash = strobe.root.sublayers.at(0).sublayers.at(0);
    // Counted from the clip's start at 1: 0.06 is within the first 70 ms and 0.08 past them, 0.21
    // falls in the second flash, and 0.95 is 0.15 into the fifth turn, so dark.
    for (auto [t, o] : {std::pair{1.0, 0.65}, {1.06, 0.65}, {1.08, 0.0}, {1.19, 0.0}, {1.21, 0.65}, {1.95, 0.0}})
        EXPECT_NEAR(flash.at(t).opacity, o, 1e-9) << t;
    EXPECT_EQ(flash.at(2.01).opacity, 0);

    const OverlayTree leaking = stage(withEffect(VideoEffect::lightLeak, 2));
    const Layer& leak = leaking.root.sublayers.at(0).sublayers.at(0);
    // The layer is 1728 wide and starts 540 left of the frame. One second in it has moved 486 to
    // the right, and at the clip's end it is back at no shift.
    EXPECT_EQ(leak.frame(), (Rect{-540, 0, 1.6 * 1080, 1920}));
    EXPECT_EQ(leak.blend, draw::Blend::screen);
    ASSERT_TRUE(dynamic_cast<const GradientContents*>(leak.contents.get()));
    EXPECT_EQ(dynamic_cast<const GradientContents*>(leak.contents.get())->colors().size(), 4u);
    EXPECT_NEAR(leak.at(2).translationX, 0.45 * 1080, 1e-9);
    EXPECT_NEAR(leak.at(3).translationX, 0, 1e-9);
}

TEST(Stage, onlyStageEffectsGetAContainerAndAnEmptyClipsNeverShows) {
    EXPECT_TRUE(stage(withEffect(VideoEffect::bw, 1)).empty());
    EXPECT_TRUE(stage(withEffect(VideoEffect::shake, 1)).empty());
    // A clip of no length still gets its container, but that stays clear even at the clip's own
    // start.
    const OverlayTree empty = stage(withEffect(VideoEffect::strobe, 0));
    EXPECT_EQ(empty.root.sublayers.at(0).at(1).opacity, 0);
}

TEST(Stage, aStrobeFlashLiesOverTheVideoInTheRenderedFrame) {
    Media media;
    media.add("fala.mp4", movie(60, {108, 192}));
    Built b = build(withEffect(VideoEffect::strobe, 1), media.services());
    Image red(108, 192);
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 108; ++x) {
            std::uint8_t* px = red.row(y) + x * 4;
            px[0] = 0, px[1] = 0, px[2] = 255, px[3] = 255;
        }
    // Renders at full size and reads the middle pixel, packed as alpha, red, green, blue.
    auto at = [&](double t) { return renderFrame(b, ticks(t), drawsAt(b, ticks(t)), {red}).pixel(540, 960); };
    EXPECT_EQ(at(0.5), 0xFFFF0000u);
    std::uint32_t lit = at(1.03);
    EXPECT_EQ(lit >> 16 & 0xFF, 255u);
    // White at 0.65 over pure red leaves red at 255 and lifts green from 0 to about 166.
    EXPECT_NEAR(double(lit >> 8 & 0xFF), 0.65 * 255, 2);
    EXPECT_EQ(at(1.1), 0xFFFF0000u);
}

}  // namespace
}  // namespace tovik::compose_test

namespace tovik::compose_test {
namespace {

TEST(Stage, grainJittersThroughSixOffsetsAndTheColourGrainCoversTheVideo) {
    Project p = withEffect(VideoEffect::oldFilm, 1);
    p.color = ColorAdjust{};
    p.color->grain = 1;
    const OverlayTree tree = stage(p);
    ASSERT_EQ(tree.root.sublayers.size(), 2u);  // the old-film container, then the colour grain
    const Layer& g = tree.root.sublayers[1];
    // A tenth of the frame hangs over on each side, 108 and 192, so a shift such as (31, −17)
    // bares no edge.
    EXPECT_EQ(g.frame(), (Rect{-108, -192, 1.2 * 1080, 1.2 * 1920}));
    EXPECT_EQ(g.blend, draw::Blend::overlay);
    EXPECT_NEAR(g.at(0.01).opacity, 0.5, 1e-9);
    EXPECT_EQ(g.at(2.01).opacity, 0);
    // Each offset holds 1/12 s: (31, −17) second.
    EXPECT_NEAR(g.at(0.1).positionX, 540 + 31, 1e-9);
    EXPECT_NEAR(g.at(0.1).positionY, 960 - 17, 1e-9);
    // Six offsets of 1/12 s make a round of 0.5 s, so 0.55 is back in the first, which has no
    // shift.
    EXPECT_NEAR(g.at(0.55).positionX, 540, 1e-9);
    // The specks: mid greys only, the same every time.
    Image specks = g.contents->image(1.0 / 6);
    std::uint32_t lo = 255, hi = 0;
    for (int x = 0; x < specks.width(); ++x) {
        std::uint32_t v = specks.pixel(x, 7) & 0xFF;
        lo = std::min(lo, v), hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 96u);
    EXPECT_LE(hi, 159u);
    // The greys must also spread over more than 20 levels, so a flat fill would fail.
    EXPECT_LT(lo + 20, hi);

    // The old film's flicker steps through its eight darks every 0.66 s.
    const Layer& flicker = tree.root.sublayers[0].sublayers.at(1);
    // A step lasts 0.66 / 8 = 0.0825 s; one and a half steps in is the middle of the second dark.
    EXPECT_NEAR(flicker.at(1.0).opacity, 0.05, 1e-9);
    EXPECT_NEAR(flicker.at(1.0 + 0.66 / 8 * 1.5).opacity, 0.14, 1e-9);
    EXPECT_NEAR(flicker.at(1.66 + 0.66 / 8 * 4.5).opacity, 0, 1e-9);

    EXPECT_TRUE(stage(withEffect(VideoEffect::bw, 1)).empty());
    p.color->grain = 0;
    EXPECT_EQ(stage(p).root.sublayers.size(), 1u);
}

TEST(Stage, vhsLaysScanLinesGrainAndABlinkingPlay) {
    for (auto [format, lines] : {std::pair{Format::vertical, 320}, std::pair{Format::horizontal, 180}}) {
        Project p = withEffect(VideoEffect::vhs, 2);
        p.format = format;
        const OverlayTree tree = stage(p);
        const Layer& c = tree.root.sublayers.at(0);
        ASSERT_EQ(c.sublayers.size(), 3u);
        Image scan = c.sublayers[0].contents->image(1);
        int dark = 0;
        for (int y = 0; y < scan.height(); ++y) dark += (scan.pixel(0, y) >> 24) > 0;
        // One scan line for 6 pixels of height, 1920 / 6 = 320 and 1080 / 6 = 180, with two dark
        // rows to each.
        EXPECT_EQ(dark, 2 * lines) << lines;
        EXPECT_EQ(c.sublayers[1].blend, draw::Blend::overlay);
        const Layer& blink = c.sublayers[2];
        EXPECT_EQ(blink.at(1.1).opacity, 1);
        EXPECT_EQ(blink.at(1.7).opacity, 0);
        EXPECT_EQ(blink.at(2.3).opacity, 1);
        EXPECT_FALSE(blink.sublayers.empty());
    }
}

}  // namespace
}  // namespace tovik::compose_test
