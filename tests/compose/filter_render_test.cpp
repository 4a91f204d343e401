/*
 * Runs filters over generated pictures and checks the pixels against an untouched clone, a second
 * way of drawing the same thing, or a formula worked out in the test. Filters are built by hand or
 * derived from a ColorAdjust, then applied in place to a box of the image, so a test clones the
 * picture first when it needs the original. The later tests go through renderFrame instead, with a
 * small letter-boxed frame whose background, colour chain and timed effects are set on the Built.
 * Exact comparisons stand where two paths must agree to the bit, and tolerances where rounding may
 * differ.
 */
#include "compose/filter_render.h"

#include "compose/renderer.h"
#include "document/color_adjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tovik::Composer {
namespace {

// An opaque picture with every hue and level somewhere, and sharp edges.
Image checks(int w, int h) {
    // Bytes run blue, green, red, alpha: blue ramps across, green ramps down, and red jumps
    // between 30 and 220 in 4-pixel checks. The max with 1 keeps a picture one pixel wide or high
    // from dividing by zero.
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.row(y) + x * 4;
            p[0] = std::uint8_t(x * 255 / std::max(1, w - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, h - 1));
            p[2] = std::uint8_t(((x / 4 + y / 4) % 2) ? 220 : 30);
            p[3] = 255;
        }
    return img;
}

// Returns int rather than a byte so that callers can subtract two channels and get a negative
// difference. Channel 0 is blue, 2 is red and 3 is alpha.
int at(const Image& img, int x, int y, int c) { return img.row(y)[x * 4 + c]; }

Filter make(FilterKind kind, std::vector<std::pair<std::string, double>> inputs, std::array<double, 3> color = {}) {
    Filter f;
    f.kind = kind;
    f.inputs = std::move(inputs);
    f.color = color;
    return f;
}

// Two settings of one filter kind: the first must leave the pixels bit-identical, the second must
// change them. The label names the case in a failure trace.
struct FilterCase {
    const char* what;
    Filter neutral;
    Filter active;
};

