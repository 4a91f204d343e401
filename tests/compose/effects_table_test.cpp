#include "compose/compose_fixture.h"
#include "compose/renderer.h"
#include "compose/stage.h"
#include "document/enum_table.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

// Every source frame is the same opaque picture with every hue and sharp
// edges, a tenth of its natural 1080 × 1920.
struct Checks : FrameSource {
    Image picture{108, 192};
    Checks() {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                std::uint8_t* p = picture.row(y) + x * 4;
                p[0] = std::uint8_t(x * 255 / 107);
                p[1] = std::uint8_t(y * 255 / 191);
                p[2] = std::uint8_t(((x / 6 + y / 6) % 2) ? 210 : 40);
                p[3] = 255;
            }
    }
    Image frame(const Draw&) override { return picture.clone(); }
    media::PixelSize natural(const Draw&) override { return {1080, 1920}; }
};

// The first clip carries the effect, the second none.
Project twoClips(std::optional<VideoEffect> effect) {
    Project p = project({clip(0, 2), clip(2, 4)});
    p.clips[0].effect = effect;
    return p;
}

TEST(EveryEffect, restsBitIdenticalOutsideItsClipAndChangesThePictureInIt) {
    Media media;
    media.add("fala.mp4", movie(10, {1080, 1920}));
    Checks frames;
    const Built plain = build(twoClips(std::nullopt), media.services());
    const auto render = [&](const Built& b, double t) { return renderFrame(b, ticks(t), frames, 0.1); };
    for (const EnumCase<VideoEffect>& e : kVideoEffectCases) {
        SCOPED_TRACE(std::string(e.raw));
        const Built b = build(twoClips(e.value), media.services());
        EXPECT_TRUE(b.notDrawn.empty());
        for (double t : {2.4, 3.1, 3.8}) EXPECT_TRUE(render(b, t).samePixels(render(plain, t))) << t;
        bool changed = false;
        for (double t : {0.05, 0.35, 0.8, 1.05, 1.7}) changed = changed || !render(b, t).samePixels(render(plain, t));
        EXPECT_TRUE(changed);
    }
}

// The stage's grain: the first specks of the fixed xorshift sequence, and
// every value of the whole image between 96 and 159, both ends reached.
TEST(EveryEffect, theGrainNoiseStartsWithItsWorkedValuesAndSpansItsRange) {
    Project p = twoClips(VideoEffect::grain);
    p.color = ColorAdjust{};
    p.color->grain = 1;
    const OverlayTree tree = stage(p);
    ASSERT_FALSE(tree.root.sublayers.empty());
    const Layer& grain = tree.root.sublayers.back();
    const Image specks = grain.contents->image(1);  // 1296 wide: each speck 3.6 pixels
    const int W = specks.width();
    const std::uint32_t first[] = {131, 154, 128, 158, 129, 138, 146, 157};
    for (int k = 0; k < 8; ++k) {
        const int x = (k * W + 359) / 360;  // the first column showing speck k
        EXPECT_EQ(specks.pixel(x, 0) & 0xFF, first[k]) << k;
    }
    std::uint32_t lo = 255, hi = 0;
    for (int y = 0; y < specks.height(); y += 3)
        for (int x = 0; x < W; x += 2) {
            const std::uint32_t v = specks.pixel(x, y) & 0xFF;
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    EXPECT_EQ(lo, 96u);
    EXPECT_EQ(hi, 159u);
}

}  // namespace
}  // namespace tovik::compose_test
