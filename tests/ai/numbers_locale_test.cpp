// Qt gives the process the desktop's locale, and a Brazilian one writes
// "0,1" through printf. The numbers other programs read (prompts, keys, file
// names) keep the point; the numbers people read keep the comma.
#include "ai/director.h"
#include "document/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>

namespace tovik::testing {
namespace {

// Runs both tests with the C locale and the C++ global locale set to Brazilian Portuguese, then
// returns both to the classic one so that later tests in the process are not affected. SetUp also
// prints 0.1 through snprintf, because without a comma in force the tests would pass and prove
// nothing. One test covers a whole transcript built for the model, the other the single number
// formatters.
class PortugueseLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // This must come before the std::locale constructor, which throws for a locale that is not
        // installed; setlocale only returns null.
        if (!std::setlocale(LC_ALL, "pt_BR.UTF-8")) GTEST_SKIP() << "pt_BR.UTF-8 is not generated (scripts/setup does it)";
        std::locale::global(std::locale("pt_BR.UTF-8"));
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 0.1);
        ASSERT_STREQ(printed, "0,1") << "the locale must be in force for this test to mean anything";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
};

TEST_F(PortugueseLocale, TheDirectorsTranscriptKeepsThePoint) {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    p.words = {Word{"isso", 0.1, 0.4}, Word{"muda", 0.45, 0.8}, Word{"tudo", 12.44, 12.9}};
    Clip c;
    c.start = 0;
    c.end = 14;
    p.clips.push_back(c);
    // 12.44 is rounded to 12.4, and word numbers run on across lines, so "tudo" is 2.
    EXPECT_EQ(Director::numberedTranscript(p), "[0.1 s] 0:isso 1:muda\n[12.4 s] 2:tudo");
}

TEST_F(PortugueseLocale, MachineNumbersTakeThePointAndPeopleTheComma) {
    struct Case {
        std::string got, want;
    };
    // 2.5 with no decimals gives "2" because an exact half goes to the even digit.
    for (const Case& c : {Case{pointDecimal(12.44, 1), "12.4"}, Case{pointDecimal(2.5, 0), "2"},
                          Case{pointDecimal(1234.5678, 3), "1234.568"}, Case{pointNumber(0.1), "0.1"},
                          Case{pointNumber(2), "2"}, Case{decimal(2.5, 1), "2,5"}, Case{shortDecimal(0.25), "0,25"},
                          Case{shortDecimal(1234567), "1,23457e+06"}, Case{factorText(1.1), "1,1×"},
                          Case{clock(65.3), "1:05,3"}})
        EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace tovik::testing
