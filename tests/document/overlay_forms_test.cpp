/*
 * Checks the small conversions behind the overlay controls: which slider values are stored, and
 * how durations, angles and factors read as labels.
 */
#include "document/number_text.h"
#include "document/overlay_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tovik {
namespace {

TEST(OverlayForms, durationsAndOpacityStoreTheirDefaultAsAbsent) {
    using namespace overlay_forms;
    // Values within about half a hundredth of the default are stored as absent: 0.345 and 0.355
    // both count as 0.35, while 0.36 is kept.
    EXPECT_EQ(storedInTime(0.345), std::nullopt);
    EXPECT_EQ(storedInTime(0.355), std::nullopt);
    EXPECT_EQ(storedInTime(0.5), 0.5);
    EXPECT_EQ(storedInTime(0.36), 0.36);
    EXPECT_EQ(storedOutTime(0.305), std::nullopt);
    EXPECT_EQ(storedOutTime(1.5), 1.5);
    EXPECT_EQ(storedOutTime(0.31), 0.31);
    // Opacity follows the same idea at its top end: 0.995 counts as fully opaque, 0.99 does not.
    EXPECT_EQ(storedOpacity(0.996), std::nullopt);
    EXPECT_EQ(storedOpacity(0.995), std::nullopt);
    EXPECT_EQ(storedOpacity(1.0), std::nullopt);
    EXPECT_EQ(storedOpacity(0.99), 0.99);
    EXPECT_EQ(storedOpacity(0.1), 0.1);
}

TEST(OverlayForms, labelsUseTheDecimalCommaAndWholeDegrees) {
    using namespace overlay_forms;
    EXPECT_EQ(secondsLabel("Entrada: ", 0.5), "Entrada: 0,5 s");
    EXPECT_EQ(secondsLabel("Saída: ", 1.5), "Saída: 1,5 s");
    EXPECT_EQ(secondsLabel("Saída: ", outTimeShown), "Saída: 0,3 s");
    struct Case {
        double degrees;
        const char* text;
    };
    // Halves round away from zero, so 0.5 gives 1 and -0.5 gives -1, and 0.4 reads 0 with no sign.
    const Case cases[] = {{0.5, "Girar 1°"},   {-0.5, "Girar -1°"},    {137, "Girar 137°"},
                          {-45, "Girar -45°"}, {0, "Girar 0°"},        {0.4, "Girar 0°"},
                          {-180, "Girar -180°"}, {179.5, "Girar 180°"}};
    for (const Case& c : cases) EXPECT_EQ(rotationLabel(c.degrees), c.text) << c.degrees;
}

TEST(NumberText, factorsAndShortNumbersUseTheComma) {
    // Trailing zeros are dropped: 0.25 keeps two places, 1 keeps none.
    EXPECT_EQ(factorText(0.25), "0,25×");
    EXPECT_EQ(factorText(1), "1×");
    EXPECT_EQ(factorText(10), "10×");
    EXPECT_EQ(shortDecimal(1.1), "1,1");
    EXPECT_EQ(shortDecimal(0.1), "0,1");
}

}  // namespace
}  // namespace tovik