std::vector<FilterCase> filterCases() {
    using K = FilterKind;
    // The neutral value depends on the input: 1 for contrast, saturation and cell sizes, 256 for
    // posterize levels, 0 for amounts and angles. The order of inputs matters too, since the test
    // that uses this list breaks the first one of each active filter.
    std::vector<FilterCase> all{
        {"exposure", make(K::exposure, {{"inputEV", 0}}), make(K::exposure, {{"inputEV", 1.1}})},
        {"highlights and shadows", make(K::highlightShadow, {{"inputHighlightAmount", 1}, {"inputShadowAmount", 0}}),
         make(K::highlightShadow, {{"inputHighlightAmount", 0.5}, {"inputShadowAmount", 0.6}})},
        {"brightness", make(K::colorControls, {{"inputBrightness", 0}}), make(K::colorControls, {{"inputBrightness", 0.2}})},
        {"contrast", make(K::colorControls, {{"inputContrast", 1}}), make(K::colorControls, {{"inputContrast", 1.35}})},
        {"saturation", make(K::colorControls, {{"inputSaturation", 1}}), make(K::colorControls, {{"inputSaturation", 0}})},
        {"matrix", make(K::colorMatrix, {{"r", 1}, {"g", 1}, {"b", 1}, {"bias", 0}}),
         make(K::colorMatrix, {{"r", 0.84}, {"g", 0.84}, {"b", 0.84}, {"bias", 0.16}})},
        {"sharpen", make(K::sharpenLuminance, {{"inputSharpness", 0}}), make(K::sharpenLuminance, {{"inputSharpness", 1.5}})},
        {"vignette", make(K::vignette, {{"inputIntensity", 0}, {"inputRadius", 1.6}}),
         make(K::vignette, {{"inputIntensity", 1}, {"inputRadius", 1.6}})},
        {"sepia", make(K::sepia, {{"inputIntensity", 0}}), make(K::sepia, {{"inputIntensity", 0.9}})},
        {"blur", make(K::gaussianBlur, {{"inputRadius", 0}}), make(K::gaussianBlur, {{"inputRadius", 16}})},
        {"pixellate", make(K::pixellate, {{"inputScale", 1}}), make(K::pixellate, {{"inputScale", 26}})},
        {"vibrance", make(K::vibrance, {{"inputAmount", 0}}), make(K::vibrance, {{"inputAmount", 1}})},
        {"posterize", make(K::posterize, {{"inputLevels", 256}}), make(K::posterize, {{"inputLevels", 6}})},
        {"hue", make(K::hueAdjust, {{"inputAngle", 0}}), make(K::hueAdjust, {{"inputAngle", -0.9}})},
        {"monochrome", make(K::colorMonochrome, {{"inputIntensity", 0}}, {0.2, 1, 0.35}),
         make(K::colorMonochrome, {{"inputIntensity", 0.85}}, {0.2, 1, 0.35})},
        {"bloom", make(K::bloom, {{"inputIntensity", 0}, {"inputRadius", 14}}),
         make(K::bloom, {{"inputIntensity", 0.9}, {"inputRadius", 14}})},
        {"gloom", make(K::gloom, {{"inputIntensity", 0}, {"inputRadius", 12}}),
         make(K::gloom, {{"inputIntensity", 1}, {"inputRadius", 12}})},
        {"motion blur", make(K::motionBlur, {{"inputRadius", 0}, {"inputAngle", 0}}),
         make(K::motionBlur, {{"inputRadius", 18}, {"inputAngle", 0}})},
        {"zoom blur", make(K::zoomBlur, {{"inputAmount", 0}}), make(K::zoomBlur, {{"inputAmount", 16}})},
        {"crystallize", make(K::crystallize, {{"inputRadius", 1}}), make(K::crystallize, {{"inputRadius", 22}})},
        {"hexagons", make(K::hexagonalPixellate, {{"inputScale", 1}}), make(K::hexagonalPixellate, {{"inputScale", 24}})},
        {"bump", make(K::bumpDistortion, {{"inputScale", 0}, {"inputRadius", 20}}),
         make(K::bumpDistortion, {{"inputScale", 0.55}, {"inputRadius", 20}})},
        {"twirl", make(K::twirlDistortion, {{"inputAngle", 0}, {"inputRadius", 24}}),
         make(K::twirlDistortion, {{"inputAngle", 2.6}, {"inputRadius", 24}})},
        {"pinch", make(K::pinchDistortion, {{"inputScale", 0}, {"inputRadius", 24}}),
         make(K::pinchDistortion, {{"inputScale", 0.5}, {"inputRadius", 24}})},
        {"vortex", make(K::vortexDistortion, {{"inputAngle", 0}, {"inputRadius", 24}}),
         make(K::vortexDistortion, {{"inputAngle", 70}, {"inputRadius", 24}})},
        {"look", make(K::colorCube, {}), *lookFilter([] {
             // The result of lookFilter is dereferenced at once, so the look named here must be
             // one it knows. The neutral partner is a colour cube without a table.
             ColorAdjust a;
             a.look = "cinema";
             return a;
         }())},
        {"unsharp mask", make(K::unsharpMask, {{"inputIntensity", 0}, {"inputRadius", 2.5}}),
         make(K::unsharpMask, {{"inputIntensity", 1.2}, {"inputRadius", 2.5}})},
    };
    // The distortions turn around this point, so it belongs to the 64 × 48 picture used with these
    // cases; a picture of another size needs another centre.
    for (FilterCase& c : all) c.neutral.center = c.active.center = Point{32, 24};  // the picture's middle
    return all;
}

TEST(FilterRender, eachFilterAtItsNeutralValueLeavesThePixelsAndChangesThemWhenActive) {
    const Image original = checks(64, 48);
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(c.what);
        Image img = original.clone();
        applyFilters(img, {c.neutral}, 1, {0, 0, 64, 48});
        EXPECT_TRUE(img.samePixels(original));
        // The image has just been shown equal to the original, so the active filter starts from
        // the original pixels.
        applyFilters(img, {c.active}, 1, {0, 0, 64, 48});
        EXPECT_FALSE(img.samePixels(original));
        // A non-finite input is taken as the neutral value.
        Filter broken = c.active;
        if (broken.inputs.empty()) continue;  // the cube has no number to break
        // Just the first input is broken. The matrix case keeps g and b at 0.84 and its bias at
        // 0.16, so an unchanged picture there means the whole filter was left out, not one input
        // replaced.
        broken.inputs[0].second = std::nan("");
        Image same = original.clone();
        applyFilters(same, {broken}, 1, {0, 0, 64, 48});
        EXPECT_TRUE(same.samePixels(original));
    }
}

