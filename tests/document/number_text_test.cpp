/*
 * Checks the text made from numbers for display, with a decimal comma in both the clock and plain
 * decimals.
 */
#include "document/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovik {
namespace {

// Rounding to tenths comes before the split into minutes, so 59.97 becomes 60.0 and reads 1:00,0.
// The double nearest 9.95 lies just below it, hence 0:09,9. Negatives and NaN read as zero.
TEST(Clock, readsMinutesAndSecondsWithADecimalComma) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00,0"},      {-3, "0:00,0"},     {65.3, "1:05,3"},    {600, "10:00,0"},
        {9.94, "0:09,9"},   {9.96, "0:10,0"},   {3725.4, "62:05,4"}, {59.97, "1:00,0"},
        {119.96, "2:00,0"}, {9.95, "0:09,9"},   {std::nan(""), "0:00,0"},
    };
    for (const auto& c : cases) EXPECT_EQ(clock(c.seconds), c.text) << c.seconds;
}

TEST(Clock, survivesValuesNoCallerShouldPass) {
    EXPECT_FALSE(clock(std::numeric_limits<double>::infinity()).empty());
    EXPECT_FALSE(clock(1e300).empty());
}

TEST(Decimal, usesACommaAndNoGrouping) {
    EXPECT_EQ(decimal(2.5, 1), "2,5");
    EXPECT_EQ(decimal(-0.25, 2), "-0,25");
    EXPECT_EQ(decimal(1000000, 0), "1000000");
    EXPECT_EQ(decimal(1234.567, 2), "1234,57");
    EXPECT_EQ(decimal(0.4, 1), "0,4");
    EXPECT_EQ(decimal(7, 0), "7");
}

}  // namespace
}  // namespace tovik
