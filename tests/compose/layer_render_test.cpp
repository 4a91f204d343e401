#include "compose/layer_render.h"
#include "compose/layer_animations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovik::Composer {
namespace {

// A picture that is one colour everywhere.
class Solid : public Contents {
public:
    Solid(int w, int h, std::uint32_t argb) : w_(w), h_(h), argb_(argb) {}
    Image image(double scale) const override {
        Image i(int(w_ * scale), int(h_ * scale));
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x) reinterpret_cast<std::uint32_t*>(i.row(y))[x] = argb_;
        // The top row is marked so that the orientation shows.
        for (int x = 0; x < i.width(); ++x) reinterpret_cast<std::uint32_t*>(i.row(0))[x] = 0xFF0000FFu;
        return i;
    }

private:
    int w_, h_;
    std::uint32_t argb_;
};

Layer root(double w = 100, double h = 200) { return Layer::withFrame({0, 0, w, h}); }

TEST(LayerDrawing, layerSpaceHasItsOriginAtTheBottomLeft) {
    Layer r = root();
    Layer box = Layer::withFrame({10, 20, 30, 40});
    box.background = draw::Color{1, 0, 0, 1};
    r.add(box);
    Image canvas(100, 200);
    drawLayers(r, 0, canvas);
    EXPECT_EQ(canvas.pixel(25, 200 - 40), 0xFFFF0000u);
    EXPECT_EQ(canvas.pixel(25, 200 - 61), 0u);  // above the box
    EXPECT_EQ(canvas.pixel(25, 200 - 19), 0u);  // below it
    EXPECT_EQ(canvas.pixel(9, 200 - 40), 0u);
}

TEST(LayerDrawing, contentsHangFromTheTopLeftCornerUpright) {
    Layer r = root();
    Layer picture = Layer::withFrame({10, 20, 30, 40});
    picture.contents = std::make_shared<Solid>(30, 40, 0xFF00FF00u);
    r.add(picture);
    Image canvas(100, 200);
    drawLayers(r, 0, canvas);
    EXPECT_EQ(canvas.pixel(20, 200 - 60), 0xFF0000FFu);  // the picture's top row at the layer's top
    EXPECT_EQ(canvas.pixel(20, 200 - 30), 0xFF00FF00u);
    // At half size the same picture lands at half the place, drawn at half the pixels.
    Image half(50, 100);
    drawLayers(r, 0, half);
    EXPECT_EQ(half.pixel(10, 100 - 30), 0xFF0000FFu);
    EXPECT_EQ(half.pixel(10, 100 - 15), 0xFF00FF00u);
}

TEST(LayerDrawing, opacityMultipliesDownTheTreeAndHiddenLayersHideTheirSublayers) {
    Layer r = root();
    Layer group = Layer::withFrame({0, 0, 100, 200});
    group.opacity = 0.5;
    Layer box = Layer::withFrame({0, 0, 100, 200});
    box.background = draw::Color{1, 1, 1, 1};
    box.opacity = 0.5;
    group.add(box);
    r.add(group);
    Image canvas(100, 200);
    drawLayers(r, 0, canvas);
    EXPECT_NEAR(int(canvas.pixel(50, 50) >> 24), 64, 1);

    show(r.sublayers[0], 1, 2);
    Image before(100, 200), during(100, 200);
    drawLayers(r, 0.5, before);
    drawLayers(r, 1.5, during);
    EXPECT_EQ(before.pixel(50, 50), 0u);
    EXPECT_NE(during.pixel(50, 50), 0u);
}

TEST(LayerDrawing, animationsMoveWhatIsDrawn) {
    Layer r = root();
    Layer box = Layer::withFrame({0, 0, 20, 20});
    box.background = draw::Color{1, 1, 1, 1};
    box.add(Animation::basic(KeyPath::positionX, 10, 90, 0, 1));
    r.add(box);
    Image start(100, 200), end(100, 200);
    drawLayers(r, 0, start);
    drawLayers(r, 0.999, end);
    EXPECT_NE(start.pixel(5, 190), 0u);
    EXPECT_EQ(start.pixel(85, 190), 0u);
    EXPECT_NE(end.pixel(85, 190), 0u);
}

TEST(LayerDrawing, blendModesLandOnWhatLiesBelow) {
    Image canvas(100, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 100; ++x) reinterpret_cast<std::uint32_t*>(canvas.row(y))[x] = 0xFF808080u;
    Layer r = root();
    Layer mixed = Layer::withFrame({0, 0, 100, 200});
    mixed.blend = draw::Blend::multiply;
    Layer red = Layer::withFrame({0, 0, 100, 200});
    red.background = draw::Color{1, 0, 0, 1};
    mixed.add(red);
    r.add(mixed);
    drawLayers(r, 0, canvas);
    EXPECT_EQ(canvas.pixel(50, 50), 0xFF800000u);  // grey × red
}

