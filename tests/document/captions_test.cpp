/*
 * Checks how a project's timed words turn into captions, sentences and SubRip text. Small builders
 * make a project from words in source time and from clips that say which stretches play, in what
 * order and at what speed; the captions come back in the time of the edited video. Tests about
 * where a caption breaks often pass a word limit of 0 and a wide gap, so that just the cause under
 * test can split the text. A randomised test compares the timed pieces with a slow, plain
 * computation kept here, and the last tests cover the written subtitle format.
 */
#include "document/project.h"
#include "document/subrip.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

namespace tovik {
namespace {

const Url kTalk = fixture::media("fala.mov");
const Url kOther = fixture::media("outra.mov");

// Leaves the file unset, which means the project's main video; a test that needs another file sets
// it afterwards.
Clip clip(double start, double end, std::optional<double> speed = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed;
    return c;
}

// Words of `text` of 0.4 s each, 0.1 s apart, from `at`.
std::vector<Word> spoken(const std::string& text, double at = 0) {
    // Word i starts at `at` + 0.5 i, so the times in the tests can be read off the word's
    // position: in "vou falar de", "de" runs from 1.0 to 1.4.
    std::vector<Word> words;
    std::istringstream in(text);
    for (std::string w; in >> w; at += 0.5) words.push_back(Word{w, at, at + 0.4});
    return words;
}

// The main video, played whole by one clip.
Project talk(std::vector<Word> words) {
    // With a single clip from 0 and no speed given, source time and edited time are the same, so
    // expected times equal the words' own until a test replaces the clips.
    Project p;
    p.source = kTalk;
    p.words = std::move(words);
    p.clips = {clip(0, 10000)};
    return p;
}

// Drops times and ranges, for tests that care just about where the text is split.
std::vector<std::string> texts(const std::vector<Caption>& captions) {
    std::vector<std::string> out;
    for (const Caption& c : captions) out.push_back(c.text);
    return out;
}

using Texts = std::vector<std::string>;

// No words must give empty results rather than one empty caption or a cue without text.
TEST(Captions, aProjectWithoutWordsHasNoCaptionsSentencesLooksOrSubRip) {
    Project p = talk({});
    EXPECT_TRUE(p.captions(std::nullopt, 0.6).empty());
    EXPECT_TRUE(p.sentences(30, 1).empty());
    EXPECT_EQ(p.captionsWithLook(), 0);
    EXPECT_EQ(p.srt(), "");
}

TEST(Captions, groupByWordCountConnectorsPunctuationAndGaps) {
    struct Case {
        const char* what;
        std::vector<Word> words;
        // Absent takes the count from the style, three by default; zero or less means no limit.
        std::optional<int> maxWords;
        double maxGap;
        Texts expected;
    } cases[] = {
        {"a full caption hands its connector on", spoken("vou falar de marketing"), 3, 0.6,
         {"vou falar", "de marketing"}},
        {"a connector that is only on its own key", spoken("vou falar DE, marketing"), 3, 0.6,
         {"vou falar", "DE, marketing"}},
        {"a question closes a one-word caption", spoken("Oi? tudo bem"), 3, 0.6, {"Oi?", "tudo bem"}},
        {"one word per caption, connectors too", spoken("vou falar de marketing"), 1, 0.6,
         {"vou", "falar", "de", "marketing"}},
        {"no word limit", spoken("um dois três quatro cinco seis"), 0, 0.6, {"um dois três quatro cinco seis"}},
        {"a negative limit is no limit", spoken("um dois três quatro"), -2, 0.6, {"um dois três quatro"}},
        {"a caption closed by a gap keeps its connector", {{"vou", 0, 0.4}, {"de", 0.5, 0.9}, {"carro", 2, 2.4}},
         3, 0.6, {"vou de", "carro"}},
        {"a gap equal to the largest gap does not close", {{"um", 0, 0.5}, {"dois", 1.0, 1.5}, {"três", 2.25, 3}},
         5, 0.5, {"um dois", "três"}},
        {"punctuation closes even a full caption ending in a connector", spoken("isso é de. e depois"), 3, 0.6,
         {"isso é de.", "e depois"}},
        {"the style's word count when none is given", spoken("a b c d e"), std::nullopt, 0.6, {"a b c", "d e"}},
    };
    for (const Case& c : cases) {
        Project p = talk(c.words);
        // The case's description is printed on failure, since the loop gives no other hint of
        // which row broke.
        EXPECT_EQ(texts(p.captions(c.maxWords, c.maxGap)), c.expected) << c.what;
    }
}

TEST(Captions, withoutAGivenCountTheProjectStylesCountRules) {
    Project p = talk(spoken("um dois três quatro cinco"));
    p.captionStyle = CaptionStyle();
    // Two differs from the default of three, so the result 2, 2, 1 can come only from the
    // project's own style.
    p.captionStyle->words = 2;
    EXPECT_EQ(texts(p.captions(std::nullopt, 0.6)), (Texts{"um dois", "três quatro", "cinco"}));
}

// The caption holds one part per word here, and both carry edited times and a half-open range of
// word indices. Emphasis stays on the part: "quente" has it while the caption as a whole does not.
TEST(Captions, partsCarryTimesWordRangeEmojiAndEmphasis) {
    std::vector<Word> words = spoken("fogo quente agora");
    words[0].emoji = "🔥";
    words[1].emphasis = true;
    Project p = talk(words);
    // Double speed halves the times: "quente" runs from 0.5 to 0.9 in the source and from 0.25 to
    // 0.45 in the edit.
    p.clips = {clip(0, 1000, 2)};
    std::vector<Caption> captions = p.captions(3, 0.6);
    ASSERT_EQ(captions.size(), 1u);
    const Caption& c = captions[0];
    EXPECT_EQ(c.text, "fogo 🔥 quente agora");
    EXPECT_EQ(c.start, 0);
    EXPECT_DOUBLE_EQ(c.end, 0.7);  // 1.4 s of source at twice the speed
    EXPECT_EQ(c.words, std::make_pair(0, 3));
    EXPECT_FALSE(c.emphasis);
    ASSERT_EQ(c.parts.size(), 3u);
    struct Expected {
        const char* text;
        double start, end;
        bool emphasis;
    } parts[] = {{"fogo 🔥", 0, 0.2, false}, {"quente", 0.25, 0.45, true}, {"agora", 0.5, 0.7, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.parts[i].text, parts[i].text);
        EXPECT_DOUBLE_EQ(c.parts[i].start, parts[i].start);
        EXPECT_DOUBLE_EQ(c.parts[i].end, parts[i].end);
        EXPECT_EQ(c.parts[i].words, std::make_pair(i, i + 1));
        // Parts are captions too, but nest one level deep.
        EXPECT_TRUE(c.parts[i].parts.empty());
        EXPECT_EQ(c.parts[i].emphasis, parts[i].emphasis);
    }
}

// With no word limit and pauses of 0.1 s, just the punctuation can split this text. Testing the
// joined text instead of the word would break after "isso ?" and miss the end at "mesmo. 🔥".
TEST(Captions, sentencePunctuationIsReadOnTheWordNotItsEmoji) {
    std::vector<Word> words = spoken("isso mesmo e mais");
    words[0].emoji = "?";  // the part reads "isso ?" but the word does not end a sentence
    words[1].text = "mesmo.";
    words[1].emoji = "🔥";  // the part reads "mesmo. 🔥" and the word does end one
    Project p = talk(words);
    EXPECT_EQ(texts(p.captions(0, 0.6)), (Texts{"isso ? mesmo. 🔥", "e mais"}));
}

TEST(Captions, aWordCutInTheMiddleIsOnePartWhenItsHalvesMeet) {
    Project p = talk({{"palavra", 1.0, 2.0}});
    // The first clip plays 1.0 to 1.25 of the word. The second starts at 1.25 in the edit and
    // plays 1.75 to 2.0 there, up to 1.5, so the halves touch and merge.
    p.clips = {clip(0, 1.25), clip(1.75, 3)};
    std::vector<Caption> joined = p.captions(3, 0.6);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].parts.size(), 1u);
    EXPECT_EQ(joined[0].start, 1.0);
    EXPECT_EQ(joined[0].end, 1.5);

