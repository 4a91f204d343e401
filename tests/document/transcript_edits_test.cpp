/*
 * Checks how a project finds ranges worth cutting in its transcript and how it rewrites words.
 * Tests build a Project with talk(), then compare the ranges it returns, or its changed words, in
 * seconds. A word without a file of its own belongs to the project's source: std::nullopt asks
 * about those words, kOther about the ones that name that file. replaceWords and retext change
 * p.words in place, so their cases start from a fresh project.
 */
#include "document/project.h"
#include "document/project_file.h"
#include "document/project_limits.h"
#include "document/silence_levels.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace tovik {
namespace {

using Ranges = std::vector<std::pair<double, double>>;

const Url kTalk = fixture::media("fala.mov");
const Url kOther = fixture::media("outra.mov");
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Project talk(std::vector<Word> words) {
    Project p;
    p.source = kTalk;
    p.words = std::move(words);
    return p;
}

// Words of `text` of 0.4 s each, 0.1 s apart, from `at`; "|" stands for a
// 0.8 s pause.
std::vector<Word> spoken(const std::string& text, double at = 0) {
    std::vector<Word> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        if (w == "|") {
            at += 0.8;
            continue;
        }
        words.push_back(Word{w, at, at + 0.4});
        at += 0.5;
    }
    return words;
}

void expectRanges(const Ranges& actual, const Ranges& expected, const std::string& what = "") {
    // ASSERT returns from this helper alone, which keeps the loop from indexing past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << what << " range " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << what << " range " << i;
    }
}

// The cases fit the higher of quiet + 14 and loud − 16, held between −50 and −28. Nine levels of
// −60 and one of −20 give max(−46, −36) = −36; two of −90 give −76, raised to −50.
TEST(SilenceThreshold, sitsBetweenTheQuietAndLoudTenthsWithinItsLimits) {
    struct Case {
        std::vector<float> levels;
        float expected;
    } cases[] = {
        {{}, -28},
        {{-60}, -46},                                         // quiet + 14
        {{-60, -60, -60, -60, -60, -60, -60, -60, -60, -20}, -36},  // loud − 16
        {{-90, -90}, -50},                                    // never below −50
        {{-10, -10, -10}, -28},                               // never above −28
        {{-60, std::nanf(""), -60}, -46},                     // NaN is no level
        {{std::nanf("")}, -28},
        {{-std::numeric_limits<float>::infinity()}, -50},
    };
    for (const Case& c : cases) EXPECT_EQ(Silence::threshold(c.levels), c.expected) << c.levels.size();
}

// Keys ignore case and punctuation, so "Né," finds "né", "Né" and "né." but not "então". A range
// is the word's time widened by 0.03 s on both sides and held at 0: 0.01 to 0.2 becomes 0 to 0.23.
TEST(Fillers, matchTheListByWordKeyWithPadding) {
    std::vector<Word> words = {{"né", 0.01, 0.2}, {"Né", 1, 1.2}, {"né.", 2, 2.2}, {"então", 3, 3.2},
                               {"né", 4, 4.2, kOther}, {"...", 5, 5.2}};
    Project p = talk(words);
    expectRanges(p.fillers({"Né,"}, std::nullopt), {{0, 0.23}, {0.97, 1.23}, {1.97, 2.23}});
    expectRanges(p.fillers({"né"}, kOther), {{3.97, 4.23}});
    // These entries have no key, so they must not match the word "...", which has none either.
    expectRanges(p.fillers({"...", "  ", ""}, std::nullopt), {});
    expectRanges(p.fillers({}, std::nullopt), {});
}

// Widening 3 to 2 gives 2.97 to 2.03, and the end is raised to the start. The word with a NaN
// start gives no range. The word before zero becomes 0 to 0, so three words leave two ranges.
TEST(Fillers, brokenWordTimesGiveNoReversedOrNaNRange) {
    Project p = talk({{"ahn", 3, 2}, {"ahn", kNaN, 1}, {"ahn", -1, -0.5}});
    expectRanges(p.fillers({"ahn"}, std::nullopt), {{2.97, 2.97}, {0, 0}});
}

// A series of `seconds` of quiet (−60 dB) with the windows [from, to) loud (−20 dB).
std::vector<float> levels(double seconds, std::vector<std::pair<int, int>> loud) {
    // One level stands for 0.02 s. Rounding matters: if 1.3 / 0.02 fell just under 65, truncating
    // would drop the last window, which the loop below writes to.
    std::vector<float> series(static_cast<size_t>(std::lround(seconds / 0.02)), -60);
    for (auto [from, to] : loud)
        for (int i = from; i < to; ++i) series[i] = -20;
    return series;
}

