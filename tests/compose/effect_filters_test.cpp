// An effect's filters at full strength for a still (previews): in their
// listed order, each at its on value, sized for the still.
#include "compose/effect_filters.h"

#include <gtest/gtest.h>

namespace tovik::Composer {
namespace {

TEST(EffectFilters, eachFilterOfAnEffectAtItsOnValueInListedOrder) {
    const std::vector<Filter> cyber = effectFilters(VideoEffect::cyber, {1080, 1920});
    ASSERT_EQ(cyber.size(), 3u);
    const std::pair<FilterKind, std::pair<const char*, double>> expected[] = {
        {FilterKind::hueAdjust, {"inputAngle", -0.9}},
        {FilterKind::vibrance, {"inputAmount", 0.9}},
        {FilterKind::bloom, {"inputIntensity", 0.5}},
    };
    for (size_t i = 0; i < cyber.size(); ++i) {
        EXPECT_EQ(cyber[i].kind, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(cyber[i].input(expected[i].second.first, 99), expected[i].second.second) << i;
    }
    EXPECT_DOUBLE_EQ(cyber[2].input("inputRadius", 0), 12);  // fixed inputs stay

    // Effects that move the picture or draw on the stage have no filters.
    EXPECT_TRUE(effectFilters(VideoEffect::shake, {1080, 1920}).empty());
    EXPECT_TRUE(effectFilters(VideoEffect::letterbox, {1080, 1920}).empty());
}

}  // namespace
}  // namespace tovik::Composer
