#include "compose/stage.h"

#include "compose/compose_fixture.h"
#include "compose/frame_furniture.h"
#include "compose/renderer.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

Project withEffect(VideoEffect e, double length) {
    Project p = project({clip(0, 1), clip(5, 5 + length)});
    p.clips[1].effect = e;
    return p;
}

TEST(Stage, letterboxBarsSlideInAndOutOverAThirdOfShortClips) {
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
    for (auto [t, o] : {std::pair{1.0, 0.65}, {1.06, 0.65}, {1.08, 0.0}, {1.19, 0.0}, {1.21, 0.65}, {1.95, 0.0}})
        EXPECT_NEAR(flash.at(t).opacity, o, 1e-9) << t;
    EXPECT_EQ(flash.at(2.01).opacity, 0);

    const OverlayTree leaking = stage(withEffect(VideoEffect::lightLeak, 2));
    const Layer& leak = leaking.root.sublayers.at(0).sublayers.at(0);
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
    auto at = [&](double t) { return renderFrame(b, ticks(t), drawsAt(b, ticks(t)), {red}).pixel(540, 960); };
    EXPECT_EQ(at(0.5), 0xFFFF0000u);
    std::uint32_t lit = at(1.03);
    EXPECT_EQ(lit >> 16 & 0xFF, 255u);
    EXPECT_NEAR(double(lit >> 8 & 0xFF), 0.65 * 255, 2);
    EXPECT_EQ(at(1.1), 0xFFFF0000u);
}

}  // namespace
}  // namespace tovik::compose_test
