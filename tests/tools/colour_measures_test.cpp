// Colour measures and the automatic colour derived from them.
#include "tools/colour_measures.h"

#include <gtest/gtest.h>

namespace tovik::tools {
namespace {

TEST(AutoColor, MeasuresToCorrection) {
    struct Case {
        Medidas m;
        double brightness, contrast, saturation, warmth;
    };
    // Measures that need no correction: the first case expects 0, 1, 1, 0. Each later case edits
    // one or two of them, so its other three corrections must stay neutral.
    const Medidas neutral{0.48, 0.1, 0.85, 0.15, 0.54, 0.5};
    auto with = [&](auto edit) {
        Medidas m = neutral;
        edit(m);
        return m;
    };
    // The corrections are bounded. A `media` of 0.1 or 0.9 moves brightness by just 0.15, and a
    // `croma` of 0.01 gives the same 1.2 as 0.12. For contrast the gap p95 - p5 counts: 0.6 gives
    // 1.25, a gap of zero gives 1.25 as well instead of dividing by zero, and 0.9 gives 0.95.
    const Case cases[] = {
        {neutral, 0, 1, 1, 0},
        {with([](Medidas& m) { m.media = 0.1; }), 0.15, 1, 1, 0},
        {with([](Medidas& m) { m.media = 0.9; }), -0.15, 1, 1, 0},
        {with([](Medidas& m) { m.p5 = m.p95 = 0.5; }), 0, 1.25, 1, 0},
        {with([](Medidas& m) { m.p5 = 0.2, m.p95 = 0.8; }), 0, 1.25, 1, 0},
        {with([](Medidas& m) { m.p5 = 0.05, m.p95 = 0.95; }), 0, 0.95, 1, 0},
        {with([](Medidas& m) { m.croma = 0.01; }), 0, 1, 1.2, 0},
        {with([](Medidas& m) { m.croma = 0.3; }), 0, 1, 0.9, 0},
        {with([](Medidas& m) { m.croma = 0.12; }), 0, 1, 1.2, 0},
        {with([](Medidas& m) { m.azul = 0, m.vermelho = 0.5; }), 0, 1, 1, -0.5},
    };
    for (const Case& c : cases) {
        const ColorAdjust a = autoColor(c.m);
        EXPECT_DOUBLE_EQ(a.brightness, c.brightness);
        EXPECT_DOUBLE_EQ(a.contrast, c.contrast);
        EXPECT_DOUBLE_EQ(a.saturation, c.saturation);
        EXPECT_DOUBLE_EQ(a.warmth, c.warmth);
        EXPECT_FALSE(a.look || a.lut || a.amount || a.exposure);
    }
}

Image grey(int count, int firstLevel) {
    // `count` pixels of one row at rising levels, every other one measured.
    Image picture(2 * count, 1);
    // Eight bytes are two pixels, so the levels land on the even columns. firstLevel + count - 1
    // must stay within 255 or the levels wrap and no longer rise.
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = picture.row(0) + 8 * i;
        p[0] = p[1] = p[2] = std::uint8_t(firstLevel + i);
        p[3] = 255;
    }
    return picture;
}

TEST(ColourMeasures, PercentileIndices) {
    // The expected index is count times the share, rounded down. For 19 pixels 0.95 gives index 0
    // (level 100) and 18.05 gives 18 (level 118); for 20 they are exactly 1 and 19, levels 101 and
    // 119.
    std::vector<Image> nineteen{grey(19, 100)};
    auto m = measure(nineteen);
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->p5, 100 / 255.0, 1e-6);
    EXPECT_NEAR(m->p95, 118 / 255.0, 1e-6);
    std::vector<Image> twenty{grey(20, 100)};
    m = measure(twenty);
    EXPECT_NEAR(m->p5, 101 / 255.0, 1e-6);
    EXPECT_NEAR(m->p95, 119 / 255.0, 1e-6);
    EXPECT_NEAR(m->croma, 0, 1e-9);
    EXPECT_FALSE(measure(std::vector<Image>{}));
}

}  // namespace
}  // namespace tovik::tools
