/*
 * Covers three small rules of Project that need no file: when two optional files count as the
 * same, how a word becomes a key for comparison, and which nearby time a value snaps to.
 */
#include "document/project.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(Project, sameTreatsAnAbsentFileAsTheSource) {
    Url u = Url::file("/v/fala.mov");
    Project noSource;
    // Without a source, two absent files still match each other, but an absent one matches no
    // given file.
    EXPECT_TRUE(noSource.same(std::nullopt, std::nullopt));
    EXPECT_FALSE(noSource.same(std::nullopt, u));
    Project withSource;
    withSource.source = u;
    EXPECT_TRUE(withSource.same(std::nullopt, u));
    EXPECT_FALSE(withSource.same(std::nullopt, Url::file("/v/outra.mov")));
}

TEST(Project, normalizeKeepsLettersAndNumbersOnly) {
    struct Case {
        const char* word;
        const char* key;
    } cases[] = {
        {"Né!", "né"},       {"Então,", "então"}, {"don't", "dont"}, {"3,5", "35"},
        {"😀", ""},          {"", ""},            {"ÉÇÃO", "éção"},  {"E\u0301le", "e\u0301le"},
        {"...", ""},         {"Olá🔥!", "olá"},
    };
    // An accent written as a separate mark stays separate, so one word in its two Unicode
    // spellings gives two different keys.
    for (const auto& c : cases) EXPECT_EQ(Project::normalize(c.word), c.key) << c.word;
}

TEST(Project, snapTakesTheNearestTimeWithinTheTolerance) {
    EXPECT_EQ(Project::snap(5.0, {4.5, 5.5}, 0.5), 4.5);  // a tie goes to the earlier element
    // 5.25 is 0.25 away, over the tolerance, so the time comes back unchanged. A distance equal to
    // the tolerance still snaps, as the line above shows.
    EXPECT_EQ(Project::snap(5.0, {5.25}, 0.125), 5.0);
    EXPECT_EQ(Project::snap(5.0, {}, 10), 5.0);
    EXPECT_EQ(Project::snap(5.0, {9, 5.1, 4.95}, 0.2), 4.95);
}

}  // namespace
}  // namespace tovik
