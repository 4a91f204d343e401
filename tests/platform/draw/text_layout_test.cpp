#include "platform/draw/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

namespace tovik::draw {
namespace {

StyledText plainText(std::string text, double width = 900) {
    StyledText s;
    s.text = std::move(text);
    s.font = {"DejaVu Sans", 40, 700};
    s.width = width;
    s.outline = 0;
    return s;
}

// Counts pixels of `image` with alpha above 128 inside columns [x0, x1).
int opaque(const Image& image, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = image.width();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = x0; x < x1; ++x) n += (image.pixel(x, y) >> 24) > 128;
    return n;
}

TEST(TextLayouts, markupIsTextAsWritten) {
    TextLayout tagged(plainText("<b>x</b>"));
    TextLayout bare(plainText("x"));
    // The tags are drawn: the line is far wider than the one letter.
    EXPECT_GT(tagged.used().width, 4 * bare.used().width);
    EXPECT_EQ(tagged.styled().text, "<b>x</b>");
}

TEST(TextLayouts, wordBoundsTileTheLine) {
    TextLayout layout(plainText("um dois"));
    Box all = layout.bounds(0, 7), first = layout.bounds(0, 2), second = layout.bounds(3, 7);
    EXPECT_NEAR(all.minX(), first.minX(), 0.01);
    EXPECT_NEAR(all.maxX(), second.maxX(), 0.01);
    EXPECT_LT(first.maxX(), second.minX());
    EXPECT_NEAR(first.height, all.height, 0.01);
    // Centred in a 900 column.
    EXPECT_NEAR(layout.used().midX(), 450, 1);
    EXPECT_TRUE(layout.bounds(3, 3).empty());
}

TEST(TextLayouts, longTextWrapsInsideTheColumn) {
    TextLayout layout(plainText("palavra palavra palavra palavra palavra palavra", 300));
    EXPECT_LE(layout.used().width, 300.5);
    EXPECT_GT(layout.used().height, 2.5 * TextLayout(plainText("palavra", 300)).used().height);
}

// A run without spaces breaks between letters; a height keeps the lines
// that fit, and a text that fits is laid out as without one.
TEST(TextLayouts, aHeightKeepsTheLinesThatFit) {
    const std::string run(600, 'a');
    StyledText capped = plainText(run, 300);
    capped.height = 200;
    const Box kept = TextLayout(capped).used(), whole = TextLayout(plainText(run, 300)).used();
    EXPECT_GT(whole.height, 1000);
    EXPECT_LE(kept.height, 200);
    EXPECT_GT(kept.height, 100);
    EXPECT_NE(capped.key(), plainText(run, 300).key());

    StyledText fits = plainText("palavra", 300);
    fits.height = 200;
    EXPECT_EQ(TextLayout(fits).used().height, TextLayout(plainText("palavra", 300)).used().height);
}

TEST(TextLayouts, imageSizeIsTheRectangleRoundedUp) {
    TextLayout layout(plainText("texto"));
    EXPECT_EQ(layout.image(0, 5, {0, 0, 10.2, 20.5}).width(), 11);
    EXPECT_EQ(layout.image(0, 5, {0, 0, 10.2, 20.5}).height(), 21);
    EXPECT_EQ(layout.image(0, 5, {0, 0, 10.2, 20.5}, 2).width(), 21);
    EXPECT_TRUE(layout.image(0, 5, {0, 0, 0, 20}).empty());
    EXPECT_TRUE(layout.image(0, 5, {0, 0, 1e12, 20}).empty());
    EXPECT_TRUE(layout.image(0, 5, {0, 0, NAN, 20}).empty());
}

TEST(TextLayouts, aRangeDrawsOnlyItsGlyphsInPlace) {
    TextLayout layout(plainText("um dois"));
    Box all = layout.bounds(0, 7).grownBy(8, 8);
    Box first = layout.bounds(0, 2);
    Image whole = layout.image(0, 7, all), second = layout.image(3, 7, all);
    int split = int(first.maxX() - all.minX()) + 2;
    EXPECT_GT(opaque(whole, 0, split), 50);
    EXPECT_EQ(opaque(second, 0, split), 0);
    EXPECT_EQ(opaque(second, split), opaque(whole, split));
}

TEST(TextLayouts, outlineLiesOutsideTheLetters) {
    StyledText s = plainText("O");
    s.color = Color::white();
    Box rect = TextLayout(s).bounds(0, 1).grownBy(12, 12);
    Image plain = TextLayout(s).image(0, 1, rect);
    s.outline = 5;
    Image outlined = TextLayout(s).image(0, 1, rect);
    EXPECT_GT(opaque(outlined), opaque(plain) + 100);
    // Where the plain letter is opaque the outlined one is still white.
    int whiteKept = 0, letter = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) == 0xFFFFFFFFu) {
                ++letter;
                whiteKept += outlined.pixel(x, y) == 0xFFFFFFFFu;
            }
    EXPECT_GT(letter, 0);
    EXPECT_EQ(whiteKept, letter);
}

