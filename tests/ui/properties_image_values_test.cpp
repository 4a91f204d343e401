// What the "Imagem e cor" group stores: the colour sliders' and the
// strength's stored forms at their edges, the look title and the gallery's
// tile ids, the LUT line and the background picker's choices.
#include "ui/properties/properties_image_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::ui::image {
namespace {

// Sets only the look, so the whole value equals the preset behind tile "5". It also isn't neutral,
// so a slider value left out of it doesn't empty the adjustment.
ColorAdjust cinema() {
    ColorAdjust a;
    a.look = "cinema";
    return a;
}

TEST(ImageValues, finerSlidersStoreNothingBelowFiveThousandths) {
    // The limit itself is stored: 0.005 and -0.005 stay, 0.004 and -0.004 go. NaN needs its own
    // row because every ordered comparison with it is false, so a plain "below the limit" check
    // would let it through.
    struct Case {
        double value;
        std::optional<double> stored;
    } cases[] = {{0.004, std::nullopt}, {-0.004, std::nullopt}, {0.005, 0.005}, {-0.005, -0.005}, {0.7, 0.7},
                 {NAN, std::nullopt}};
    for (const Case& c : cases) {
        // Over an adjustment that stays (a look), the field alone is judged.
        const Color next = withFiner(cinema(), &ColorAdjust::exposure, c.value);
        ASSERT_TRUE(next) << c.value;
        EXPECT_EQ(next->exposure, c.stored) << c.value;
        // Over no adjustment, a value left out leaves no adjustment at all.
        EXPECT_EQ(withFiner(std::nullopt, &ColorAdjust::grain, c.value).has_value(), c.stored.has_value()) << c.value;
    }
}

TEST(ImageValues, strengthIsAbsentFromNineHundredNinetyNineThousandthsUp) {
    // Zero is a real strength and stays stored as 0.0; only values from 0.999 up become absent.
    struct Case {
        double value;
        std::optional<double> stored;
    } cases[] = {{0.9995, std::nullopt}, {0.999, std::nullopt}, {1, std::nullopt}, {0.998, 0.998}, {0, 0.0}};
    for (const Case& c : cases) {
        // Starts from a stored 0.5, so an absent amount afterwards proves that the old strength
        // was cleared, not that it was never set.
        ColorAdjust half = cinema();
        half.amount = 0.5;
        const Color next = withStrength(half, c.value);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->amount, c.stored) << c.value;
        EXPECT_EQ(next->look, half.look);
    }
    // Without an adjustment there is nothing to give a strength to.
    EXPECT_EQ(withStrength(std::nullopt, 0.5), std::nullopt);
}

TEST(ImageValues, theMainSlidersBackAtNeutralStoreNoAdjustment) {
    Color c = withMain(std::nullopt, &ColorAdjust::brightness, 0.2);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->brightness, 0.2);
    // Neutral is 0 for brightness but 1 for contrast. With contrast at 1.3, brightness going back
    // to 0 keeps the adjustment; it becomes none only once contrast returns to 1 as well.
    c = withMain(c, &ColorAdjust::contrast, 1.3);
    c = withMain(c, &ColorAdjust::brightness, 0);
    EXPECT_TRUE(c);
    c = withMain(c, &ColorAdjust::contrast, 1);
    EXPECT_EQ(c, std::nullopt);
    // These sliders have no dead band: 0.0001 is stored here, while a finer slider drops even
    // 0.004.
    c = withMain(c, &ColorAdjust::brightness, 0.0001);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->brightness, 0.0001);
}

TEST(ImageValues, theTitleIsTheFirstPresetEqualInEveryField) {
    EXPECT_EQ(currentLook(std::nullopt).title, "Normal");
    EXPECT_EQ(tileId(currentLook(std::nullopt)), "0");
    EXPECT_EQ(currentLook(ColorAdjust()).title, "Normal");
    EXPECT_EQ(currentLook(cinema()).title, "Cinema");
    EXPECT_EQ(tileId(currentLook(cinema())), "5");

    // Exposure 0.3 on top of the look matches no preset, so the tile id is empty, an id that
    // pickedTile refuses.
    const Color moved = withFiner(cinema(), &ColorAdjust::exposure, 0.3);
    EXPECT_EQ(currentLook(moved).title, "Ajuste próprio");
    EXPECT_EQ(tileId(currentLook(moved)), "");
}