TEST(FilterRender, pointFiltersDoWhatTheySay) {
    ColorAdjust grey;
    grey.saturation = 0;
    Image img = checks(64, 48);
    applyFilters(img, colorFilters(grey), 1, {0, 0, 64, 48});
    for (int y = 0; y < 48; y += 5)
        for (int x = 0; x < 64; x += 3) {
            // With no saturation the three channels meet at one grey level; the tolerance of 1
            // leaves room for rounding.
            EXPECT_NEAR(at(img, x, y, 0), at(img, x, y, 1), 1);
            EXPECT_NEAR(at(img, x, y, 1), at(img, x, y, 2), 1);
        }

    // Warmth raises red and lowers blue by 6 % at 0.5; fade lifts black to 0.16.
    Image mid(4, 4), black(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = mid.row(y) + x * 4;
            p[0] = p[1] = p[2] = 200, p[3] = 255;
            std::uint8_t* q = black.row(y) + x * 4;
            q[0] = q[1] = q[2] = 0, q[3] = 255;
        }
    ColorAdjust warm;
    warm.warmth = 0.5;
    applyFilters(mid, colorFilters(warm), 1, {0, 0, 4, 4});
    // Red goes to 200·1.06 = 212 and blue to 200·0.94 = 188, while green stays at 200.
    EXPECT_NEAR(at(mid, 1, 1, 2), 212, 1);
    EXPECT_NEAR(at(mid, 1, 1, 1), 200, 1);
    EXPECT_NEAR(at(mid, 1, 1, 0), 188, 1);
    ColorAdjust faded;
    faded.fade = 1;
    applyFilters(black, colorFilters(faded), 1, {0, 0, 4, 4});
    // 0.16·255 = 40.8, which rounds to 41.
    EXPECT_NEAR(at(black, 2, 2, 1), 41, 1);

    // Only the box is touched.
    Image part = checks(16, 16);
    const Image before = part.clone();
    // The box is left, top, right and bottom with the far sides excluded, so it covers pixels 4 to
    // 7 each way: (0, 0) lies outside and (5, 5) inside.
    applyFilters(part, colorFilters(grey), 1, {4, 4, 8, 8});
    EXPECT_EQ(part.pixel(0, 0), before.pixel(0, 0));
    EXPECT_NE(part.pixel(5, 5), before.pixel(5, 5));
}

// A large picture and small boxes of it go through the colour table and the
// channel mixes a few pixels at a time, flat runs reused within each row of
// a box: the same sums, so the same pixels to the bit, for opaque and
// translucent pixels alike.
TEST(FilterRender, aLargePictureGetsTheSameColoursAsSmallBoxesOfIt) {
    const int w = 640, h = 480;
    Image whole(w, h);
    // A fixed seed gives the same picture on each run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = whole.row(y) + x * 4;
            // One pixel in five is translucent, with alpha from 128 to 254. Colours are drawn from
            // 0 to alpha because the channels are premultiplied and may not exceed it.
            const int a = (x + y) % 5 == 0 ? 128 + std::rand() % 127 : 255;
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(std::rand() % (a + 1));
            p[3] = std::uint8_t(a);
        }
    ColorAdjust adjust;
    adjust.look = "cinema", adjust.warmth = 0.3, adjust.contrast = 1.1, adjust.saturation = 1.15;
    const std::vector<Filter> chain = colorFilters(adjust);
    Image tiles(w, h);
    for (int y = 0; y < h; ++y) std::memcpy(tiles.row(y), whole.row(y), size_t(w) * 4);
    applyFilters(whole, chain, 1, {0, 0, w, h});
    // 640 and 480 are multiples of 80, so the 48 boxes cover the picture without overlap. An
    // overlap would put some pixels through the chain twice and break the comparison.
    for (int y = 0; y < h; y += 80)
        for (int x = 0; x < w; x += 80) applyFilters(tiles, chain, 1, {x, y, x + 80, y + 80});
    EXPECT_TRUE(whole.samePixels(tiles));
}

