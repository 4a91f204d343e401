/*
 * Checks how the list of open panel groups is kept as one comma-separated text. Reading gives a
 * set of titles, and a toggle reads that set, adds or removes one title and writes it back sorted.
 */
#include "document/open_groups.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tovik {
namespace {

using Titles = std::set<std::string>;

// Empty pieces between commas are dropped, but titles are neither trimmed nor changed in case.
TEST(OpenGroups, theStoredTextReadsAsASetOfExactTitles) {
    struct Case {
        std::string stored;
        Titles open;
    };
    const Case cases[] = {
        {std::string(defaultOpenGroups), {"Visual", "Formato e enquadramento", "Legendas"}},
        {"", {}},
        {",,Visual,,", {"Visual"}},
        {" Visual", {" Visual"}},  // a leading blank is another title
        {"Visual,Visual", {"Visual"}},
        {"legendas", {"legendas"}},  // case counts: this opens no "Legendas"
        {",", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(openedGroups(c.stored), c.open) << '"' << c.stored << '"';
}

// The wasOpen flag says which way to go: true removes the title, false adds it. Reading into a set
// first merges duplicates, so closing Visual in "Visual,Visual" leaves an empty text rather than
// one copy.
TEST(OpenGroups, aToggleRewritesTheSetSortedAndKeepsUnknownTitles) {
    struct Case {
        std::string stored, title;
        bool wasOpen;
        std::string after;
    };
    const Case cases[] = {
        {std::string(defaultOpenGroups), "Som", false, "Formato e enquadramento,Legendas,Som,Visual"},
        {std::string(defaultOpenGroups), "Visual", true, "Formato e enquadramento,Legendas"},
        {"", "Exportação", false, "Exportação"},
        {",,Visual,,", "Legendas", false, "Legendas,Visual"},
        {" Visual", "Som", false, " Visual,Som"},  // the blank sorts before letters
        {"Visual,Visual", "Visual", true, ""},
        {"Zebra,Som", "Imagem e cor", false, "Imagem e cor,Som,Zebra"},
        {"Zebra,Som", "Som", true, "Zebra"},
        {"Sua marca,Som,Exportação,Cortes automáticos", "Imagem e cor", false,
         "Cortes automáticos,Exportação,Imagem e cor,Som,Sua marca"},
        {"árvore,Visual", "Som", false, "Som,Visual,árvore"},  // code point order puts accents after letters
    };
    for (const Case& c : cases)
        EXPECT_EQ(toggledGroups(c.stored, c.title, c.wasOpen), c.after) << '"' << c.stored << "\" " << c.title;
}

}  // namespace
}  // namespace tovik
