// Output sizes, window masks and borders.
#include "tools/cache_names.h"
#include "tools/window_shapes.h"

#include <gtest/gtest.h>

namespace tovik::tools {
namespace {

TEST(WindowShapes, OutputSizes) {
    Recipe none, circle;
    circle.shape = WindowShape::circle;
    struct Case {
        double w, h;
        const Recipe& r;
        int W, H;
    };
    const Case cases[] = {{1920, 1080, none, 1920, 1080}, {3840, 2160, none, 1920, 1080},
                          {1920, 1080, circle, 1080, 1080}, {3840, 2160, circle, 1080, 1080},
                          {1081, 1921, none, 1080, 1920},  {1, 1, none, 2, 2}};
    for (const Case& c : cases) {
        OutputSize s = outputSize(c.w, c.h, c.r);
        EXPECT_EQ(s.width, c.W) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.H) << c.w << "x" << c.h;
    }
    EXPECT_DOUBLE_EQ(outputSize(3840, 2160, none).scale, 0.5);
}

TEST(WindowShapes, SquareWithoutFaceIsCentred) {
    Image wide(300, 100);
    EXPECT_EQ(square(wide, nullptr), (Square{100, 0, 100}));
}

int alphaAt(const Image& image, int x, int y) { return image.row(y)[x * 4 + 3]; }

TEST(WindowShapes, HeartTipDownStarPointUp) {
    Recipe heart;
    heart.shape = WindowShape::heart;
    ShapeFrame f = shapeFrame(heart, 200, 200);
    ASSERT_TRUE(f.mask);
    EXPECT_GT(alphaAt(*f.mask, 100, 170), 200);  // just above the tip, at the bottom
    EXPECT_LT(alphaAt(*f.mask, 100, 195), 50);
    EXPECT_LT(alphaAt(*f.mask, 100, 5), 50);     // the notch at the top is empty
    Recipe star;
    star.shape = WindowShape::star;
    f = shapeFrame(star, 200, 200);
    EXPECT_GT(alphaAt(*f.mask, 100, 4), 100);   // the first point, straight up
    EXPECT_LT(alphaAt(*f.mask, 100, 196), 50);  // between two lower points
}

TEST(WindowShapes, BorderWidthAndMaskPresence) {
    Recipe border;
    border.border = "#FFFFFF";
    ShapeFrame f = shapeFrame(border, 1080, 1920);
    EXPECT_FALSE(f.mask);
    ASSERT_TRUE(f.borderImage);
    int visible = 0;
    while (alphaAt(*f.borderImage, visible, 960) > 128) ++visible;
    EXPECT_EQ(visible, 27);
    border.borderWidth = 0;
    f = shapeFrame(border, 1080, 1920);
    visible = 0;
    while (alphaAt(*f.borderImage, visible, 960) > 128) ++visible;
    EXPECT_EQ(visible, 1);
    Recipe soft;
    soft.feather = 0.5;
    f = shapeFrame(soft, 1080, 1080);
    ASSERT_TRUE(f.mask);
    EXPECT_LT(alphaAt(*f.mask, 0, 540), 30);    // the edge is pulled in and softened
    EXPECT_EQ(alphaAt(*f.mask, 540, 540), 255);
}

// A border of any width, read from the overlay, draws a ring inside the
// window: as wide as asked, never wider than the window's radius, and
// nothing outside the shape.
TEST(WindowShapes, EveryBorderWidthDrawsARingWithinTheRadius) {
    const struct {
        double width;
        int ring;  // pixels inked from the left along the middle row of a 400 × 400 circle
    } cases[] = {{0.05, 20}, {0.1, 40}, {0.2, 40}, {1, 40}, {2.5, 40}, {8, 40}};  // bounded at a tenth
    for (const auto& c : cases) {
        Overlay o;
        o.kind = Overlay::Kind::media;
        o.layout = MediaLayout::window;
        o.windowShape = WindowShape::circle;
        o.borderColor = "#FFFFFF";
        o.borderWidth = c.width;
        const ShapeFrame f = shapeFrame(recipeOf(o), 400, 400);
        ASSERT_TRUE(f.borderImage) << c.width;
        int ring = 0;
        while (ring < 400 && alphaAt(*f.borderImage, ring, 200) > 128) ++ring;
        EXPECT_NEAR(ring, c.ring, 2) << c.width;
        EXPECT_EQ(alphaAt(*f.borderImage, 2, 2), 0) << c.width;  // outside the circle
        EXPECT_GT(alphaAt(*f.borderImage, 200, 1), 128) << c.width;  // the top of the ring
    }
}

TEST(CacheNames, StemsAreCleanAndCutOnCharacters) {
    EXPECT_EQ(safeStem("a/b\\c\x01" "d\te", 100), "abcde");
    EXPECT_EQ(safeStem("ação", 2), "a");  // "ç" is two bytes: not cut in half
    EXPECT_EQ(safeStem("ação", 3), "aç");
    EXPECT_EQ(sha256Hex("abc").substr(0, 8), "ba7816bf");
}

}  // namespace
}  // namespace tovik::tools