    // A clip of another file between the halves: two captions of the same word.
    Clip between = clip(0, 1);
    between.file = kOther;
    // The inserted second moves the later half from 1.25 to 2.25, so the halves no longer meet,
    // though both still point at word 0.
    p.clips = {clip(0, 1.25), between, clip(1.75, 3)};
    std::vector<Caption> apart = p.captions(3, 0.6);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(apart[0].words, apart[1].words);
    EXPECT_EQ(apart[1].start, 2.25);
    EXPECT_EQ(apart[1].end, 2.5);
}

TEST(Captions, aWordTwoClipsPlayShowsTwice) {
    Project p = talk({{"gancho", 6, 6.5}});
    // The first clip lasts 1 s and shows the word at 0. The second starts at 1 and reaches source
    // second 6 at 1 + 6 = 7.
    p.clips = {clip(6, 7), clip(0, 10)};
    std::vector<Caption> captions = p.captions(3, 0.6);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].start, 0);
    EXPECT_EQ(captions[1].start, 7);
}

// The card spans source 2 to 3, where "dois" is spoken, yet the word stays hidden. The card still
// takes its second: the last clip starts at 3, so "três" at source 4.5 shows at 3 + 0.5.
TEST(Captions, anEndCardShowsNoWordsButShiftsTheCaptionsAfterIt) {
    Project p = talk({{"um", 0.5, 1.0}, {"dois", 2.2, 2.6}, {"três", 4.5, 5.0}});
    Clip card = clip(2, 3);
    card.card = true;
    p.clips = {clip(0, 2), card, clip(4, 6)};
    std::vector<Caption> captions = p.captions(3, 0.6);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].text, "um");
    EXPECT_EQ(captions[1].text, "três");
    EXPECT_EQ(captions[1].start, 3.5);
}