// A 0.5 s pause holds 25 windows; 15 loud ones are enough and 14 are not. The range is the pause
// narrowed by 0.03 s at both ends: 1.01 to 1.51 becomes 1.04 to 1.48.
TEST(UnwrittenFillers, findPausesThatAreMostlySound) {
    // Pauses end at 1.01 s and start at 1.46 or 1.51 s: windows 50 up to 72 or 75.
    struct Case {
        const char* what;
        double nextStart;
        std::vector<float> levels;
        Ranges expected;
    } cases[] = {
        {"a loud 0.5 s pause", 1.51, levels(4, {{50, 75}}), {{1.04, 1.48}}},
        {"60% loud is enough", 1.51, levels(4, {{50, 65}}), {{1.04, 1.48}}},
        {"56% loud is not", 1.51, levels(4, {{50, 64}}), {}},
        {"half loud is not", 1.51, levels(4, {{50, 62}}), {}},
        {"a 0.44 s pause never is", 1.45, levels(4, {{50, 75}}), {}},
        {"levels cut short are read as far as they go", 1.51, levels(1.3, {{50, 65}}), {{1.04, 1.48}}},
        {"a pause beyond the levels", 1.51, levels(0.9, {}), {}},
        {"no levels", 1.51, {}, {}},
    };
    for (const Case& c : cases) {
        Project p = talk({{"um", 0.5, 1.01}, {"dois", c.nextStart, 2}});
        expectRanges(p.unwrittenFillers(c.levels, std::nullopt), c.expected, c.what);
    }
}

TEST(UnwrittenFillers, pairWordsOfTheFileOnly) {
    // By its times the other file's word lies inside the pause, yet it must not split it. Asked
    // about kOther, a single word has no neighbour to pair with.
    Project p = talk({{"um", 0.5, 1.01}, {"outro", 1.1, 1.3, kOther}, {"dois", 1.51, 2}});
    expectRanges(p.unwrittenFillers(levels(4, {{50, 75}}), std::nullopt), {{1.04, 1.48}});
    expectRanges(p.unwrittenFillers(levels(4, {{50, 75}}), kOther), {});
}

TEST(UnwrittenFillers, wordsBeforeTheFileStartOrWithoutTimesCountNoWindows) {
    // The pause from −1 to 0.5 s spans 75 windows, of which 25 lie after zero. Counting the other
    // 50 as quiet would make it one third loud and lose the range.
    Project p = talk({{"antes", -3, -1}, {"um", 0.5, 1.01}, {"nan", kNaN, kNaN}, {"dois", 1.51, 2}});
    // The pause from −1 s reads windows 0 up to 25 only.
    expectRanges(p.unwrittenFillers(levels(4, {{0, 25}}), std::nullopt), {{-0.97, 0.47}});
}

// A take is cut from the start of its sentence to the start of the sentence that repeats it, so
// the last attempt stays. With "então" and "agora" in front, the match begins at words 1 and 6,
// but the range runs from word 0 to word 5.
TEST(Retakes, cutTheEarlierTakeOfARepeatedStart) {
    struct Case {
        const char* what;
        std::string text;
        int minWords;
        // Indices of the words whose starts bound each range.
        std::vector<std::pair<int, int>> takes;
    } cases[] = {
        {"one retake", "hoje eu vou falar sobre | hoje eu vou falar sobre vendas.", 5, {{0, 5}}},
        {"the third attempt is matched against the second",
         "hoje eu vou falar sobre | hoje eu vou falar sobre | hoje eu vou falar sobre vendas.", 5, {{0, 5}, {5, 10}}},
        {"a first take that ended with a full stop stays",
         "hoje eu vou falar sobre. | hoje eu vou falar sobre vendas.", 5, {}},
        {"punctuation alone is no sentence end", "hoje eu vou falar sobre ... | hoje eu vou falar sobre vendas", 5,
         {{0, 6}}},
        {"the repeat reaches back to its sentence start",
         "então hoje eu vou falar | agora hoje eu vou falar sobre vendas", 4, {{0, 5}}},
        {"too few matching words", "hoje eu vou falar xx | hoje eu vou falar sobre", 5, {}},
        {"words without a key never match", "🔥 🔥 🔥 🔥 🔥 | 🔥 🔥 🔥 🔥 🔥", 5, {}},
        {"minWords 0 finds nothing", "hoje eu vou | hoje eu vou", 0, {}},
        {"a negative minWords finds nothing", "hoje eu vou | hoje eu vou", -2, {}},
    };
    for (const Case& c : cases) {
        Project p = talk(spoken(c.text));
        Ranges expected;
        for (auto [a, b] : c.takes) expected.emplace_back(p.words[a].start, p.words[b].start);
        expectRanges(p.retakes(std::nullopt, c.minWords, 25), expected, c.what);
    }
}

