#include "app/memory_pages.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(MemoryPages, hugePagesAreAddedToTheTunablesUnlessSomebodySaidEitherWay) {
    struct Case {
        const char* current;
        std::optional<std::string> wanted;
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=1", std::nullopt},  // asked already, by the launcher before
        {"glibc.malloc.hugetlb=0", std::nullopt},  // the user's own choice
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
        // A longer name that begins like it is another tunable.
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startup::tunablesWithHugePages(c.current), c.wanted) << (c.current ? c.current : "(unset)");
}

TEST(MemoryPages, onlyASystemThatGivesHugePagesOnRequestIsAsked) {
    EXPECT_TRUE(startup::hugePagesOnRequest("always [madvise] never\n"));
    EXPECT_FALSE(startup::hugePagesOnRequest("[always] madvise never\n"));
    EXPECT_FALSE(startup::hugePagesOnRequest("always madvise [never]\n"));
    EXPECT_FALSE(startup::hugePagesOnRequest(""));  // no such file: no huge pages
}

}  // namespace
}  // namespace tovik