// A colour table is kept in 16-bit fixed point: against trilinear sums in
// double on the same nodes it is off by a rounding at most, for opaque and
// translucent pixels, at the ends of the range as in between.
TEST(FilterRender, aColourTableInFixedPointDrawsWhatTheExactBlendDraws) {
    constexpr int n = 33;
    std::vector<float> cube;
    // Table values stay within 0 to 1. The red curve below passes both ends: it gives −0.03 at R =
    // 0 and 1.07 at R = 1, so clipped nodes are tested as well.
    auto clip = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                const double R = r / double(n - 1), G = g / double(n - 1), B = b / double(n - 1);
                // Red runs fastest and blue slowest, the order that the index in the exact blend
                // relies on. Each output has a curve of its own, so swapped channels or axes would
                // show as large differences.
                cube.insert(cube.end(), {clip(std::pow(R, 0.7) * 1.1 - 0.03), clip(G * G * 0.8 + 0.3 * B * R),
                                         clip(1 - 0.6 * R + 0.2 * std::sin(6 * B))});
            }
    Filter table = make(FilterKind::colorCube, {});
    table.cube = std::make_shared<const std::vector<float>>(cube);
    table.cubeSize = n;
    table.cubeDigest = 0x7ab1e;
    // The reference: finds the cell around the colour and sums its eight corner nodes, weighted by
    // nearness, in double.
    auto exact = [&](double r, double g, double b, int ch) {  // on 0–1 values, channel R, G, B
        auto at = [](double v, int& i, double& u) {
            // At v = 1 the product is 32, the last node. Capping the index at 31 makes the
            // fraction 1 instead, so the upper neighbour is still node 32 and the read stays
            // inside the table.
            i = std::min(int(v * (n - 1)), n - 2);
            u = v * (n - 1) - i;
        };
        int ir, ig, ib;
        double ur, ug, ub;
        at(r, ir, ur), at(g, ig, ug), at(b, ib, ub);
        double sum = 0;
        // The bits of k pick a corner: bit 0 steps along red, bit 1 along green, bit 2 along blue.
        // The eight weights add up to 1.
        for (int k = 0; k < 8; ++k) {
            const int dr = k & 1, dg = (k >> 1) & 1, db = k >> 2;
            const double w = (dr ? ur : 1 - ur) * (dg ? ug : 1 - ug) * (db ? ub : 1 - ub);
            sum += w * cube[((size_t(ib + db) * n + size_t(ig + dg)) * n + size_t(ir + dr)) * 3 + size_t(ch)];
        }
        return sum * 255;
    };
    const int w = 256, h = 200;
    Image img(w, h);
    std::srand(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.row(y) + x * 4;
            // Every fourth row is translucent with alpha from 1 to 254. Zero is kept out because
            // the check below divides by alpha.
            const int a = y % 4 == 3 ? 1 + std::rand() % 254 : 255;
            // The first eight rows hold just 0 and 255, to reach the ends of the table. Rows 3 and
            // 7 are translucent too, so a channel there can be larger than its alpha.
            for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(y < 8 ? (x * 7 + c * 85 + y * 31) % 2 * 255 : std::rand() % (a + 1));
            p[3] = std::uint8_t(a);
        }
    const Image before = img.clone();
    applyFilters(img, {table}, 1, {0, 0, w, h});
    double squares = 0;
    int worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* q = before.row(y) + x * 4;
            const int a = q[3];
            // Takes alpha out again with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128.
            // The cap handles channels above their alpha: 255 at alpha 100 would give 650 and
            // counts as 255.
            auto straight = [&](int c) { return std::min(255, (c * 255 + a / 2) / a) / 255.0; };
            const double r = straight(q[2]), g = straight(q[1]), b = straight(q[0]);
            for (int ch = 0; ch < 3; ++ch) {
                // The table works on colours without alpha, so its result is multiplied by alpha
                // again and rounded. Channels count from red here but bytes start at blue, hence 2
                // − ch in the next step.
                const int want = int(exact(r, g, b, ch) * a / 255 + 0.5);
                const int d = at(img, x, y, 2 - ch) - want;
                squares += d * d, worst = std::max(worst, std::abs(d));
            }
            ASSERT_EQ(at(img, x, y, 3), a);
        }
    // 50 dB means a mean squared error of about 0.65, so with differences of at most 1, up to some
    // 65 % of the values may be off. The floor of 1e-9 keeps identical pictures from dividing by
    // zero.
    const double psnr = 10 * std::log10(255.0 * 255 / std::max(squares / (w * h * 3.0), 1e-9));
    EXPECT_GE(psnr, 50);
    EXPECT_LE(worst, 1);
}

