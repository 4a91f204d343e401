// Removal geometry, tone continuation and grain on made pictures.
#include "document/tovik_error.h"
#include "tools/removal.h"
#include "tools/removal_service.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tovik::tools::removal {
namespace {

TEST(RemovalCrop, SizesFollowTheBoxAndStayInTheFrame) {
    struct Case {
        Box box;
        media::PixelSize frame;
        PixelBox crop;
    } cases[] = {
        {{490, 940, 100, 40}, {1080, 1920}, {284, 704, 512, 512}},
        {{90, 800, 900, 300}, {1080, 1920}, {0, 275, 1080, 1350}},
        {{1000, 10, 70, 50}, {1080, 1920}, {568, 0, 512, 512}},   // pushed to the right edge
        {{10, 10, 50, 50}, {400, 300}, {0, 0, 400, 300}},          // a small frame is all crop
        {{500, 500, 600, 200}, {1920, 1080}, {350, 150, 900, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cropAround(c.box, c.frame), c.crop) << c.box.x << "," << c.box.y;
    }
}

TEST(RemovalCrop, HoleRadiusGrowsWithTheShorterSide) {
    EXPECT_EQ(holeRadius({0, 0, 400, 400}), 8);
    EXPECT_EQ(holeRadius({0, 0, 1000, 1200}), 20);
    EXPECT_EQ(holeRadius({0, 0, 512, 300}), 8);
}

Image flat(int n, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
    Image image(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
        }
    return image;
}

TEST(RemovalTone, RefusesOtherSizesAndEmptyOrFullHoles) {
    const Image original = flat(200, 100, 100, 100);
    for (const GreyPlane& hole : {GreyPlane(200, 200, 0), GreyPlane(200, 200, 255), GreyPlane(100, 100, 255)}) {
        Image out = flat(200, 140, 140, 140);
        matchTone(out, original, hole);
        EXPECT_TRUE(out.samePixels(flat(200, 140, 140, 140)));
    }
    Image small = flat(80, 140, 140, 140);
    matchTone(small, flat(80, 1, 1, 1), GreyPlane(80, 80, 255));
    EXPECT_EQ(small.pixel(5, 5) & 0xff, 140u);
}

TEST(RemovalTone, AFilledHoleTakesItsSurroundingsTone) {
    // Surroundings at 100; the filler left the hole 20 levels too bright.
    const int n = 200;
    Image out = flat(n, 100, 100, 100);
    GreyPlane hole(n, n, 0);
    for (int y = 60; y < 140; ++y)
        for (int x = 60; x < 140; ++x) {
            hole.at(x, y) = 255;
            std::uint8_t* p = out.row(y) + 4 * x;
            p[0] = p[1] = p[2] = 120;
        }
    matchTone(out, flat(n, 100, 100, 100), hole);
    EXPECT_NEAR(int(out.pixel(100, 100) & 0xff), 100, 2);
    EXPECT_EQ(out.pixel(10, 10) & 0xff, 100u);
    EXPECT_EQ(out.pixel(100, 100) >> 24, 255u);  // alpha untouched
}

TEST(RemovalTone, FarDifferencesAreLeftAlone) {
    // A hole deep inside a large hole area gets no seed and 80 levels of
    // difference: its correction fades out completely.
    const int n = 400;
    Image out = flat(n, 100, 100, 100);
    GreyPlane hole(n, n, 0);
    for (int y = 40; y < 360; ++y)
        for (int x = 40; x < 360; ++x) {
            hole.at(x, y) = 255;
            std::uint8_t* p = out.row(y) + 4 * x;
            p[0] = p[1] = p[2] = 180;
        }
    matchTone(out, flat(n, 100, 100, 100), hole);
    EXPECT_NEAR(int(out.pixel(200, 200) & 0xff), 180, 2);
}

TEST(RemovalGrain, MeasuresTheRingAndStaysInRange) {
    Image noisy = flat(400, 128, 128, 128);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            const auto v = std::uint8_t(std::clamp(128 + noise(random), 0.0, 255.0));
            std::uint8_t* p = noisy.row(y) + 4 * x;
            p[0] = p[1] = p[2] = v;
        }
    EXPECT_NEAR(grain(noisy, {150, 150, 100, 100}), 6.0 / 255, 1.5 / 255);
    EXPECT_EQ(grain(flat(400, 50, 60, 70), {150, 150, 100, 100}), 0);
    EXPECT_EQ(grain(noisy, {0, 0, 400, 400}), 0);           // nothing outside the box
    EXPECT_EQ(grain(noisy.clone(), {-200, -200, 10, 10}), 0);  // ring cut below 16 pixels
}

TEST(RemovalPatch, FillsThePaintedAreaAndRefusesABoxOutsideTheFrame) {
    // Stripes with a dark blot: the patch continues the stripes over it.
    Image frame(640, 360);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = frame.row(y) + 4 * x;
            const std::uint8_t v = (x / 8) % 2 ? 200 : 60;
            p[0] = p[1] = p[2] = v, p[3] = 255;
        }
    GreyPlane mask(640, 360, 0);
    for (int y = 150; y < 210; ++y)
        for (int x = 290; x < 350; ++x) {
            mask.at(x, y) = 255;
            std::uint8_t* p = frame.row(y) + 4 * x;
            p[0] = p[1] = p[2] = 0;
        }
    auto filler = classicalInpainter();
    const Patch patch = makePatch(frame, mask, {290, 150, 60, 60}, *filler);
    EXPECT_EQ(patch.rect, (PixelBox{64, 0, 512, 360}));
    EXPECT_EQ(patch.picture.width(), 512);
    EXPECT_EQ(patch.alpha.height, 360);
    const int cx = 320 - patch.rect.x, cy = 180;
    EXPECT_EQ(patch.alpha.at(cx, cy), 255);
    EXPECT_EQ(patch.alpha.at(5, 5), 0);
    double bright = 0;
    for (int x = cx - 20; x < cx + 20; ++x) bright += patch.picture.pixel(x, cy) & 0xff;
    EXPECT_NEAR(bright / 40, 130, 25);  // the stripes' mean, not the blot's black

