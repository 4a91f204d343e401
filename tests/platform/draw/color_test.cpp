#include "platform/draw/color.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tovik::draw {
namespace {

TEST(ColorText, readsBothCasesAndWritesUpperCase) {
    EXPECT_EQ(Color::fromHex("#ffd400"), Color::fromHex("#FFD400"));
    EXPECT_EQ(Color::fromHex("#ffd400").hex(), "#FFD400");
    EXPECT_EQ(Color::fromHex("#FFD400").alpha, 1);
}

TEST(ColorText, everySixDigitTextRoundTrips) {
    // Each channel's /255 and ×255 is exact, so the text comes back unchanged.
    for (int v = 0; v < 256; ++v) {
        char text[8];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", v, 255 - v, (v * 7) % 256);
        EXPECT_EQ(Color::fromHex(text).hex(), text);
    }
}

TEST(ColorText, unreadableTextsAreTheAccentYellow) {
    const Color yellow{1, 212.0 / 255, 0, 1};
    for (const char* text : {"", "#", "#12G456", "#+", "#--1", "#FFFFFFFFFFFFFFFFFF", "# 12345"})
        EXPECT_EQ(Color::fromHex(text), yellow) << text;
}

TEST(ColorText, readsOddFormsAsNumbers) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"FF0000", "#0F0000"},      // the first digit is taken for the "#"
        {"#FFF", "#000FFF"},        // a short text is a number, not a shorthand
        {"#80FF0000", "#FF0000"},   // alpha first: the colour, alpha ignored
        {"#FF000080", "#000080"},   // alpha last: the last six digits
        {"#-1", "#FFFFFF"},         // two's complement keeps the low bits
        {"#+00FF00", "#00FF00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Color::fromHex(c.text).hex(), c.hex) << c.text;
}

TEST(ColorText, hexCutsTowardZeroAndClamps) {
    EXPECT_EQ((Color{0.5, 0, 1, 1}).hex(), "#7F00FF");
    EXPECT_EQ((Color{1.5, -0.2, 0.999, 1}).hex(), "#FF00FE");
}

}  // namespace
}  // namespace tovik::draw
