/*
 * Checks how answers of the form line number plus text end up as emphasis and emojis on single
 * words. Scripted replies mix good answers with ones that must be ignored, and each test looks at
 * both the returned count and the words of the returned project. Words are indexed across the
 * whole project while answers are numbered by line, so the expected indices depend on how many
 * words the earlier lines have.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

// Wraps the pairs in the reply shape {"lines": [{"n", "text"}]}, in the order given; the emoji
// limit depends on that order.
json lines(std::vector<std::pair<int, std::string>> items) {
    json out = json::array();
    for (auto& [n, text] : items) out.push_back({{"n", n}, {"text", text}});
    return {{"lines", out}};
}

// An unset emphasis counts as unmarked, so words never touched and words set to false look alike
// here.
std::vector<int> emphasised(const Project& p) {
    std::vector<int> out;
    for (size_t i = 0; i < p.words.size(); ++i)
        if (p.words[i].emphasis.value_or(false)) out.push_back(int(i));
    return out;
}

}  // namespace

using Keywords = AiTest;

TEST_F(Keywords, MarksTheFirstMatchingWordOfTheLine) {
    useClaude();
    Project p = transcript({"O preço caiu ontem, preço!", "Eu ganhei cinco mil reais.", "Agora é sua vez."});
    p.words[9].emphasis = true;  // "reais." already marked
    claudeAnswers(lines({{1, "PREÇO"},         // case and punctuation differ: marks "preço" (index 1)
                         {1, "caiu ontem"},    // both words
                         {2, "reais"},         // already emphasised: not counted
                         {2, "cinco x"},       // one-letter piece marks nothing
                         {3, "vóz"},           // an accent differs: no match
                         {3, "agora"},         // in line 3
                         {5, "fora"}}));
    auto marked = AI::keywords(p, providers());
    // Newly marked are 1, then 2 and 3, then 7 and 10, which makes five. Word 9 was marked
    // beforehand, so it is in the list below but not in the count.
    EXPECT_EQ(marked.count, 5);
    EXPECT_EQ(emphasised(marked.project), (std::vector<int>{1, 2, 3, 7, 9, 10}));
    // The project passed in keeps its single mark: the changes are made on a copy.
    EXPECT_TRUE(emphasised(p) == std::vector<int>{9});
    EXPECT_EQ(claudeBodies().at(0)["system"].get<std::string>().substr(
                  claudeBodies().at(0)["system"].get<std::string>().find("\nEm")),
              "\nEm `lines`: o número da linha (n) e a palavra, copiada como está na linha (text).");
}

// The local model's schema asks for "word" where Claude's answers use "text", so a reply to the
// device must use that name to be read.
TEST_F(Keywords, OnDeviceAnswersNameTheWordField) {
    useLocal();
    Project p = transcript({"Isso muda tudo."});
    localAnswers({{"lines", json::array({{{"n", 1}, {"word", "muda"}}})}});
    EXPECT_EQ(AI::keywords(p, providers()).count, 1);
    json schema = localBodies().at(0)["response_format"]["json_schema"]["schema"];
    EXPECT_EQ(schema["properties"]["lines"]["items"]["required"], json({"n", "word"}));
}

using Emojis = AiTest;

TEST_F(Emojis, OnlyTheFirstThirdOfABlocksAnswersCount) {
    useClaude();
    Project p = transcript({"Um dia.", "Dois dias.", "Três dias.", "Quatro dias."});
    // A third of four is 1.33 and two answers are kept, the first two in reply order. Each line
    // has two words, so the last words are 1, 3, 5 and 7.
    claudeAnswers(lines({{1, " 🔥 "}, {2, "😂"}, {3, "👍"}, {4, "💡"}}));
    auto added = AI::emojis(p, providers());
    EXPECT_EQ(added.count, 2);
    EXPECT_EQ(added.project.words[1].emoji.value_or(""), "🔥");
    EXPECT_EQ(added.project.words[3].emoji.value_or(""), "😂");
    EXPECT_FALSE(added.project.words[5].emoji);
    EXPECT_FALSE(added.project.words[0].emoji);
}

TEST_F(Emojis, OnlyOneEmojiWithPresentationIsPlacedOnTheLastWord) {
    useClaude();
    struct Case {
        std::string answer;
        std::string placed;  // empty: refused
    } cases[] = {
        {"\t🔥\u00A0", "🔥"},
        {"👍🏽", "👍🏽"},          // skin tone: one character
        {"🇧🇷", "🇧🇷"},          // flag
        {"🔥🔥", ""},
        {"fogo", ""},
        {"🔥\n", ""},             // a line break is not trimmed
        {"\u2764\uFE0F", ""},     // heavy heart + selector: no emoji presentation
        {"", ""},
    };
    for (const auto& c : cases) {
        Project p = transcript({"Olha isso aqui."});
        // The last word starts with an emoji so that both outcomes show: a refused answer leaves
        // it in place, an accepted one replaces it. The one on the first word must survive either
        // way.
        p.words[2].emoji = "😀";
        p.words[0].emoji = "⭐";
        claudeAnswers(lines({{1, c.answer}}));
        auto added = AI::emojis(p, providers());
        EXPECT_EQ(added.count, c.placed.empty() ? 0 : 1) << c.answer;
        EXPECT_EQ(added.project.words[2].emoji.value_or(""), c.placed.empty() ? "😀" : c.placed) << c.answer;
        EXPECT_EQ(added.project.words[0].emoji.value_or(""), "⭐");
    }
}

// One scalar with emoji presentation anywhere in the text is enough, hence "a🔥" passes. The limit
// to a single character is therefore not enforced here. "#" and U+2764 are shown as text by
// default, and the selector after the heart does not change that.
TEST(EmojiTest, NeedsAnEmojiPresentationScalar) {
    EXPECT_TRUE(AI::isEmoji("🔥"));
    EXPECT_TRUE(AI::isEmoji("a🔥"));
    EXPECT_FALSE(AI::isEmoji("\u2764\uFE0F"));
    EXPECT_FALSE(AI::isEmoji("#"));
    EXPECT_FALSE(AI::isEmoji("texto"));
}
