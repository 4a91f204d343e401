#include "document/unicode_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace tovik::unicode {
namespace {

using namespace std::literals;

std::string hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

TEST(UnicodeDecode, EachBadByteBecomesOneReplacement) {
    struct Case {
        std::string utf8;
        std::u32string expected;
    };
    const std::vector<Case> cases = {
        {"a\x80" "b", U"a\uFFFDb"},                              // stray continuation
        {"\xC0\x80", U"\uFFFD\uFFFD"},                           // overlong NUL
        {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},                 // overlong "/"
        {"\xF0\x8F\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD"},       // overlong U+FFFF
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},                 // surrogate D800
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},       // past U+10FFFF
        {"\xE2\x82", U"\uFFFD\uFFFD"},                           // cut at the end
        {"\xE2\x82" "A\xC3", U"\uFFFD\uFFFDA\uFFFD"},            // cut before ASCII
        {"\xFF\xFE", U"\uFFFD\uFFFD"},
        // Boundaries that are valid.
        {"\xC2\x80\xDF\xBF", U"\u0080\u07FF"},
        {"\xEF\xBF\xBF\xED\x9F\xBF", U"\uFFFF\uD7FF"},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", U"\U00010000\U0010FFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.utf8), c.expected) << c.utf8;
}

TEST(UnicodeDecode, EncodeRoundTripsAndReplacesImpossibleValues) {
    const std::string text = "Né! 中文 \xF0\x9F\x98\x80 \x7F";
    EXPECT_EQ(encode(decode(text)), text);
    const char32_t impossible[] = {0xD800, 0xDFFF, 0x110000};
    for (char32_t c : impossible) EXPECT_EQ(encode(std::u32string(1, c)), "\xEF\xBF\xBD");
}

TEST(UnicodeCase, Lowercased) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"Né!", "né!"},
        {"ÉÇÃ", "éçã"},
        {"İ", "i\xCC\x87"},  // i + combining dot above, not the Turkish i
        {"I", "i"},
        {"ŁÓDŹ ĀĂ", "łódź āă"},  // alternating upper/lower blocks
        {"ПРИВЕТ Ÿ", "привет ÿ"},
        // Final sigma, also after an ASCII run and across an apostrophe.
        {"ΟΔΟΣ ΣΑ Σ", "οδος σα σ"},
        {"ABΣ", "abς"},
        {"ΑΣ'", "ας'"},
        {"ΑΣ'Α", "ασ'α"},
        {"A\xFF", "a\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(lowercased(c.in), c.out) << c.in;
}

TEST(UnicodeCase, Uppercased) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"Né!", "NÉ!"},
        {"ÉÇÃ", "ÉÇÃ"},
        {"éçã", "ÉÇÃ"},
        {"İ", "İ"},
        {"i ı", "I I"},  // no Turkish dotted capital
        {"ß", "SS"},
        {"straße ﬁm", "STRASSE FIM"},
        {"ǆ ÿ µ", "Ǆ Ÿ Μ"},
        {"ł ā ă", "Ł Ā Ă"},
        {"x\xC3", "X\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(uppercased(c.in), c.out) << c.in;
}

TEST(UnicodeProperties, Categories) {
    for (char32_t c : U"aZéжª中ǅ"sv) EXPECT_TRUE(isLetter(c)) << hex(c);
    for (char32_t c : U"1_ \u0301🙂Ⅰ"sv) EXPECT_FALSE(isLetter(c)) << hex(c);

    for (char32_t c : U"7\u0663½Ⅰ\U0001D7CE"sv) EXPECT_TRUE(isNumber(c)) << hex(c);
    for (char32_t c : U"aＡ\u0301"sv) EXPECT_FALSE(isNumber(c)) << hex(c);

    for (char32_t c : U"\u0301\u0903\u20DD\uFE0F"sv) EXPECT_TRUE(isMark(c)) << hex(c);
    for (char32_t c : U"a\u02B0"sv) EXPECT_FALSE(isMark(c)) << hex(c);

    for (char32_t c : U"\u00A9\u2764\U0001F600\U0001FAF6"sv)
        EXPECT_TRUE(isExtendedPictographic(c)) << hex(c);
    for (char32_t c : U"a\U0001F1E6\U0001F3FB"sv)
        EXPECT_FALSE(isExtendedPictographic(c)) << hex(c);
}

TEST(UnicodeProperties, WhiteSpaceIsExactlyTheTwentyFive) {
    const std::u32string space =
        U"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007"
        U"\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";
    ASSERT_EQ(space.size(), 25u);
    for (char32_t c : space) EXPECT_TRUE(isWhiteSpace(c)) << hex(c);
    // Zero-width and formerly spacing characters look like gaps but are not.
    for (char32_t c : U"a\u200B\uFEFF\u180E\u001C\u00AD\U0010FFFF"sv)
        EXPECT_FALSE(isWhiteSpace(c)) << hex(c);
}