TEST(Retakes, aPauseOfAtLeast0_6sStartsTheRepeatsSentence) {
    // "falar" ends at 2.4 s; "agora" follows after the pause.
    for (auto [pause, startWord] : {std::pair{0.6, 5}, {0.55, 3}}) {
        // The match begins at word 6, the second "hoje". A pause of 0.6 s stops the search for the
        // sentence start at word 5, "agora"; with 0.55 s it goes on to word 3.
        std::vector<Word> words = spoken("então hoje eu vou falar");
        for (Word& w : spoken("agora hoje eu vou falar sobre vendas", 2.4 + pause)) words.push_back(w);
        Project p = talk(words);
        // Without the pause the repeat's sentence reaches back three words.
        expectRanges(p.retakes(std::nullopt, 4, 25), {{p.words[0].start, p.words[startWord].start}},
                     std::to_string(pause));
    }
}

TEST(Retakes, aRepeatMustStartWithinTheWindow) {
    // The repeat starts 5 + n words after the first attempt.
    for (int n : {0, 19, 20}) {
        std::string text = "a b c d e";
        for (int i = 0; i < n; ++i) text += " x" + std::to_string(i);
        Project p = talk(spoken(text + " | a b c d e f"));
        Ranges found = p.retakes(std::nullopt, 5, 25);
        // The distance between the two starts is 5 + n and must stay below the window of 25: n =
        // 19 gives 24 and is found, n = 20 gives 25 and is not.
        EXPECT_EQ(found.size(), n < 20 ? 1u : 0u) << n;
    }
}

TEST(Retakes, wordsOfOtherFilesAreSkipped) {
    std::vector<Word> words = spoken("hoje eu vou falar sobre | hoje eu vou falar sobre vendas.");
    // The insertion moves the repeat's first word from index 5 to 6 and puts a foreign word inside
    // the first take, which must still match as five words in a row.
    words.insert(words.begin() + 2, Word{"intruso", 0.9, 0.95, kOther});
    Project p = talk(words);
    expectRanges(p.retakes(std::nullopt, 5, 25), {{p.words[0].start, p.words[6].start}});
    expectRanges(p.retakes(kOther, 5, 25), {});
}

TEST(Retakes, takesOutOfTimeOrderGiveNoReversedRange) {
    // "!" ends the sentence without being a word, so the repeat starts at "hoje".
    std::vector<Word> words = spoken("hoje eu vou falar sobre ! hoje eu vou falar sobre vendas.");
    // This run proves that the texts match, so the empty result further down comes from the times
    // alone.
    Project inOrder = talk(words);
    expectRanges(inOrder.retakes(std::nullopt, 5, 25), {{words[0].start, words[6].start}});
    // The repeat moves from 3 s to −7 s, which would make the range run from 0 back to −7.
    for (size_t i = 6; i < words.size(); ++i) words[i].start -= 10, words[i].end -= 10;
    Project reversed = talk(words);
    expectRanges(reversed.retakes(std::nullopt, 5, 25), {});
}

struct Timed {
    std::string text;
    double start, end;
};

void expectWords(const Project& p, const std::vector<Timed>& expected, const std::string& what) {
    ASSERT_EQ(p.words.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(p.words[i].text, expected[i].text) << what;
        EXPECT_NEAR(p.words[i].start, expected[i].start, 1e-9) << what;
        EXPECT_NEAR(p.words[i].end, expected[i].end, 1e-9) << what;
    }
}

// Three words that touch, 1.0 to 2.2 s, and a fourth after a gap. All four carry marks, so a test
// can tell kept words from new ones.
std::vector<Word> threeWords() {
    std::vector<Word> words = {{"um", 1.0, 1.4, kOther}, {"dois", 1.4, 1.8}, {"três", 1.8, 2.2}, {"fim", 3, 3.5}};
    for (Word& w : words) w.confidence = 0.9, w.emphasis = true, w.emoji = "🔥", w.look = CaptionLook{};
    return words;
}