// "principal" and "outro" have the same times, so the file alone tells them apart. An unset file
// and the main video's own address count as the same file.
TEST(Captions, wordsShowOnlyInClipsOfTheirOwnFile) {
    std::vector<Word> words = {{"principal", 0, 0.5}, {"explícito", 1, 1.5}, {"outro", 0, 0.5}};
    words[1].file = kTalk;  // the main video named outright
    words[2].file = kOther;
    Project p = talk(words);
    Clip other = clip(0, 1);
    other.file = kOther;
    p.clips = {clip(0, 2), other};
    // The pause between "explícito" and "outro" is 0.5 s, far below the gap of 5, so the split
    // comes from the change of file.
    EXPECT_EQ(texts(p.captions(0, 5)), (Texts{"principal explícito", "outro"}));  // another file parts them
    p.clips = {other};
    EXPECT_EQ(texts(p.captions(0, 5)), (Texts{"outro"}));
}

// Skipping source is a jump only when the skipped words play later: a, b, d drops c for good and
// reads on as one caption, while a, b, d, c breaks before d and again where c goes back. Repeating
// a clip goes back as well.
TEST(Captions, aCaptionNeverSpansAPlaceWhereTheSourceJumps) {
    // Four stretches of talk, 2, 2, 1.5 and 1.5 s long.
    const Project talked = talk(spoken("first chop the onion and add some salt then stir it so everyone eats"));
    // The cuts fall on word starts, so no word is shared between two stretches.
    const Clip a = clip(0, 2), b = clip(2, 4), c = clip(4, 5.5), d = clip(5.5, 7);
    struct Case {
        const char* what;
        std::vector<Clip> clips;
        Texts expected;
    } cases[] = {
        {"in order, cut between stretches", {a, b, c, d}, {"first chop the onion and add some salt then stir it so everyone eats"}},
        {"a stretch cut away is no jump", {a, b, d}, {"first chop the onion and add some salt so everyone eats"}},
        {"moved forward: skips words played later", {a, b, d, c}, {"first chop the onion and add some salt", "so everyone eats", "then stir it"}},
        {"moved to the front: goes back", {d, a, b}, {"so everyone eats", "first chop the onion and add some salt"}},
        {"played twice", {b, b}, {"and add some salt", "and add some salt"}},
    };
    for (const Case& k : cases) {
        Project p = talked;
        p.clips = k.clips;
        EXPECT_EQ(texts(p.captions(0, 5)), k.expected) << k.what;
    }
    // A full caption does not hand its connector across a jump.
    Project p = talk(spoken("vamos de carro amanhã cedo"));
    // Plays "vamos de", then "amanhã cedo", then "carro". Handing "de" on would put it before
    // "amanhã", a word it was not spoken with.
    p.clips = {clip(0, 1), clip(1.5, 2.5), clip(1, 1.5)};
    EXPECT_EQ(texts(p.captions(2, 5)), (Texts{"vamos de", "amanhã cedo", "carro"}));
}

