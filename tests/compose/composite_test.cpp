/*
 * Draws small generated pictures onto black canvases with composite and compares single channels
 * or whole images. Each test passes a map from picture to canvas, an optional crop, an opacity and
 * a clip box. Because a pixel's colour tells where it came from, a misplaced texel shows up as a
 * wrong number.
 */
#include "compose/composite.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovik::Composer {
namespace {

// An opaque picture whose pixels encode their own position.
Image pattern(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.row(y) + x * 4;
            p[0] = std::uint8_t(x * 16), p[1] = std::uint8_t(y * 16), p[2] = std::uint8_t((x + y) * 8), p[3] = 255;
        }
    return img;
}

Image black(int w, int h) {
    Image img(w, h);
    fillBlack(img, {0, 0, w, h});
    return img;
}

std::uint8_t channel(const Image& img, int x, int y, int c) { return img.row(y)[x * 4 + c]; }

TEST(Composite, anIdentityMapCopiesThePictureExactly) {
    Image pic = pattern(12, 10), canvas = black(12, 10);
    composite(canvas, pic, {}, std::nullopt, 1, {0, 0, 12, 10});
    EXPECT_TRUE(canvas.samePixels(pic));
}

TEST(Composite, scalingUpInterpolatesBetweenTexelsAndRepeatsTheEdges) {
    Image pic = pattern(4, 4), canvas = black(8, 8);
    composite(canvas, pic, AffineTransform::scale(2, 2), std::nullopt, 1, {0, 0, 8, 8});
    // Pixel centre 2.5 maps to 1.25, a quarter of the way from texel 0 to texel 1 (16·0.75 = 12).
    EXPECT_NEAR(channel(canvas, 2, 0, 0), 12, 1);
    // The edge pixels repeat the edge texels instead of fading to black.
    EXPECT_EQ(channel(canvas, 0, 0, 0), 0);
    // Pixel centre 7.5 maps to 3.75, past the last texel centre at 3.5, so texel 3 is repeated:
    // 3·16 = 48.
    EXPECT_EQ(channel(canvas, 7, 7, 0), 48);
    EXPECT_EQ(channel(canvas, 7, 7, 1), 48);
    EXPECT_EQ(channel(canvas, 0, 0, 3), 255);
}

TEST(Composite, aQuarterTurnMatchesTheTurnedPicture) {
    Image pic = pattern(6, 4);
    Image turned(4, 6);  // the picture turned a quarter clockwise, by hand
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) std::memcpy(turned.row(y) + x * 4, pic.row(3 - x) + y * 4, 4);
    Image canvas = black(4, 6);
    // The map sends (x, y) to (4 − y, x), so the top-left texel centre (0.5, 0.5) lands on (3.5,
    // 0.5), the canvas's top-right pixel.
    composite(canvas, pic, {0, 1, -1, 0, 4, 0}, std::nullopt, 1, {0, 0, 4, 6});
    EXPECT_TRUE(canvas.samePixels(turned));
}

TEST(Composite, aCropShowsOnlyItsTexelsAndOpacityBlendsOverWhatIsThere) {
    Image pic = pattern(8, 8), canvas = black(8, 8);
    // The crop is x, y, width and height, so texels 2 to 5 show and column 6 stays black.
    composite(canvas, pic, {}, Rect{2, 2, 4, 4}, 1, {0, 0, 8, 8});
    EXPECT_EQ(channel(canvas, 1, 3, 0), 0);
    EXPECT_EQ(channel(canvas, 2, 3, 0), 32);
    EXPECT_EQ(channel(canvas, 6, 3, 0), 0);
    Image faint = black(8, 8);
    composite(faint, pic, {}, std::nullopt, 0.5, {0, 0, 8, 8});
    // Texel 4 holds 4·16 = 64, and half of it over black is 32.
    EXPECT_NEAR(channel(faint, 4, 4, 0), 32, 1);
    EXPECT_EQ(channel(faint, 4, 4, 3), 255);
}

TEST(Composite, theClipBoxLimitsWhatIsTouched) {
    Image pic = pattern(8, 8), canvas = black(8, 8);
    composite(canvas, pic, {}, std::nullopt, 1, {0, 0, 8, 4});
    // Row 3 is the last inside the box, with 3·16 = 48.
    EXPECT_EQ(channel(canvas, 5, 3, 1), 48);
    EXPECT_EQ(channel(canvas, 5, 4, 1), 0);
}

}  // namespace
}  // namespace tovik::Composer
