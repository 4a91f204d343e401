/*
 * Checks that the gallery's groups cover the effect and transition enums, and that their order and
 * symbols hold. The enum tables serve as the reference, so a new case added there fails here until
 * it is placed in a group.
 */
#include "document/enum_table.h"
#include "document/look_groups.h"

#include <gtest/gtest.h>

#include <map>

namespace tovik {
namespace {

template <class E>
std::map<E, int> timesListed(const std::vector<EnumGroup<E>>& groups) {
    std::map<E, int> seen;
    for (const auto& g : groups)
        for (E e : g.items) ++seen[e];
    return seen;
}

// Both checks are needed: a forgotten case makes the map smaller than the enum table, while a case
// listed twice keeps the size right but counts 2.
TEST(LookGroups, everyEffectAndTransitionIsInExactlyOneGroup) {
    auto effects = timesListed(videoEffectGroups());
    EXPECT_EQ(effects.size(), enumCases<VideoEffect>.size());
    for (auto [e, n] : effects) EXPECT_EQ(n, 1) << rawValue(e);
    auto transitions = timesListed(transitionGroups());
    EXPECT_EQ(transitions.size(), enumCases<Transition>.size());
    for (auto [t, n] : transitions) EXPECT_EQ(n, 1) << rawValue(t);
}

TEST(LookGroups, groupsAndSymbolsComeInTheGalleryOrder) {
    std::vector<std::string_view> names;
    for (const auto& g : videoEffectGroups()) names.push_back(g.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Básicos", "Cor", "Retrô", "Luz", "Distorção", "Movimento", "Cinema"}));
    EXPECT_EQ(videoEffectGroups()[4].items.back(), VideoEffect::focusPulse);
    EXPECT_EQ(transitionGroups()[1].items[1], Transition::zoomThrough);
    EXPECT_EQ(transitionGroups().back().items, std::vector<Transition>{Transition::glitch});

    int symbols = 0;
    // Each effect that has a symbol adds 1, since has_value converts to an int.
    for (const auto& c : enumCases<VideoEffect>) symbols += effectSymbol(c.value).has_value();
    EXPECT_EQ(symbols, 8);
    EXPECT_EQ(effectSymbol(VideoEffect::letterbox), "film");
    EXPECT_FALSE(effectSymbol(VideoEffect::bw));
}

}  // namespace
}  // namespace tovik