TEST(UnicodeUtf16, CountsSurrogatePairsAsTwo) {
    EXPECT_EQ(utf16Length(U""), 0u);
    EXPECT_EQ(utf16Length(U"\U0001F600"), 2u);
    EXPECT_EQ(utf16Length(U"é\U0001F600a\uFFFF\U0010FFFF"), 7u);
}

std::vector<std::u32string> split(std::u32string_view text) {
    std::vector<std::u32string> out;
    for (std::u32string_view g : graphemes(text)) out.emplace_back(g);
    return out;
}

TEST(UnicodeGraphemes, Clusters) {
    const std::u32string family = U"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::u32string brazil = U"\U0001F1E7\U0001F1F7";
    const std::u32string thumb = U"\U0001F44D\U0001F3FD";
    struct Case {
        std::u32string text;
        std::vector<std::u32string> expected;
    };
    const std::vector<Case> cases = {
        {U"", {}},
        {U"e\u0301x", {U"e\u0301", U"x"}},
        {U"e\u0301\u0327\u20DD", {U"e\u0301\u0327\u20DD"}},
        {family + U"a", {family, U"a"}},
        {U"\U0001F3F3\uFE0F\u200D\U0001F308", {U"\U0001F3F3\uFE0F\u200D\U0001F308"}},  // rainbow flag
        {thumb + U"\u200D" + thumb, {thumb + U"\u200D" + thumb}},
        // ZWJ joins only after a pictograph.
        {U"a\u200D\U0001F600", {U"a\u200D", U"\U0001F600"}},
        {U"\u2764\uFE0F", {U"\u2764\uFE0F"}},
        // Regional indicators pair from the start of the run.
        {brazil, {brazil}},
        {brazil + U"\U0001F1E6", {brazil, U"\U0001F1E6"}},
        {brazil + brazil, {brazil, brazil}},
        {U"a" + brazil + U"\U0001F1E6" + brazil,
         {U"a", brazil, U"\U0001F1E6\U0001F1E7", U"\U0001F1F7"}},
        {thumb + U"x", {thumb, U"x"}},
        // Controls: CR LF stays whole, nothing extends a control.
        {U"a\r\nb", {U"a", U"\r\n", U"b"}},
        {U"\r\r\n\n\r", {U"\r", U"\r\n", U"\n", U"\r"}},
        {U"\n\u0301", {U"\n", U"\u0301"}},
        {U"a\u200Bb", {U"a", U"\u200B", U"b"}},
        // Hangul: L V T jamo, precomposed LV and LVT syllables.
        {U"\u1100\u1161\u11A8\u1100\u1161", {U"\u1100\u1161\u11A8", U"\u1100\u1161"}},
        {U"\u1100\uAC00\u11A8\u11A8", {U"\u1100\uAC00\u11A8\u11A8"}},
        {U"\uAC01\u1161\uAC01\u11A8", {U"\uAC01", U"\u1161", U"\uAC01\u11A8"}},
        {U"\uA960\uD7B0\uD7CB", {U"\uA960\uD7B0\uD7CB"}},
        {U"\u11A8\u1100", {U"\u11A8", U"\u1100"}},
        // Prepended concatenation mark joins what follows.
        {U"\u0600\u0661a", {U"\u0600\u0661", U"a"}},
    };
    for (const Case& c : cases) {
        auto pieces = graphemes(c.text);
        EXPECT_EQ(split(c.text), c.expected) << encode(c.text);
        // The views cover the text in order, without gaps.
        const char32_t* at = c.text.data();
        for (std::u32string_view piece : pieces) {
            EXPECT_EQ(piece.data(), at);
            at += piece.size();
        }
    }
}

// A value from outside of any length reaches a sentence at a length a
// person reads; a sentence within bounds is left byte for byte.
TEST(UnicodeReadable, CutsLongRunsAndLongTextsKeepingBothEnds) {
    const std::string letters(30000, 'a');
    const std::string ok = "Não deu para abrir aula 2.mp4: o arquivo não existe.";
    EXPECT_EQ(readable(ok), ok);
    EXPECT_EQ(readable("x\xff" + std::string(200, ' ') + "y"), "x\xff" + std::string(200, ' ') + "y");

    const std::string run = readable("Não conheço o idioma " + letters + "z.");
    EXPECT_EQ(run, "Não conheço o idioma " + std::string(60, 'a') + "…" + std::string(38, 'a') + "z.");

    std::string words;
    for (int i = 0; i < 3000; ++i) words += "ação ";
    const std::u32string cut = decode(readable("Nome: " + words + "fim."));
    EXPECT_EQ(cut.size(), 701u);
    EXPECT_EQ(encode(cut.substr(0, 10)), "Nome: ação");
    EXPECT_EQ(encode(cut.substr(cut.size() - 9)), "ação fim.");

    // A run past the bound made of multi-byte letters is cut on whole ones.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "é";
    const std::string wide = readable(accents);
    EXPECT_EQ(decode(wide).size(), 101u);
    EXPECT_EQ(wide.find("\xef\xbf\xbd"), std::string::npos);
}

}  // namespace
}  // namespace tovik::unicode