TEST(TextLayouts, shadowFallsBelowTheLetters) {
    StyledText s = plainText("—");
    Box rect = TextLayout(s).bounds(0, 3).grownBy(30, 30);
    s.shadow = Shadow{Color::black(1), 2, 0, -12};
    Image image = TextLayout(s).image(0, 3, rect);
    // Find the dash's rows (white) and the shadow's (dark, opaque, below).
    int whiteRow = -1, darkRow = -1;
    for (int y = 0; y < image.height(); ++y) {
        std::uint32_t p = image.pixel(image.width() / 2, y);
        if (p == 0xFFFFFFFFu && whiteRow < 0) whiteRow = y;
        if ((p >> 24) > 200 && (p & 0xFFFFFF) == 0) darkRow = y;
    }
    ASSERT_GE(whiteRow, 0);
    EXPECT_GT(darkRow, whiteRow + 6);
}

TEST(TextLayouts, gradientRunsFromTopToBottomAndSolidRunsKeepTheirColour) {
    StyledText s = plainText("II II");
    s.font.size = 80;
    s.gradient = Gradient{{1, 0, 0, 1}, {0, 0, 1, 1}};
    s.runs.push_back({3, 5, {0, 1, 0, 1}, true});
    TextLayout layout(s);
    Box rect = layout.bounds(0, 5);
    Image image = layout.image(0, 5, rect);
    Box first = layout.bounds(0, 1);
    int x = int(first.midX() - rect.minX());
    auto red = [](std::uint32_t p) { return int((p >> 16) & 0xFF); };
    auto blue = [](std::uint32_t p) { return int(p & 0xFF); };
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if ((image.pixel(x, y) >> 24) == 255) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    EXPECT_GT(red(image.pixel(x, top)), blue(image.pixel(x, top)));
    EXPECT_GT(blue(image.pixel(x, bottom)), red(image.pixel(x, bottom)));
    Box marked = layout.bounds(3, 4);
    EXPECT_EQ(image.pixel(int(marked.midX() - rect.minX()), (top + bottom) / 2), 0xFF00FF00u);
}

TEST(TextLayouts, gradientIgnoresAnOutlineColourForTheFill) {
    StyledText s = plainText("I");
    s.font.size = 80;
    s.outline = 4;
    s.gradient = Gradient{Color::white(), {0, 0, 1, 1}};
    TextLayout layout(s);
    Image image = layout.image(0, 1, layout.bounds(0, 1).grownBy(8, 8));
    EXPECT_GT(opaque(image), 100);
}

TEST(TextLayouts, colourEmojiIsDrawnInColour) {
    StyledText s = plainText("😀");
    s.font.size = 80;
    s.outline = 5;  // picture glyphs have no outline to stroke; this must not spoil the drawing
    TextLayout layout(s);
    Image image = layout.image(0, s.text.size(), layout.bounds(0, s.text.size()).grownBy(8, 8));
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            std::uint32_t p = image.pixel(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            coloured += (p >> 24) == 255 && r > 150 && g > 100 && b < 80;  // the yellow face
        }
    EXPECT_GT(coloured, 200);
}

TEST(TextLayouts, lineWidthDoesNotWrap) {
    Font f{"DejaVu Sans", 40, 400};
    EXPECT_GT(lineWidth("uma linha bem comprida que não cabe", f), 600);
    EXPECT_NEAR(lineWidth("ab", f), lineWidth("a", f) + lineWidth("b", f), 0.5);
}