TEST(LayerDrawing, aMaskLetsTheLayerShowOnlyWhereItIsOpaque) {
    Layer r = root();
    Layer box = Layer::withFrame({0, 0, 100, 200});
    box.background = draw::Color{0, 0, 1, 1};
    Layer mask = Layer::withFrame({0, 0, 50, 200});  // the left half, in the box's own space
    mask.background = draw::Color{0, 0, 0, 1};
    box.mask = std::make_shared<const Layer>(mask);
    r.add(box);
    Image canvas(100, 200);
    drawLayers(r, 0, canvas);
    EXPECT_EQ(canvas.pixel(25, 100), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(75, 100), 0u);
}

// Contents that say which pixels they were asked for, drawn in one colour
// with a mark at the picture's pixel (markX, markY).
class Asked : public Contents {
public:
    Asked(double markX, double markY) : markX_(markX), markY_(markY) {}
    Image image(double scale) const override {
        ++wholes;
        return part(scale, 1, {0, 0, 1, 1});
    }
    Image part(double scale, double, const PictureArea& area) const override {
        areas.push_back(area);
        scales.push_back(scale);
        Image i(area.width, area.height);
        for (int y = 0; y < i.height(); ++y)
            for (int x = 0; x < i.width(); ++x) {
                const double px = area.x + x + 0.5, py = area.y + y + 0.5;
                const bool mark = std::abs(px - markX_ * scale) < 4 && std::abs(py - markY_ * scale) < 4;
                reinterpret_cast<std::uint32_t*>(i.row(y))[x] = mark ? 0xFFFF0000u : 0xFF00FF00u;
            }
        return i;
    }
    mutable int wholes = 0;
    mutable std::vector<PictureArea> areas;
    mutable std::vector<double> scales;

private:
    double markX_, markY_;
};

// A layer far larger than the frame (a stored size times a keyframe scale)
// is drawn only where it meets the frame: never more than twice the frame's
// pixels, whatever its size, and in the right place.
TEST(LayerDrawing, aLayerFarLargerThanTheFrameIsDrawnOnlyWhereItMeetsIt) {
    struct Case {
        const char* what;
        double side;    // layer units, a square centred on the frame
        double scaleAnimation;
    } cases[] = {
        {"forty times the frame", 4000, 1},
        {"ten thousand times the frame", 1e6, 1},
        {"large, scaled up by its keyframes", 4000, 5},
        {"large, scaled down by its keyframes", 4000, 0.04},
    };
    for (const Case& c : cases) {
        Layer r = root();
        Layer big = Layer::withFrame({50 - c.side / 2, 100 - c.side / 2, c.side, c.side});
        // The mark at the layer's centre, which stays on the frame's centre.
        auto asked = std::make_shared<Asked>(c.side / 2, c.side / 2);
        big.contents = asked;
        if (c.scaleAnimation != 1) big.add(Animation::basic(KeyPath::scale, c.scaleAnimation, c.scaleAnimation, 0, 10));
        r.add(big);
        Image canvas(100, 200);
        drawLayers(r, 1, canvas);
        EXPECT_EQ(asked->wholes, 0) << c.what;
        ASSERT_EQ(asked->areas.size(), 1u) << c.what;
        const PictureArea& a = asked->areas[0];
        EXPECT_LE(double(a.width) * a.height, 2.0 * 100 * 200) << c.what;
        EXPECT_EQ(canvas.pixel(50, 100), 0xFFFF0000u) << c.what;
        EXPECT_EQ(canvas.pixel(50, 150), 0xFF00FF00u) << c.what;
        EXPECT_EQ(canvas.pixel(1, 100), 0xFF00FF00u) << c.what;
        // Scaled down to 160 units, the layer leaves the frame's top and bottom free.
        EXPECT_EQ(canvas.pixel(50, 5), c.scaleAnimation < 1 ? 0u : 0xFF00FF00u) << c.what;
    }

    // Off the frame altogether: nothing is asked.
    Layer r = root();
    Layer away = Layer::withFrame({5000, 5000, 4000, 4000});
    auto asked = std::make_shared<Asked>(0, 0);
    away.contents = asked;
    r.add(away);
    Image canvas(100, 200);
    drawLayers(r, 0, canvas);
    EXPECT_TRUE(asked->areas.empty());
    EXPECT_EQ(asked->wholes, 0);
}

}  // namespace
}  // namespace tovik::Composer