// A look's vignette laid in its table's pass, and a wide glow made from a
// smaller blur, draw what the passes one after another drew.
TEST(FilterRender, foldedPassesDrawWhatSeparatePassesDrew) {
    using K = FilterKind;
    const Filter look = make(K::colorControls, {{"inputContrast", 1.2}, {"inputSaturation", 1.3}});
    const Filter edges = make(K::vignette, {{"inputIntensity", 0.8}, {"inputRadius", 1.6}});
    Image picture = checks(300, 500);
    // This pixel keeps a red of 220 under an alpha of 0, so its colour cannot be found by dividing
    // alpha out.
    picture.row(7)[4 * 9 + 3] = 0, picture.row(7)[4 * 9] = 0;  // a transparent pixel is darkened alone
    Image folded = picture.clone(), apart = picture.clone();
    // One call with both filters lets the vignette be folded into the colour pass; the two calls
    // after it keep the passes apart.
    applyFilters(folded, {look, edges}, 1, {0, 0, 300, 500});
    applyFilters(apart, {look}, 1, {0, 0, 300, 500});
    applyFilters(apart, {edges}, 1, {0, 0, 300, 500});
    for (int y = 0; y < 500; ++y) ASSERT_EQ(std::memcmp(folded.row(y), apart.row(y), 300 * 4), 0) << y;

    // Bloom of radius 14, against the full-size blur laid by its formula.
    Image glow = checks(300, 500), reference = glow.clone(), soft = glow.clone();
    applyFilters(glow, {make(K::bloom, {{"inputIntensity", 0.9}, {"inputRadius", 14}})}, 1, {0, 0, 300, 500});
    blur(soft, 14);
    // The intensity as a fraction of 256: 0.9·256 = 230.4 becomes 230.
    const int k = int(std::lround(0.9 * 256));
    double total = 0;
    int worst = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 300; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                const int c = at(reference, x, y, ch), l = at(soft, x, y, ch);
                // Screens the blur over the picture and takes a k/256 share of the gain. With c
                // and l both 100 the screen is 200 − 39 = 161, the gain 61, and 61·230 / 256 gives
                // 54, so 154 is expected.
                const int want = std::clamp(c + (((c + l - c * l / 255 - c) * k) >> 8), 0, 255);
                const int d = std::abs(at(glow, x, y, ch) - want);
                total += d, worst = std::max(worst, d);
            }
    // The mean keeps the whole picture close, while the looser limit on the worst value leaves
    // room for a few pixels at sharp edges.
    EXPECT_LT(total / (300.0 * 500 * 3), 1.0);
    EXPECT_LE(worst, 8);
}