// Covers an end before its start, a NaN start and an empty text. The test fixes no rule on which
// of these words show, just that the times which do come out are ordered and are numbers.
TEST(Captions, brokenWordTimesNeverGiveBackwardsOrNaNCaptions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Project p = talk({{"um", 1, 2}, {"torto", 3, 2.5}, {"nan", nan, 4}, {"dois", 4, 4.4}, {"", 5, 5.4}});
    for (const Caption& c : p.captions(0, 10)) {
        EXPECT_LE(c.start, c.end);
        for (const Caption& part : c.parts) {
            EXPECT_LE(part.start, part.end) << part.text;
            EXPECT_FALSE(std::isnan(part.start) || std::isnan(part.end)) << part.text;
        }
    }
}

// The pieces by the plain rule: every clip tested against every word.
std::vector<Caption> referenceParts(const Project& p) {
    // The texts stay empty, because the comparison reads word ranges and times only.
    std::vector<Caption> parts;
    // Edited time at which the current clip starts.
    double offset = 0;
    for (const Clip& c : p.clips) {
        if (!c.card.value_or(false))
            for (int i = 0; i < static_cast<int>(p.words.size()); ++i) {
                const Word& w = p.words[i];
                // Strict comparisons: a word that merely touches the clip's edge is not in it. A
                // NaN time fails them too, so such a word is left out.
                if (!p.same(w.file, c.file) || !(w.start < c.end && w.end > c.start)) continue;
                // The word is first trimmed to the clip in source time and then mapped through the
                // clip's speed or curve; trimming afterwards would need the limits in edited time.
                double a = offset + c.offset(std::max(w.start, c.start));
                // A word whose end precedes its start would run backwards; it collapses to zero
                // length at `a` instead.
                double b = std::max(a, offset + c.offset(std::min(w.end, c.end)));
                // The same word carrying on within a millisecond of the previous piece is one word
                // cut in the middle, so that piece is stretched. The tolerance absorbs rounding in
                // the summed offsets.
                if (!parts.empty() && parts.back().words.first == i && std::abs(parts.back().end - a) <= 0.001)
                    parts.back().end = b;
                else
                    parts.push_back(Caption{"", a, b, {i, i + 1}, {}, false});
            }
        // Outside the card test on purpose: a card shows no words but still delays what follows.
        offset += c.duration();
    }
    return parts;
}

