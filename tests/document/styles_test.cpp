/*
 * Fixes how caption styles, caption looks and color adjustments are read and written, and what
 * their built-in presets contain. CaptionStyle fills missing keys from its default, while
 * CaptionLook and ColorAdjust have keys they insist on. Presets are checked by position, so adding
 * or moving one in the middle shifts the indexes used here. The last test feeds parseCube small
 * tables of colors, each wrong in at most one way.
 */
#include "document/caption_style.h"
#include "document/color_adjust.h"
#include "document/json_coding.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(CaptionStyle, readsMissingKeysFromTheDefault) {
    EXPECT_EQ(decode<CaptionStyle>("{}"), CaptionStyle{});
    EXPECT_EQ(decode<CaptionStyle>("{}"), CaptionStyle::presets()[0].style);
    CaptionStyle five;
    five.words = 5;
    // A null size counts as missing and takes the default, but a size of the wrong type throws and
    // is not replaced.
    EXPECT_EQ(decode<CaptionStyle>(R"({"words":5,"size":null})"), five);
    EXPECT_EQ(decode<CaptionStyle>(R"({"entrance":"rise"})").entrance, TextAnimation::rise);
    EXPECT_THROW(decode<CaptionStyle>(R"({"words":5,"size":"80"})"), DecodeError);
    EXPECT_THROW(decode<CaptionStyle>(R"({"entrance":"Rise"})"), DecodeError);
}