// Contrast, saturation, brightness, the matrix, sepia and hue only mix the
// channels, and are worked out per pixel instead of through a table: the
// same picture as the table draws (an identity cube after them forces one),
// within the table's own error, for opaque and translucent pixels, with the look's
// vignette and table after them.
TEST(FilterRender, channelMixesDrawnDirectlyMatchTheTable) {
    using K = FilterKind;
    // Two nodes per axis are enough: blending linearly between 0 and 1 gives back the input, so
    // this table changes nothing beyond its rounding.
    Filter identity = make(K::colorCube, {});
    std::vector<float> cube;
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) cube.insert(cube.end(), {float(r), float(g), float(b)});
    identity.cube = std::make_shared<const std::vector<float>>(cube);
    identity.cubeSize = 2;
    ColorAdjust adjust;
    adjust.look = "cinema", adjust.warmth = 0.3, adjust.contrast = 1.1, adjust.saturation = 1.15, adjust.vignette = 0.4;
    const std::vector<Filter> look = colorFilters(adjust);
    const std::vector<std::vector<Filter>> chains = {
        look,
        {make(K::sepia, {{"inputIntensity", 0.7}}), make(K::hueAdjust, {{"inputAngle", 0.8}}),
         make(K::colorControls, {{"inputBrightness", 0.1}, {"inputContrast", 1.3}})},
    };
    for (const auto& chain : chains) {
        std::vector<Filter> tabled;
        for (const Filter& f : chain) {
            // A vignette depends on a pixel's place, which a colour table cannot hold, so the
            // mixes before it need a table of their own ahead of it.
            if (f.kind == K::vignette) tabled.push_back(identity);
            tabled.push_back(f);
        }
        // The sepia, hue and contrast chain has neither a vignette nor a cube, so it gets its
        // table here. A chain that already ends in a cube needs none.
        if (tabled.back().kind != K::colorCube) tabled.push_back(identity);
        for (const int side : {64, 600}) {
            Image direct = checks(side, side);
            // Marks the diagonal pixel of every third row. The loop after it caps the colours at
            // 140, since premultiplied channels may not exceed alpha.
            for (int y = 0; y < side; y += 3) direct.row(y)[4 * (y % side) + 3] = 140;  // translucent
            for (int y = 0; y < side; y += 3)
                for (int c = 0; c < 3; ++c) direct.row(y)[4 * (y % side) + c] = std::min<std::uint8_t>(direct.row(y)[4 * (y % side) + c], 140);
            Image table = direct.clone();
            applyFilters(direct, chain, 1, {0, 0, side, side});
            applyFilters(table, tabled, 1, {0, 0, side, side});
            double squares = 0;
            int worst = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side * 4; ++x) {
                    // Runs over side·4 bytes, so alpha is compared along with the colours.
                    const int d = direct.row(y)[x] - table.row(y)[x];
                    squares += d * d, worst = std::max(worst, std::abs(d));
                }
            const double psnr = 10 * std::log10(255.0 * 255 / std::max(squares / (side * side * 4.0), 1e-9));
            // A mean error this small lets the larger differences allowed next occur in few places
            // only.
            EXPECT_GE(psnr, 50) << side;
            EXPECT_LE(worst, 6) << side;  // the table rounds off the corner where a channel clips
        }
    }
}

TEST(FilterRender, aBlurKeepsAFlatColourAndSoftensAnEdge) {
    Image flat(20, 20), edge(40, 10);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            std::uint8_t* p = flat.row(y) + x * 4;
            p[0] = 10, p[1] = 120, p[2] = 240, p[3] = 255;
        }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = edge.row(y) + x * 4;
            p[0] = p[1] = p[2] = x < 20 ? 0 : 255, p[3] = 255;
        }
    const Image flatBefore = flat.clone();
    blur(flat, 6);
    // Demands equality to the bit: the weights must add up to exactly one after rounding, and the
    // borders may not mix in black from outside.
    EXPECT_TRUE(flat.samePixels(flatBefore));
    blur(flat, 12);  // wide: made at a fraction of the size
    EXPECT_TRUE(flat.samePixels(flatBefore));
    Image wide(120, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            std::uint8_t* p = wide.row(y) + x * 4;
            p[0] = p[1] = p[2] = x < 60 ? 0 : 255, p[3] = 255;
        }
    blur(wide, 12);
    // Column 60 is the first white one, so it sits next to the middle of the ramp, near 128.
    EXPECT_NEAR(at(wide, 60, 20, 0), 128, 25);
    EXPECT_GT(at(wide, 50, 20, 0), 30);   // a sigma of 12 reaches 10 pixels out
    EXPECT_LT(at(wide, 50, 20, 0), 110);
    // Nearly five sigmas from the edge, hardly any white should arrive.
    EXPECT_LT(at(wide, 2, 20, 0), 5);
    EXPECT_EQ(at(wide, 60, 20, 3), 255);
    blur(edge, 3);
    // The centre of column 19 lies half a pixel before the edge, a sixth of sigma 3. A Gaussian
    // puts about 43 % of its weight on the white side there, which gives about 111.
    EXPECT_NEAR(at(edge, 19, 5, 0), 128 - 17, 20);
    EXPECT_GT(at(edge, 17, 5, 0), 5);
    EXPECT_LT(at(edge, 22, 5, 0), 250);
    // The outermost columns lie more than six sigmas from the edge and must keep their exact
    // values, which also shows that nothing beyond the border is mixed in.
    EXPECT_EQ(at(edge, 0, 5, 0), 0);
    EXPECT_EQ(at(edge, 39, 5, 0), 255);
}

