/*
 * Checks how free text becomes a file name: separators and control characters turn into spaces,
 * the ends are trimmed, text with nothing usable left gives way to a fallback, and the length is
 * capped. cleanFileName gets its fallback and limit from the caller; requestFileName needs just
 * the title.
 */
#include "editor/file_names.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(FileNames, outsideTextBecomesOneSafePathComponent) {
    struct Case {
        std::string in;
        std::string out;
    };
    for (const Case& c : {Case{"Aula 1", "Aula 1"}, Case{"a/b:c\\d", "a b c d"}, Case{"../../etc", ".. .. etc"},
                          Case{"..", "Projeto"}, Case{".", "Projeto"}, Case{"  ", "Projeto"},
                          Case{std::string("a\0b", 3), "a b"}, Case{"linha\nnova\x7f", "linha nova"},
                          Case{"Ação", "Ação"}}) {
        EXPECT_EQ(cleanFileName(c.in, "Projeto"), c.out) << c.in;
    }
}

TEST(FileNames, longNamesAreCutAtCharacterBoundaries) {
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "é";  // two bytes each
    // The 255th byte would be the first half of the 128th é, so the cut falls back to 127 whole
    // letters, 254 bytes.
    std::string cut = cleanFileName(accents, "x", 255);
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut.substr(cut.size() - 2), "é");
}

TEST(FileNames, requestTitlesFollowTheTeamNaming) {
    struct Case {
        std::string title;
        std::string name;
    };
    for (const Case& c : {Case{"Reels de junho", "Reels de junho"}, Case{"A/B?C*D\"E<F>G|H", "A B C D E F G H"},
                          Case{"  \n  ", "Pedido"}, Case{"?", "Pedido"}, Case{std::string(61, 'x'), std::string(60, 'x')},
                          Case{"Oi\r\ntudo", "Oi  tudo"}}) {
        EXPECT_EQ(requestFileName(c.title), c.name) << c.title;
    }
}

}  // namespace
}  // namespace tovik