// Ranges are half-open word indices. {0, 3} covers 1.0 to 2.2 s, so two new words get 0.6 s each
// whatever the old lengths were. A range that is empty, reversed or not wholly inside the list
// changes nothing.
TEST(ReplaceWords, spreadsTheNewWordsEvenlyOverTheRange) {
    const std::vector<Timed> unchanged = {{"um", 1.0, 1.4}, {"dois", 1.4, 1.8}, {"três", 1.8, 2.2}, {"fim", 3, 3.5}};
    const std::vector<Timed> replaced = {{"quatro", 1.0, 1.6}, {"cinco", 1.6, 2.2}, {"fim", 3, 3.5}};
    struct Case {
        const char* what;
        std::pair<int, int> range;
        const char* text;
        std::vector<Timed> expected;
    } cases[] = {
        {"two words over three", {0, 3}, "quatro cinco", replaced},
        {"any white space splits", {0, 3}, " quatro\u00A0 cinco\n", replaced},
        {"an empty text deletes", {0, 3}, " \t", {{"fim", 3, 3.5}}},
        {"an empty range does nothing", {1, 1}, "x", unchanged},
        {"a range past the end does nothing", {2, 5}, "x", unchanged},
        {"a negative start does nothing", {-1, 1}, "x", unchanged},
        {"a reversed range does nothing", {2, 1}, "x", unchanged},
    };
    for (const Case& c : cases) {
        Project p = talk(threeWords());
        p.replaceWords(c.range, c.text);
        expectWords(p, c.expected, c.what);
    }
    Project p = talk(threeWords());
    p.replaceWords({0, 3}, "quatro cinco");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(p.words[i].file, kOther);  // the first word's file
        EXPECT_FALSE(p.words[i].confidence || p.words[i].emphasis || p.words[i].emoji || p.words[i].look);
    }
}

TEST(ReplaceWords, wordsStoredOutOfOrderGiveNoBackwardsWords) {
    Project p = talk({{"um", 2, 2.4}, {"dois", 1, 1.4}});
    // The range runs from the first word's start, 2, to the last word's end, 1.4; the end is
    // raised to 2, so both words have no length.
    p.replaceWords({0, 2}, "a b");
    expectWords(p, {{"a", 2, 2}, {"b", 2, 2}}, "out of order");
}

// With as many pieces as words, the texts change and times and marks stay. Two pieces for one word
// share its 1.4 to 1.8 s as new words without marks, and no pieces delete it.
TEST(Retext, correctsTextsInPlaceOrRetimesOnAnotherCount) {
    Project same = talk(threeWords());
    same.retext({1, 2}, "Dois,");
    EXPECT_EQ(same.words[1].text, "Dois,");
    EXPECT_EQ(same.words[1].emoji, "🔥");
    EXPECT_EQ(same.words[1].look, CaptionLook{});
    EXPECT_EQ(same.words[1].start, 1.4);

    Project more = talk(threeWords());
    more.retext({1, 2}, "do is");
    expectWords(more, {{"um", 1.0, 1.4}, {"do", 1.4, 1.6}, {"is", 1.6, 1.8}, {"três", 1.8, 2.2}, {"fim", 3, 3.5}},
                "two pieces");
    EXPECT_FALSE(more.words[1].emoji || more.words[1].look);

    Project none = talk(threeWords());
    none.retext({1, 2}, "  ");
    expectWords(none, {{"um", 1.0, 1.4}, {"três", 1.8, 2.2}, {"fim", 3, 3.5}}, "no pieces");
}

// A pasted run of letters with no space becomes words a saved file can hold,
// cut between characters, and the project opens again.
TEST(Retext, aRunLongerThanAWordMayBeIsKeptAsSeveralThatStillOpen) {
    std::string run;
    for (int i = 0; i < 301; ++i) run += i % 3 ? "é" : "a";  // 502 bytes, two-byte letters
    Project p = talk(spoken("um dois"));
    p.retext({0, 1}, run);
    ASSERT_EQ(p.words.size(), 4u);
    std::string joined;
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(p.words[size_t(i)].text.size(), kMaxWordBytes);
        // In UTF-8 a byte of the form 10xxxxxx continues a letter, so a piece that begins with one
        // was cut inside it.
        EXPECT_NE(static_cast<unsigned char>(p.words[size_t(i)].text[0]) & 0xC0, 0x80) << "cut inside a letter";
        joined += p.words[size_t(i)].text;
    }
    EXPECT_EQ(joined, run);
    EXPECT_EQ(p.words[3].text, "dois");
    EXPECT_EQ(readProjectFile(projectFileText(p)).words.size(), 4u);
}

TEST(Retext, rangesOutsideTheWordsDoNothing) {
    for (std::pair<int, int> range : {std::pair{4, 5}, std::pair{-1, 0}, std::pair{3, 5}, std::pair{2, 1},
                                      std::pair{2, 2}}) {
        // There are four words, so {4, 5} starts past the end and {3, 5} ends past it. On a valid
        // one-word range the three texts would correct, retime and delete.
        Project p = talk(threeWords());
        p.retext(range, "x");
        p.retext(range, "x y");
        p.retext(range, "");
        EXPECT_EQ(p.words, threeWords()) << range.first << ".." << range.second;
    }
}

}  // namespace
}  // namespace tovik