TEST(FilterRender, spatialEffectsKeepWhatTheyShouldKeep) {
    // Rows of one colour each: a blur along the rows changes nothing.
    Image rows(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = rows.row(y) + x * 4;
            p[0] = p[1] = p[2] = std::uint8_t(y * 12), p[3] = 255;
        }
    Image streaked = rows.clone();
    applyFilters(streaked, {make(FilterKind::motionBlur, {{"inputRadius", 18}, {"inputAngle", 0}})}, 1, {0, 0, 40, 20});
    EXPECT_TRUE(streaked.samePixels(rows));
    // A twirl turns only inside its radius.
    const Image original = checks(64, 48);
    Image turned = original.clone();
    Filter twirl = make(FilterKind::twirlDistortion, {{"inputAngle", 2.6}, {"inputRadius", 10}});
    twirl.center = Point{32, 24};
    applyFilters(turned, {twirl}, 1, {0, 0, 64, 48});
    // This pixel is about 37 from the centre and the next one about 32, both well outside the
    // radius of 10.
    EXPECT_EQ(turned.pixel(2, 2), original.pixel(2, 2));
    EXPECT_EQ(turned.pixel(60, 40), original.pixel(60, 40));
    int moved = 0;
    for (int y = 18; y < 30; ++y)
        for (int x = 26; x < 38; ++x) moved += turned.pixel(x, y) != original.pixel(x, y);
    // The window around the centre holds 144 pixels. Turned pixels may land on an equal colour, so
    // the test asks for more than 40 changes, not for all of them.
    EXPECT_GT(moved, 40);
    // Pixellation: every pixel of a cell has one colour.
    Image cells = original.clone();
    applyFilters(cells, {make(FilterKind::pixellate, {{"inputScale", 8}})}, 1, {0, 0, 64, 48});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(cells.pixel(x, y), cells.pixel(0, 0));
    // At a preview scale the cells shrink with the picture.
    Image half = original.clone();
    applyFilters(half, {make(FilterKind::pixellate, {{"inputScale", 8}})}, 0.5, {0, 0, 64, 48});
    // Cells of 8 at scale 0.5 are 4 pixels wide, so (3, 3) still belongs to the first cell and (4,
    // 0) starts the second.
    EXPECT_EQ(half.pixel(3, 3), half.pixel(0, 0));
    EXPECT_NE(half.pixel(4, 0), half.pixel(0, 0));
}

// A horizontal picture letter-boxed in a vertical frame.
struct Boxed {
    // The three members go to renderFrame together, with one picture for the one draw. The 50 rows
    // of the picture leave 55 above and 55 below in the 160-row frame.
    Built built;
    std::vector<Draw> draws;
    std::vector<Image> pictures;
    Boxed() {
        built.size = {90, 160};
        built.content = Rect{0, 55, 90, 50};
        built.video.renderSize = built.size;
        Draw d;
        // The shift must agree with the content rectangle set above: if one moves without the
        // other, the picture no longer covers the area declared as content.
        d.transform = AffineTransform::translation(0, 55);
        draws.push_back(d);
        pictures.push_back(checks(90, 50));
    }
};