TEST(CaptionStyle, theDefaultWritesItsNinePlainKeysOnly) {
    // Optional settings that are not set leave no key. Numbers with a fraction keep it when whole,
    // as in 80.0, while the word count is written as 3.
    EXPECT_EQ(encode(CaptionStyle{}),
              R"({"highlight":true,"y":0.3,"size":80.0,"color":"#FFD400","words":3,"upper":true,"box":false,"pop":true,"marker":false})");
}

TEST(CaptionStyle, presetsKeepTheirSingularFields) {
    const auto& presets = CaptionStyle::presets();
    // The loop and the lines after it index up to 22, so a shorter list must end the test here.
    ASSERT_EQ(presets.size(), 23u);
    for (size_t i = 0; i < presets.size(); ++i) {
        const auto& s = presets[i].style;
        // Each comparison works in both directions: the preset at that index must have the setting
        // and the others must not. An entrance, weight or tiers belongs to index 22 alone, reveal
        // to 11 and marker to 5.
        EXPECT_EQ(s.entrance.has_value() || s.weight.has_value() || s.tiers.has_value(), i == 22) << i;
        EXPECT_EQ(s.reveal.has_value(), i == 11) << i;
        EXPECT_EQ(s.marker, i == 5) << i;
    }
    EXPECT_EQ(presets[14].name, "Caixa branca");
    EXPECT_EQ(presets[14].style.outline, 0.0);  // a stored 0, not the default width
    EXPECT_EQ(presets[19].font, "American Typewriter");
    EXPECT_EQ(presets[19].style.outlineColor, "#5A2D0C");
    EXPECT_EQ(presets[0].font, std::nullopt);
}

TEST(CaptionLook, needsAStyleAndReadsItLeniently) {
    EXPECT_THROW(decode<CaptionLook>(R"({"font":"Impact"})"), DecodeError);
    // The style key itself is required, but inside it missing keys take their defaults, so an
    // empty object is enough.
    CaptionLook look = decode<CaptionLook>(R"({"style":{}})");
    EXPECT_EQ(look, (CaptionLook{CaptionStyle{}, std::nullopt}));
}

TEST(ColorAdjust, neutralIsFourKeysAndPresetZero) {
    EXPECT_EQ(encode(ColorAdjust{}), R"({"brightness":0.0,"contrast":1.0,"saturation":1.0,"warmth":0.0})");
    ColorAdjust read = decode<ColorAdjust>(R"({"brightness":0,"contrast":1,"saturation":1,"warmth":0,"grain":null})");
    EXPECT_EQ(read, ColorAdjust{});
    EXPECT_EQ(read, ColorAdjust::presets()[0].adjust);
    // The four plain keys have no default on reading, so leaving out warmth fails; a null grain,
    // as above, is the same as none.
    EXPECT_THROW(decode<ColorAdjust>(R"({"brightness":0,"contrast":1,"saturation":1})"), DecodeError);
    ColorAdjust zeroExposure;
    // An exposure set to 0 is not equal to an absent one, even though both read as no change.
    zeroExposure.exposure = 0;
    EXPECT_NE(zeroExposure, ColorAdjust{});
}

TEST(ColorAdjust, lookPresetsDifferFromNormalOnlyInTheirLook) {
    const auto& presets = ColorAdjust::presets();
    ASSERT_EQ(presets.size(), 15u);
    // The presets from index 5 on are the ones with a look. Taking the look off a copy must leave
    // the neutral adjustment, which shows that they change no other setting.
    for (size_t i = 5; i < presets.size(); ++i) {
        ColorAdjust withoutLook = presets[i].adjust;
        EXPECT_TRUE(withoutLook.look.has_value()) << i;
        withoutLook.look.reset();
        EXPECT_EQ(withoutLook, ColorAdjust{}) << i;
    }
    EXPECT_EQ(presets[9].adjust.look, "fade");
    EXPECT_EQ(presets[12].adjust.look, "process");
    EXPECT_EQ(presets[13].name, "Retrô");
    EXPECT_EQ(presets[13].adjust.look, "transfer");
    EXPECT_EQ(presets[4].adjust.saturation, 1.35);
}

TEST(ColorAdjust, parseCubeAcceptsOnlyCompleteTables) {
    std::string two = "# comment\nTITLE \"x\"\nLUT_3D_SIZE 2\n";
    // A table of size n needs n × n × n rows of three numbers: size 2 takes 8 rows, hence the 24
    // values checked below.
    for (int i = 0; i < 8; ++i) two += "0 0.5 1\n";
    auto cube = ColorAdjust::parseCube(two);
    ASSERT_TRUE(cube);
    EXPECT_EQ(cube->size, 2);
    EXPECT_EQ(cube->rgb.size(), 24u);
    EXPECT_FALSE(ColorAdjust::parseCube(two + "1 1 1\n"));                   // one triple too many
    EXPECT_FALSE(ColorAdjust::parseCube("LUT_3D_SIZE 1\n0 0 0\n"));          // size below 2
    EXPECT_FALSE(ColorAdjust::parseCube("LUT_3D_SIZE 200\n"));               // size above 128
    EXPECT_FALSE(ColorAdjust::parseCube("not a cube at all"));
    std::string crlf = "LUT_3D_SIZE 2\r\n";
    for (int i = 0; i < 8; ++i) crlf += "1 1 1\r\n";
    EXPECT_TRUE(ColorAdjust::parseCube(crlf));
    // Tabs do not separate; every other line end does.
    std::string tabs = "LUT_3D_SIZE 2\n", others = "LUT_3D_SIZE 2\r";
    // Eight line ends for the eight rows, each used once. The three longer byte sequences are the
    // UTF-8 forms of U+0085, U+2028 and U+2029; a parser that missed one would join two rows and
    // find the table incomplete.
    const char* ends[] = {"\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\r\n"};
    for (int i = 0; i < 8; ++i) tabs += "0\t0.5\t1\n", others += std::string("1 1 1") + ends[i];
    EXPECT_FALSE(ColorAdjust::parseCube(tabs));
    EXPECT_TRUE(ColorAdjust::parseCube(others));
    // The table before this line is complete for size 2, so the refusal comes from the later size
    // replacing the earlier one.
    EXPECT_FALSE(ColorAdjust::parseCube(two + "LUT_3D_SIZE dois\n"));  // a later unreadable size is 0
    EXPECT_FALSE(ColorAdjust::parseCube("LUT_3D_SIZE 129\n0 0 0\n"));
    // Entries that are no finite number make the whole table unreadable.
    for (const char* entry : {"nan 0 0", "0 inf 0", "0 0 -inf", "infinity 0 0"}) {
        std::string broken = "LUT_3D_SIZE 2\n" + std::string(entry) + "\n";
        // Starts at 1 because the broken entry is already the first row. The table then has its
        // full 8 rows, and only the bad number can make it fail.
        for (int i = 1; i < 8; ++i) broken += "0 0.5 1\n";
        EXPECT_FALSE(ColorAdjust::parseCube(broken)) << entry;
    }
}

}  // namespace
}  // namespace tovik