TEST(TextLayouts, invalidTextIsMadeValid) {
    EXPECT_EQ(validText(std::string("a\0b", 3)), "ab");
    EXPECT_EQ(validText("a\xff"), "a\xef\xbf\xbd");
    TextLayout layout(plainText("a\xff"));
    EXPECT_GT(layout.used().width, 0);
}

// Control characters from a transcript or a pasted text are dropped as NUL
// is: Pango would draw each as a box of its hex code. Tab and line breaks lay
// out and stay.
TEST(TextLayouts, controlCharactersAreDroppedNotDrawnAsBoxes) {
    const Font f{"DejaVu Sans", 40, 400};
    const double plain = lineWidth("ab", f);
    for (const std::string& control : {std::string("\x01"), std::string("\x07"), std::string("\x08"), std::string("\x0b"),
                                      std::string("\x0c"), std::string("\x1b"), std::string("\x1f"), std::string("\x7f"),
                                      std::string("\xc2\x80"), std::string("\xc2\x85"), std::string("\xc2\x9b"),
                                      std::string("\xc2\x9f"), std::string("\x1b[31m")}) {
        const std::string text = "a" + control + "b";
        const std::string kept = control == "\x1b[31m" ? "a[31mb" : "ab";
        EXPECT_EQ(validText(text), kept) << int(static_cast<unsigned char>(control.back()));
        if (kept == "ab") {
            EXPECT_NEAR(lineWidth(text, f), plain, 0.01) << int(static_cast<unsigned char>(control.back()));
        }
    }
    EXPECT_EQ(validText("a\tb\nc\r\nd \xc2\xa0\xc3\xa3"), "a\tb\nc\r\nd \xc2\xa0\xc3\xa3");
}

}  // namespace
}  // namespace tovik::draw

namespace tovik::draw {
namespace {

// Threads that lay out and draw text at once, as the preview's style samples
// and the export's captions do, started together so that they make fonts at
// the same moment. At any moment each thread is in a family of its own (threads
// in one face seldom met the fault) and every font is drawn at many scales, so
// each picture makes its scaled font and fills its glyph cache afresh. The
// lone thread draws after them, on fonts of its own: each picture is the one
// it draws.
TEST(TextLayouts, threadsDrawingAtOnceDrawWhatOneThreadDraws) {
    const char* families[] = {"DejaVu Sans", "DejaVu Serif", "Bebas Neue", "Comfortaa", "Inter", "Comic Neue",
                              "Courier Prime", "Dancing Script"};
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int threads = 8, fonts = 8, scales = 16;
    const auto draw = [&](int thread, int font, int scale) {
        const int i = thread * fonts + font;
        std::string text;
        for (int g = 0; g < 4; ++g) text += letters[std::size_t(i * 7 + g * 13) % letters.size()];
        StyledText s = plainText(text, 4000);
        s.font = {families[(thread + font) % 8], 10 + 0.25 * i, i % 2 ? 400 : 800};
        s.outline = i % 3 ? 0 : 2;
        TextLayout layout(s);
        const Image image = layout.image(0, s.text.size(), layout.used(), 0.25 + 0.01 * scale);
        std::vector<std::uint32_t> picture{std::uint32_t(image.width()), std::uint32_t(image.height())};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) picture.push_back(image.pixel(x, y));
        return picture;
    };
    std::vector<std::vector<std::vector<std::uint32_t>>> drawn(threads);
    std::latch start(threads);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int f = 0; f < fonts; ++f)
                for (int k = 0; k < scales; ++k) drawn[std::size_t(t)].push_back(draw(t, f, k));
        });
    for (auto& thread : running) thread.join();
    int wrong = 0;
    for (int t = 0; t < threads; ++t) {
        const auto& mine = drawn[std::size_t(t)];
        ASSERT_EQ(mine.size(), std::size_t(fonts * scales));
        for (int f = 0; f < fonts; ++f)
            for (int k = 0; k < scales; ++k) wrong += mine[std::size_t(f * scales + k)] != draw(t, f, k);
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tovik::draw