TEST(FilterRender, theBlurredBackgroundFillsTheMarginsWithABlurredCopy) {
    Boxed b;
    Image plain = renderFrame(b.built, 0, b.draws, b.pictures);
    // Without a content rectangle no background is made, which gives a reference for the picture
    // area. The fresh Boxed two steps on brings the rectangle back.
    b.built.content.reset();
    Image unboxed = renderFrame(b.built, 0, b.draws, b.pictures);
    b = Boxed();
    Image frame = renderFrame(b.built, 0, b.draws, b.pictures);
    (void)plain;
    // The content is the picture as it was.
    for (int y = 56; y < 104; y += 7)
        for (int x = 0; x < 90; x += 11) EXPECT_EQ(frame.pixel(x, y), unboxed.pixel(x, y)) << x << "," << y;
    // The margins are not black, and are smooth: no step of the 4-pixel checks remains.
    long lit = 0;
    int biggestStep = 0;
    for (int y : {2, 20, 40, 120, 150})
        for (int x = 0; x < 90; ++x) {
            lit += at(frame, x, y, 2) + at(frame, x, y, 1);
            if (x > 0) biggestStep = std::max(biggestStep, std::abs(at(frame, x, y, 2) - at(frame, x - 1, y, 2)));
        }
    // Asks for an average of 40 for red and green together over the five margin rows; black
    // margins would add up to 0.
    EXPECT_GT(lit, 5 * 90 * 40);
    // Neighbouring checks differ by 220 − 30 = 190 in red, so a limit of 20 shows that their edges
    // are gone.
    EXPECT_LT(biggestStep, 20);
    // Darkened: the checks average 125 in red, the background is below that.
    EXPECT_LT(at(frame, 45, 20, 2), 125);
    // The lower bound keeps a background that is almost black from passing as merely darkened.
    EXPECT_GT(at(frame, 45, 20, 2), 60);

    // A colour chain reaches the background too: saturation 0 makes it grey.
    ColorAdjust grey;
    grey.saturation = 0;
    b.built.colorChain = colorFilters(grey);
    Image greyed = renderFrame(b.built, 0, b.draws, b.pictures);
    // Rows 10 and 150 lie in the margins and row 80 in the content, so both parts must turn grey.
    for (int y : {10, 80, 150}) {
        EXPECT_NEAR(at(greyed, 30, y, 0), at(greyed, 30, y, 2), 1);
        EXPECT_NEAR(at(greyed, 30, y, 1), at(greyed, 30, y, 2), 1);
    }
}

TEST(FilterRender, effectsOnALetterBoxedVideoDoNotPullInTheMargin) {
    Boxed b;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 90; ++x) {
            std::uint8_t* p = b.pictures[0].row(y) + x * 4;
            p[0] = 40, p[1] = 160, p[2] = 220, p[3] = 255;
        }
    // The radius is held at 16 from second 0 to second 2, so the frame drawn at second 1 gets the
    // full blur. The filter kind is set separately afterwards.
    EffectTrack soft{"fxBlur", "inputRadius", 0, {}, {{0, 16}, {2, 16}}};
    soft.filter.kind = FilterKind::gaussianBlur;
    b.built.effects.push_back(soft);
    Image frame = renderFrame(b.built, ticks(1), b.draws, b.pictures);
    for (int x : {0, 45, 89}) {
        // Rows 55 and 104 are the first and last of the content. With a radius of 16, a blur that
        // read beyond them would mix in the darker margin and lower these values.
        EXPECT_NEAR(at(frame, x, 55, 1), 160, 1) << x;  // the content's top row keeps its colour
        EXPECT_NEAR(at(frame, x, 104, 2), 220, 1) << x;
    }
}

TEST(FilterRender, theEffectsApplyAtTheirTimeAndNeutralOnesLeaveTheFrameAlone) {
    Boxed b;
    b.built.content.reset();
    const Image before = renderFrame(b.built, 0, b.draws, b.pictures);
    // Saturation stays at 1 up to second 1, drops to 0 within a millisecond and stays there until
    // second 2. Second 0.5 therefore falls in the neutral part and second 1.5 in the active one.
    EffectTrack bw{"fxBW", "inputSaturation", 1, {}, {{0, 1}, {1, 1}, {1.001, 0}, {2, 0}}};
    bw.filter.kind = FilterKind::colorControls;
    b.built.effects.push_back(bw);
    // An effect on its neutral value must leave the frame identical to the bit, not just close to
    // it.
    EXPECT_TRUE(renderFrame(b.built, ticks(0.5), b.draws, b.pictures).samePixels(before));
    Image grey = renderFrame(b.built, ticks(1.5), b.draws, b.pictures);
    EXPECT_NEAR(at(grey, 10, 10, 0), at(grey, 10, 10, 2), 1);
    EXPECT_FALSE(grey.samePixels(before));
}

}  // namespace
}  // namespace tovik::Composer