TEST(ImageValues, aLutTakenOffLeavesTheNeutralAdjustmentStored) {
    ColorAdjust imported;
    imported.lut = "/home/eu/Vídeos/LUTs/Teal Orange.v2.cube";
    EXPECT_TRUE(hasStrength(imported));
    // The folder and only the last extension are dropped, so the dot in "Orange.v2" survives.
    EXPECT_EQ(lutLine(*imported.lut), "LUT: Teal Orange.v2");

    // Unlike withMain, taking the LUT off doesn't turn a neutral result into none.
    const Color off = withoutLut(imported);
    EXPECT_EQ(off, Color(ColorAdjust()));  // stored, not none
    EXPECT_EQ(currentLook(off).title, "Normal");
    EXPECT_FALSE(hasStrength(off));

    // A strength moved in between stays, and the title says so.
    const Color kept = withoutLut(withStrength(imported, 0.6));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->amount, 0.6);
    EXPECT_EQ(currentLook(kept).title, "Ajuste próprio");
}

TEST(ImageValues, onlyCubeLooksAndLutsHaveAStrength) {
    // A look alone isn't enough for a strength: this one has a look and still gets none.
    ColorAdjust noir;
    noir.look = "noir";
    EXPECT_TRUE(hasStrength(cinema()));
    EXPECT_FALSE(hasStrength(noir));
    EXPECT_FALSE(hasStrength(std::nullopt));
    EXPECT_FALSE(hasStrength(withMain(std::nullopt, &ColorAdjust::warmth, 0.5)));
}

TEST(ImageValues, aTileIdIsAPresetPositionInDecimal) {
    // Two optionals are nested: the outer says whether the id names a tile, the inner is the
    // adjustment to store. "0" gives a filled outer holding an empty inner, so check the outer
    // before dereferencing.
    ASSERT_TRUE(pickedTile("0"));
    EXPECT_EQ(*pickedTile("0"), Color());  // "Normal" stores none
    ASSERT_TRUE(pickedTile("5"));
    EXPECT_EQ(*pickedTile("5"), Color(cinema()));
    // The whole string must be a number in range; a lenient parser would read "5a" and " 5" as 5.
    for (const char* id : {"", "15", "99", "-1", "5a", " 5", "x"}) EXPECT_EQ(pickedTile(id), std::nullopt) << id;
}

TEST(ImageValues, theBackgroundPickerSetsOrAsks) {
    EXPECT_EQ(backgroundIndex(std::nullopt), kOriginal);
    // The choice is a variant, either a background to set (none for the original) or a request for
    // a picture. std::get throws if it holds the other one.
    EXPECT_EQ(std::get<std::optional<Background>>(backgroundChoice(kOriginal, std::nullopt)), std::nullopt);

    const auto blur = std::get<std::optional<Background>>(backgroundChoice(1, std::nullopt));
    ASSERT_TRUE(blur);
    EXPECT_EQ(blur->kind, Background::Kind::blur);
    EXPECT_EQ(blur->color, std::nullopt);
    EXPECT_EQ(backgroundIndex(blur), 1);

    const auto colour = std::get<std::optional<Background>>(backgroundChoice(2, std::nullopt));
    ASSERT_TRUE(colour);
    EXPECT_EQ(colour->color, "#101820");
    EXPECT_EQ(backgroundColour(std::nullopt), "#101820");
    // An image background that still carries a colour: choosing 2 reuses that red instead of the
    // default, while the index follows the kind and gives 3.
    Background red = colouredBackground("#FF0000");
    red.kind = Background::Kind::image;
    EXPECT_EQ(std::get<std::optional<Background>>(backgroundChoice(2, red))->color, "#FF0000");
    EXPECT_EQ(backgroundIndex(red), 3);

    EXPECT_TRUE(std::holds_alternative<AskPicture>(backgroundChoice(3, std::nullopt)));
}

}  // namespace
}  // namespace tovik::ui::image