TEST(Captions, piecesMatchThePlainRuleForShuffledWordsCurvesAndCards) {
    // The fixed seed repeats the same cases on each run with the same standard library; the
    // distributions and the shuffle may give other values on another one.
    std::mt19937 random(7);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    // Odd rounds hold words with swapped times and each third round shuffles the words, so some
    // rounds have both and others neither. This tests any shortcut that relies on sorted words.
    for (int round = 0; round < 40; ++round) {
        Project p;
        p.source = kTalk;
        double t = 0;
        for (int i = 0; i < 60; ++i) {
            Word w{"w" + std::to_string(i), t, t + uniform(0.1, 0.6)};
            if (i % 7 == 3) w.file = kOther;
            if (round % 2 == 1 && i % 13 == 5) std::swap(w.start, w.end);  // out of order words
            p.words.push_back(w);
            // The step can be shorter than the word, so neighbouring words may overlap.
            t += uniform(0.05, 0.8);
        }
        if (round % 3 == 2) std::shuffle(p.words.begin(), p.words.end(), random);
        // Clips start anywhere in the talk, so they overlap, go back and replay words. Clip 9 is
        // both a card and of the other file, and clips 2 and 7 follow a curve.
        for (int i = 0; i < 12; ++i) {
            double a = uniform(0, t);
            Clip c = clip(a, a + uniform(0.2, 6), uniform(0.5, 2));
            if (i % 4 == 1) c.file = kOther;
            if (i % 5 == 2) c.curve = SpeedCurve::montage;
            if (i == 9) c.card = true;
            p.clips.push_back(c);
        }
        std::vector<Caption> parts;
        // Flattening the parts makes the grouping irrelevant; just the pieces and their order are
        // compared.
        for (const Caption& c : p.captions(3, 0.6)) parts.insert(parts.end(), c.parts.begin(), c.parts.end());
        std::vector<Caption> expected = referenceParts(p);
        ASSERT_EQ(parts.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].words, expected[i].words) << "round " << round << " part " << i;
            // Exact equality on purpose: the project's code must reach the very same doubles, so
            // reordering its sums can fail here by a last digit.
            EXPECT_EQ(parts[i].start, expected[i].start) << "round " << round << " part " << i;
            EXPECT_EQ(parts[i].end, expected[i].end) << "round " << round << " part " << i;
        }
    }
}

// The preset differs from an unset style in being stored on the project; the test needs at least
// six presets.
TEST(Captions, styleIsTheProjectsOrTheDefault) {
    Project p;
    EXPECT_EQ(p.style(), CaptionStyle());
    p.captionStyle = CaptionStyle::presets()[5].style;
    EXPECT_EQ(p.style(), CaptionStyle::presets()[5].style);
}

// A look is taken whole from the caption's first word. Style and font are not mixed: the word's
// look has no font, and "Montserrat" is not filled in for it.
TEST(Captions, lookIsTheFirstWordsOwnElseTheProjects) {
    Project p = talk(spoken("um dois"));
    p.captionStyle = CaptionStyle::presets()[3].style;
    p.font = "Montserrat";
    p.words[0].look = CaptionLook{CaptionStyle::presets()[7].style, std::nullopt};
    struct Case {
        std::pair<int, int> words;
        CaptionLook expected;
    } cases[] = {
        {{0, 2}, {CaptionStyle::presets()[7].style, std::nullopt}},  // the look's absent font stays absent
        {{1, 2}, {CaptionStyle::presets()[3].style, "Montserrat"}},
        {{2, 3}, {CaptionStyle::presets()[3].style, "Montserrat"}},  // beyond the words
        {{-1, 0}, {CaptionStyle::presets()[3].style, "Montserrat"}},
    };
    for (const Case& c : cases) {
        // Built by hand so that the range can point outside the two words, as 2 and -1 do; those
        // fall back to the project's look.
        Caption caption;
        caption.words = c.words;
        EXPECT_EQ(p.look(caption), c.expected) << c.words.first;
    }
}

// The captions start at words 0, 3 and 6. Of the looks on words 0, 1 and 3, two sit on a first
// word, and even an empty look counts.
TEST(Captions, captionsWithLookCountsCaptionsWhoseFirstWordHasOne) {
    Project p = talk(spoken("um dois três quatro cinco seis sete"));
    p.words[0].look = CaptionLook{};
    p.words[1].look = CaptionLook{};  // inside a caption: neither counted nor splitting
    p.words[3].look = CaptionLook{};
    EXPECT_EQ(texts(p.captions(std::nullopt, 0.6)), (Texts{"um dois três", "quatro cinco seis", "sete"}));
    EXPECT_EQ(p.captionsWithLook(), 2);
}

