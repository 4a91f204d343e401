/*
 * Checks the helpers that decide whether a setting is stored or left absent because it equals, or
 * nearly equals, its default. They return an optional, and an empty one means the value is not
 * stored.
 */
#include "document/stored_form.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tovik {
namespace {

TEST(StoredForm, aValueNearTheDefaultIsLeftOutAndOneAtTheToleranceIsKept) {
    struct Case {
        double value, standard, tolerance;
        std::optional<double> stored;
    };
    const Case cases[] = {
        {5.005, 5, 0.01, std::nullopt},  // the outline slider just past the default
        {5.02, 5, 0.01, 5.02},
        {4.995, 5, 0.01, std::nullopt},
        {0.004, 0, 0.005, std::nullopt},  // letter spacing
        {-0.004, 0, 0.005, std::nullopt},
        {0.005, 0, 0.005, 0.005},
        {0.505, 0.5, 0.01, std::nullopt},  // the caption's side
        {0.3, 0.5, 0.01, 0.3},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0.005, std::nullopt},
    };
    // A value is absent when it lies closer to the default than the tolerance; otherwise it is
    // kept as given, not as a difference. With 0.005 against 0 the distance equals the tolerance,
    // so it is kept. NaN comes out absent.
    for (const Case& c : cases) EXPECT_EQ(stored::absentNear(c.value, c.standard, c.tolerance), c.stored) << c.value;
}

TEST(StoredForm, thresholdsDefaultsAndSwitches) {
    // absentFrom leaves out the limit and whatever lies above it, so only the 9 is stored.
    EXPECT_EQ(stored::absentFrom(15, 15), std::nullopt);
    EXPECT_EQ(stored::absentFrom(16, 15), std::nullopt);
    EXPECT_EQ(stored::absentFrom(9, 15), 9);
    EXPECT_EQ(stored::absentAt(std::string("#FFFFFF"), std::string("#FFFFFF")), std::nullopt);
    EXPECT_EQ(stored::absentAt(std::string("#FF0000"), std::string("#FFFFFF")), "#FF0000");
    EXPECT_EQ(stored::trueOrAbsent(true), true);
    EXPECT_EQ(stored::trueOrAbsent(false), std::nullopt);  // never a stored false
    // The mirror of trueOrAbsent, for a switch that is on by default: only false is stored.
    EXPECT_EQ(stored::absentOrFalse(true), std::nullopt);
    EXPECT_EQ(stored::absentOrFalse(false), false);
    EXPECT_EQ(stored::always(0.0), 0.0);
}

}  // namespace
}  // namespace tovik
