#include "platform/draw/hyphenation.h"
#include "platform/draw/text_layout.h"

#include <gtest/gtest.h>

namespace tovik::draw {
namespace {

// The word with its soft hyphens shown as "-".
std::string shown(const std::string& word) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word.compare(i, kSoftHyphen.size(), kSoftHyphen) == 0) {
            out += '-';
            i += kSoftHyphen.size() - 1;
        } else {
            out += word[i];
        }
    }
    return out;
}

TEST(Hyphenation, BreaksWordsWhereTheLanguagesDictionarySays) {
    const struct {
        const char* word;
        const char* language;
        const char* want;
    } cases[] = {
        {"responsibilities", "en-US", "re-spon-si-bil-i-ties"},
        {"POSSIBILITIES", "en-US", "POS-SI-BIL-I-TIES"},  // capitals, looked up in lower case
        {"possibilidades", "pt-BR", "pos-si-bi-li-da-des"},
        {"COMUNICAÇÃO,", "pt-BR", "CO-MU-NI-CA-ÇÃO,"},  // accents; the comma stays at the end
        {"«extraordinárias»", "pt-BR", "«ex-tra-or-di-ná-rias»"},  // the guillemets stay whole
        {"possibilities", "en", "pos-si-bil-i-ties"},        // the language's only dictionary
        {"possibilidades", "xx-YY", "possibilidades"},       // no dictionary
        {"pós-graduação", "pt-BR", "pós-graduação"},         // already hyphenated: left whole
        {"covid19", "en-US", "covid19"},
        {"", "pt-BR", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(hyphenated(c.word, c.language)), c.want) << c.word;
}

TEST(Hyphenation, AHyphenatedWordBreaksAtItsSyllablesNotBetweenAnyLetters) {
    auto layout = [](const std::string& text) {
        StyledText styled;
        styled.text = text;
        styled.font = {"DejaVu Sans", 200, 900};
        styled.width = 960;
        return TextLayout(styled);
    };
    EXPECT_FALSE(layout("TWO WORDS").cutsWords());  // wrapped at the space
    EXPECT_TRUE(layout("RESPONSIBILITIES").cutsWords());
    const std::string word = hyphenated("RESPONSIBILITIES", "en-US");
    const TextLayout hyphenatedLayout = layout(word);
    EXPECT_FALSE(hyphenatedLayout.cutsWords());
    EXPECT_GT(hyphenatedLayout.used().height, 2 * 200);  // on three lines or more
}

}  // namespace
}  // namespace tovik::draw