// Ranges are half-open word indices. Unlike captions, a sentence cut by the count keeps its
// connector: "vou falar de" is 1 to 4.
TEST(Sentences, endAtPunctuationCountFileChangeAndPause) {
    std::vector<Word> words = spoken("Oi. vou falar de um assunto de novo");
    words[6].file = kOther;  // a file change with a short pause
    words[7].file = kOther;
    Project p = talk(words);
    // Same file as the word before it, which ends at 3.9, so the pause of 6.1 s alone starts this
    // last sentence.
    p.words.push_back(Word{"fim", 10, 10.5, kOther});
    EXPECT_EQ(p.sentences(3, 1), (std::vector<std::pair<int, int>>{{0, 1}, {1, 4}, {4, 6}, {6, 8}, {8, 9}}));
    EXPECT_EQ(p.sentences(0, 1), (std::vector<std::pair<int, int>>{{0, 1}, {1, 6}, {6, 8}, {8, 9}}));
}

// Rounding comes before the split into fields: 59.9996 s is 60000 ms and must carry into the
// minutes, not print 60 seconds. Hours may pass two digits, and negative or NaN times become zero.
TEST(SubRip, stampsRoundToTheNearestMillisecondAndCarry) {
    struct Case {
        double seconds;
        const char* stamp;
    } cases[] = {
        {0, "00:00:00,000"},          {3723.5, "01:02:03,500"},       {0.0005, "00:00:00,001"},
        {0.0004, "00:00:00,000"},     {59.9996, "00:01:00,000"},      {3599.9996, "01:00:00,000"},
        {61.25, "00:01:01,250"},      {360000, "100:00:00,000"},      {-2, "00:00:00,000"},
        {std::nan(""), "00:00:00,000"},
    };
    for (const Case& c : cases) EXPECT_EQ(subRipStamp(c.seconds), c.stamp) << c.seconds;
}

// Cues are numbered from 1. An empty line stands between cues, and the last one ends with a single
// line break.
TEST(SubRip, numbersBlocksSeparatedByOneEmptyLine) {
    Project p = talk({{"Olá", 1, 1.5}, {"mundo.", 1.5, 2}, {"Tchau", 3723.5, 3724}});
    EXPECT_EQ(p.srt(),
              "1\n00:00:01,000 --> 00:00:02,000\nOlá mundo.\n"
              "\n"
              "2\n01:02:03,500 --> 01:02:04,000\nTchau\n");
}

// An empty line ends a cue and an arrow marks its timing line, so typed text holding either would
// read as a further cue.
TEST(SubRip, aTypedWordNeverForgesACue) {
    const std::string forged = "00:00:09,000 --> 00:00:59,000";
    Project p = talk({{"Olá", 1, 1.5}, {"mundo.", 1.5, 2}, {"Tchau", 5, 6}});
    p.words[1].text = "mundo\n\n2\n" + forged + "\nFALSO";
    p.words[2].text = "\r\n \r\nTchau -->";
    std::string text = p.srt();
    // Every block is one cue: blank lines only between cues, and exactly
    // one timing line per block.
    std::size_t blocks = 1, timings = 0, at = 0;
    // Relies on the text ending in a line break; a last line without one would not be counted.
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (line.empty()) ++blocks;
        if (line.find("-->") != std::string::npos) ++timings;
    }
    EXPECT_EQ(blocks, 2u) << text;
    EXPECT_EQ(timings, 2u) << text;
    // A zero-width space splits the typed arrow, so it looks the same but is no timing mark.
    // Single line breaks inside the word survive, as "FALSO" on its own line shows.
    EXPECT_NE(text.find("00:00:09,000 --\u200B> 00:00:59,000\nFALSO"), std::string::npos) << text;
}

}  // namespace
}  // namespace tovik
