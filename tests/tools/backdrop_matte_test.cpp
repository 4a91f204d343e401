// The person matte's edge-aware smoothing and the upper-body seed, on made
// pictures.
#include "platform/retouch/retouch.h"
#include "tools/backdrop.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik::tools::backdrop {
namespace {

using retouch::GreyPlane;

TEST(BackdropMatte, TheMattesStepSitsOnThePicturesEdge) {
    // A dark left half and a bright right half under a soft mask ramp, as a
    // coarse cut scaled up gives: the matte's step moves onto the edge.
    Image guide(400, 200);
    GreyPlane mask(400, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            std::uint8_t* p = guide.row(y) + 4 * x;
            p[0] = p[1] = p[2] = x < 200 ? 40 : 200, p[3] = 255;
            mask.at(x, y) = std::uint8_t(std::clamp((220 - x) * 255 / 40, 0, 255));
        }
    const GreyPlane matte = retouch::edgeAwareMatte(guide, mask, 400);
    ASSERT_EQ(matte.width, 400);
    ASSERT_EQ(matte.height, 200);
    EXPECT_GT(matte.at(199, 100) - matte.at(200, 100), 40);  // the mask steps by 6 there
    EXPECT_EQ(matte.at(20, 100), 255);
    EXPECT_EQ(matte.at(380, 100), 0);
    // Worked at a quarter size it still steps at the edge.
    const GreyPlane small = retouch::edgeAwareMatte(guide, mask, 100);
    EXPECT_GT(small.at(197, 100) - small.at(203, 100), 50);
}

// A head and shoulders with no face features, over a light wall.
Image figure() {
    Image picture(320, 180);
    auto inEllipse = [](int x, int y, double cx, double cy, double rx, double ry) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return dx * dx + dy * dy <= 1;
    };
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = picture.row(y) + 4 * x;
            int b = 150 + y / 3, g = 170 + y / 4, r = 190;                                   // wall
            if (y >= 138 && inEllipse(x, y, 160, 180, 54, 42)) b = 120, g = 60, r = 40;      // shoulders
            if (x >= 153 && x <= 167 && y >= 123 && y <= 141) b = 120, g = 150, r = 200;     // neck
            if (inEllipse(x, y, 160, 111, 16, 20)) b = 120, g = 150, r = 200;                // face
            if (y <= 105 && inEllipse(x, y, 160, 105, 17, 16)) b = 30, g = 30, r = 40;       // hair
            p[0] = std::uint8_t(b), p[1] = std::uint8_t(g), p[2] = std::uint8_t(r), p[3] = 255;
        }
    return picture;
}

TEST(BackdropSeed, WithoutAFaceTheUpperBodySeedsTheCut) {
    const Image picture = figure();
    const auto body = retouch::largestUpperBody(picture);
    ASSERT_TRUE(body) << "the packaged upper-body cascade (opencv-data) is missing";
    EXPECT_LE(body->x, 160);
    EXPECT_GE(body->x + body->w, 160);
    EXPECT_LE(body->y, 111);
    const auto mask = classicalSegmenter()->next(picture);
    ASSERT_TRUE(mask);
    auto at = [&](int x, int y) { return mask->at(x * mask->width / 320, y * mask->height / 180) != 0; };
    EXPECT_TRUE(at(160, 112));  // the face
    EXPECT_TRUE(at(160, 165));  // the chest
    EXPECT_FALSE(at(5, 5));
    EXPECT_FALSE(at(300, 20));
    EXPECT_FALSE(at(60, 100));  // the wall beside the head
    // A plain wall has no person at all.
    Image wall(320, 180);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) wall.row(y)[4 * x] = wall.row(y)[4 * x + 1] = wall.row(y)[4 * x + 2] = 180, wall.row(y)[4 * x + 3] = 255;
    EXPECT_FALSE(classicalSegmenter()->next(wall));
}

}  // namespace
}  // namespace tovik::tools::backdrop
