/*
 * Draws caption and text samples and judges them by their pixels: how many have a given colour,
 * where they lie and how wide the image is. at() unpacks a pixel, count() runs a test over the
 * whole image, and the colour tests say what passes as yellow or black. Sizes are checked against
 * the width of the same line measured in the same font.
 */
#include "compose/fonts.h"
#include "compose/style_samples.h"
#include "platform/draw/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::Composer {
namespace {

struct Rgba {
    int r, g, b, a;
};
Rgba at(const Image& i, int x, int y) {
    std::uint32_t p = i.pixel(x, y);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF), int(p >> 24)};
}
int count(const Image& i, auto test) {
    int n = 0;
    for (int y = 0; y < i.height(); ++y)
        for (int x = 0; x < i.width(); ++x) n += test(at(i, x, y));
    return n;
}
// Exact and fully opaque, so the soft edges of the letters do not count; the test for black allows
// some slack.
bool yellow(Rgba p) { return p.a == 255 && p.r == 255 && p.g == 212 && p.b == 0; }
bool opaqueBlack(Rgba p) { return p.a > 200 && p.r < 40 && p.g < 40 && p.b < 40; }

TEST(CaptionSamples, highlightTheSecondWordInTheAccentColour) {
    CaptionStyle style;  // highlight on, yellow, upper-case, outline 5
    Image lit = captionSample(style, std::nullopt, "Seu estilo aqui");
    ASSERT_FALSE(lit.empty());
    EXPECT_GT(count(lit, yellow), 300);
    style.highlight = false;
    style.marker = true;  // a marker without highlight is nothing
    EXPECT_EQ(count(captionSample(style, std::nullopt, "Seu estilo aqui"), yellow), 0);
}

TEST(CaptionSamples, markerDrawsBlackWordsOnABandWithoutOutlines) {
    CaptionStyle style;
    style.marker = true;
    Image marked = captionSample(style, std::nullopt, "Seu estilo aqui");
    // The band's columns: where yellow is found.
    int x0 = marked.width(), x1 = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (yellow(at(marked, x, y))) x0 = std::min(x0, x), x1 = std::max(x1, x);
    ASSERT_LT(x0, x1);
    int blackInside = 0, blackOutside = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (opaqueBlack(at(marked, x, y))) (x >= x0 && x <= x1 ? blackInside : blackOutside)++;
    EXPECT_GT(blackInside, 200);  // the black word
    EXPECT_EQ(blackOutside, 0);   // no outline anywhere
}

TEST(CaptionSamples, needTwoWordsAndIgnoreExtraSpaces) {
    CaptionStyle style;
    EXPECT_TRUE(captionSample(style, std::nullopt, "Sozinha").empty());
    EXPECT_TRUE(captionSample(style, std::nullopt, "   ").empty());
    Image spaced = captionSample(style, std::nullopt, "Seu  estilo");
    EXPECT_TRUE(spaced.samePixels(captionSample(style, std::nullopt, "Seu estilo")));
}

TEST(CaptionSamples, areTheGlyphBoxWithAMarginOf26) {
    CaptionStyle style;
    // Keeps the letters as written, or the line measured below would not be the one drawn.
    style.upper = false;
    Image image = captionSample(style, "Georgia", "Seu estilo aqui");
    double width = draw::lineWidth("Seu estilo aqui", font("Georgia", 64, std::nullopt));
    // 52 is the margin of 26 on both sides.
    EXPECT_EQ(image.width(), int(std::floor(width + 52)));
}

TEST(CaptionSamples, boxesWithoutAColourAreBlackAt60Percent) {
    CaptionStyle style;
    style.box = true, style.highlight = false, style.outline = 0;
    Image boxed = captionSample(style, std::nullopt, "Seu estilo");
    // Just inside the band, beside the first letter: the box's own colour.
    Rgba p = at(boxed, 26 - 6, boxed.height() / 2);
    // 60% of 255 is 153.
    EXPECT_NEAR(p.a, 153, 1);
    EXPECT_EQ(p.r, 0);
    EXPECT_EQ(at(boxed, 26 - 14, boxed.height() / 2).a, 0);  // outside the 12-pixel band
}

TEST(TextSamples, drawTheOverlayLookInWhiteAndTheGivenFamily) {
    Overlay o;
    o.kind = Overlay::Kind::text, o.text = "Seu *texto*";
    o.outline = 0;
    Image plain = textSample(o, "Georgia");
    ASSERT_FALSE(plain.empty());
    EXPECT_GT(count(plain, [](Rgba p) { return p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255; }), 300);
    // Measured without the asterisks: they mark a word and are not drawn.
    EXPECT_EQ(plain.width(), int(std::floor(draw::lineWidth("Seu texto", font("Georgia", 64, std::nullopt)) + 52)));
    o.boxColor = "#FF0000";  // box unset: no box
    EXPECT_TRUE(textSample(o, "Georgia").samePixels(plain));
    // As with captions, a single word gives an empty image.
    o.text = "um";
    EXPECT_TRUE(textSample(o, std::nullopt).empty());
}

}  // namespace
}  // namespace tovik::Composer