    EXPECT_THROW(makePatch(frame, mask, {700, 10, 50, 50}, *filler), TovikError);
    EXPECT_THROW(makePatch(frame, mask, {100, 100, 0.5, 40}, *filler), TovikError);
}

// A flat grey square picture with dark frames around the hole and around a
// skin-coloured "face": only the face's surroundings match the hole's.
struct FaceScene {
    Image picture{400, 400};
    GreyPlane hole{400, 400}, face{400, 400};
    FaceScene() {
        auto paint = [&](int x0, int y0, int x1, int y1, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    std::uint8_t* p = picture.row(y) + 4 * x;
                    p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
                }
        };
        paint(0, 0, 400, 400, 128, 128, 128);
        for (const int at : {60, 240}) {
            paint(at - 10, at - 10, at + 90, at + 90, 30, 30, 30);  // the frame
            paint(at - 4, at - 4, at + 84, at + 84, 128, 128, 128);
        }
        paint(240, 240, 320, 320, 120, 160, 210);  // the face inside the second frame
        paint(60, 60, 140, 140, 0, 0, 230);        // the object
        for (int y = 60; y < 140; ++y)
            for (int x = 60; x < 140; ++x) hole.at(x, y) = 255;
        for (int y = 220; y < 340; ++y)
            for (int x = 220; x < 340; ++x) face.at(x, y) = 255;
    }
    int skin(const Image& filled) const {
        int n = 0;
        for (int y = 60; y < 140; ++y)
            for (int x = 60; x < 140; ++x) n += (filled.pixel(x, y) & 0xffffff) == 0xd2a078;
        return n;
    }
};

TEST(RemovalFill, NeverCopiesAFaceAndFallsBackToASmoothFill) {
    const FaceScene scene;
    // Unguarded, the best-matching place is the face's.
    EXPECT_GT(scene.skin(retouch::fillHole(scene.picture, scene.hole)), 3000);
    const Image guarded = retouch::fillHole(scene.picture, scene.hole, &scene.face);
    EXPECT_EQ(scene.skin(guarded), 0);
    // What fills instead continues the grey, not the object's red.
    const std::uint32_t middle = guarded.pixel(100, 100);
    EXPECT_NEAR(int((middle >> 16) & 0xff), 128, 40);
    EXPECT_NEAR(int(middle & 0xff), 128, 40);
    // Nothing outside the hole changes.
    EXPECT_EQ(guarded.pixel(20, 20), scene.picture.pixel(20, 20));
    EXPECT_EQ(guarded.pixel(280, 280), scene.picture.pixel(280, 280));
}

TEST(RemovalFill, TheSmoothFillContinuesAGradient) {
    // A smooth ramp: no place elsewhere has the hole's rim, a membrane does.
    Image ramp(300, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x) {
            std::uint8_t* p = ramp.row(y) + 4 * x;
            p[0] = p[1] = p[2] = std::uint8_t(40 + x * 160 / 300 + y * 40 / 300), p[3] = 255;
        }
    GreyPlane hole(300, 300);
    for (int y = 110; y < 190; ++y)
        for (int x = 110; x < 190; ++x) hole.at(x, y) = 255;
    Image object = ramp.clone();
    for (int y = 110; y < 190; ++y)
        for (int x = 110; x < 190; ++x) object.row(y)[4 * x + 2] = 250, object.row(y)[4 * x] = 0;
    const Image filled = retouch::fillHole(object, hole);
    double worst = 0;
    for (int y = 110; y < 190; ++y)
        for (int x = 110; x < 190; ++x)
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(double(filled.row(y)[4 * x + k]) - ramp.row(y)[4 * x + k]));
    EXPECT_LT(worst, 6);
}

// A copy that cannot be made fails the build instead of showing the
// untouched video as if the removal had worked.
TEST(RemovalService, ACopyThatCannotBeMadeThrows) {
    RemovalProcessing processing;
    const Url missing = Url::file("/nonexistent/mervex/video.mp4");
    Remocao removal;
    removal.file = missing;
    removal.w = removal.h = 0.2;
    EXPECT_THROW(processing.removed(missing, {removal}), TovikError);
    Background colour;
    colour.kind = Background::Kind::color;
    colour.color = "#00FF00";
    EXPECT_THROW(processing.backdrop(missing, colour, 0, 1), TovikError);
    EXPECT_EQ(processing.removed(missing, {}), missing);  // nothing to remove: the file itself
}

}  // namespace
}  // namespace tovik::tools::removal
