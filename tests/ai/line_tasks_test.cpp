/*
 * Checks how lines are cut into blocks, numbered for a prompt and sent to a model one block at a
 * time. Each line carries its zero-based position in the whole input, the prompt shows that
 * position plus one, and an answer's number is turned back the same way. The first tests need no
 * provider. The later ones run a small task through Claude and the local model, which differ in
 * block limit, schema and system text.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

// Reduces blocks to their line counts, which is enough to see where the cuts fall.
std::vector<size_t> sizes(const std::vector<AI::Block>& blocks) {
    std::vector<size_t> out;
    for (const auto& b : blocks) out.push_back(b.size());
    return out;
}

}  // namespace

// A line joins the block if the cost so far plus its bare length stays within the limit. Its own
// eight are added afterwards, so a full block may cost more than the limit: here the first one
// reaches 28 against 20.
TEST(LineBlocks, ALineCostsItsLengthPlusEightAndOnlyItsOwnLengthIsTested) {
    // 10 + 8 = 18; 18 + 2 = 20 is not over 20; 28 + 5 is.
    auto blocks = AI::blocks({std::string(10, 'a'), "bb", "ccccc"}, 20);
    EXPECT_EQ(sizes(blocks), (std::vector<size_t>{2, 1}));
    // The 2 is the position in the whole input; within its block this line would be 0.
    EXPECT_EQ(blocks[1][0], (AI::Line{2, "ccccc"}));
    EXPECT_TRUE(AI::blocks({}, 20).empty());
}

TEST(LineBlocks, AnOverlongLineStandsAloneUncut) {
    std::string longLine(50000, 'x');
    // 5 + 8 + 50,000 is over the limit, so the long line opens a block of its own. That block is
    // already over when "depois" comes, which starts a third.
    auto blocks = AI::blocks({"antes", longLine, "depois"}, 40000);
    EXPECT_EQ(sizes(blocks), (std::vector<size_t>{1, 1, 1}));
    EXPECT_EQ(blocks[1][0].text.size(), 50000u);
}

TEST(LineBlocks, LengthsCountUserPerceivedCharacters) {
    // "ação" is 4 characters (6 bytes); a family emoji is 1 (25 bytes).
    EXPECT_EQ(sizes(AI::blocks({"ação", "ação"}, 16)), (std::vector<size_t>{2}));
    // 4 + 8 + 4 = 16 fits a limit of 16 and is cut at 15. Counted in bytes, the pair would cost 6
    // + 8 + 6 = 20 and be cut at both.
    EXPECT_EQ(sizes(AI::blocks({"ação", "ação"}, 15)), (std::vector<size_t>{1, 1}));
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    // 1 + 8 + 1 = 10 just fits, although each family is seven code points.
    EXPECT_EQ(sizes(AI::blocks({family, family}, 10)), (std::vector<size_t>{2}));
    std::string decomposed = "a\u0303o";  // ã written as a + combining tilde
    // The decomposed "ão" counts as 2, so 2 + 8 + 1 = 11 fits. Counted by code points it would be
    // 12 and split.
    EXPECT_EQ(sizes(AI::blocks({decomposed, "x"}, 11)), (std::vector<size_t>{2}));
}

TEST(LinePrompt, NumbersRunOnAcrossBlocks) {
    auto blocks = AI::blocks({"um", "dois", "três"}, 3);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(AI::prompt(AI::Block{{0, "um"}, {1, "dois"}, {2, "três"}}), "[1] um\n[2] dois\n[3] três");
    EXPECT_EQ(AI::prompt(blocks[1]), "[2] dois");
    AI::Block later{{40, "a"}, {41, "b"}};
    EXPECT_EQ(AI::prompt(later), "[41] a\n[42] b");
    // Undoes the numbering: 41 gives position 40. A number is accepted only if its line is in this
    // block, so 40 and 43, just outside it, give nothing.
    EXPECT_EQ(AI::shownLine(later, 41), 40);
    EXPECT_EQ(AI::shownLine(later, 42), 41);
    for (int bad : {0, 40, 43, -1}) EXPECT_FALSE(AI::shownLine(later, bad)) << bad;
}

using PerLine = AiTest;

namespace {

// The second text is put into the sentence that describes the answer to Claude, and 12 is the
// block limit on the device. The callback turns one prompt into answers and copies the numbers
// unchecked.
AI::PerLineTask echoTask() {
    return {"Instruções.", "o texto", 12, [](const std::string& prompt, const AI::Session& session) {
                json answer = session.generate(prompt, "Lines", {{"type", "object"}});
                std::vector<AI::Answer> out;
                for (const auto& l : answer["lines"]) out.push_back({l["n"].get<int>(), l["text"].get<std::string>()});
                return out;
            }};
}

}  // namespace

TEST_F(PerLine, ClaudeGetsTheSystemSentenceAndOneRequestPerBlock) {
    useClaude();
    claudeAnswers({{"lines", json::array({{{"n", 1}, {"text", "A"}}, {{"n", 9}, {"text", "fora"}}})}});
    auto results = AI::perLine({"um", "dois"}, echoTask(), providers());
    ASSERT_EQ(results.size(), 1u);  // 40,000 on Claude: both lines fit
    EXPECT_EQ(results[0].answers, (std::vector<AI::Answer>{{1, "A"}, {9, "fora"}}));
    json body = claudeBodies().at(0);
    EXPECT_EQ(body["system"], "Instruções.\nEm `lines`: o número da linha (n) e o texto (text).");
    EXPECT_EQ(body["messages"][0]["content"], "[1] um\n[2] dois");
    // The task passes a bare object schema, yet Claude's request carries this full one, so a
    // task's own schema does not shape the request to Claude.
    EXPECT_EQ(body["output_config"]["format"]["schema"],
              json({{"type", "object"},
                    {"properties",
                     {{"lines",
                       {{"type", "array"},
                        {"items",
                         {{"type", "object"},
                          {"properties", {{"n", {{"type", "integer"}}}, {"text", {{"type", "string"}}}}},
                          {"required", {"n", "text"}},
                          {"additionalProperties", false}}}}}}},
                    {"required", {"lines"}},
                    {"additionalProperties", false}}));
    EXPECT_EQ(body["output_config"]["effort"], "medium");
    EXPECT_EQ(body["max_tokens"], 16000);
}

TEST_F(PerLine, OnDeviceTheTaskLimitCutsBlocksAndEachGetsItsOwnSession) {
    useLocal();
    localAnswers({{"lines", json::array({{{"n", 1}, {"text", "x"}}})}});
    localAnswers({{"lines", json::array({{{"n", 2}, {"text", "y"}}})}});
    auto results = AI::perLine({"primeira", "segunda"}, echoTask(), providers());  // 8 + 8 + 7 > 12
    ASSERT_EQ(results.size(), 2u);
    // The second block keeps position 1 from the whole input, and its answer is numbered 2 to
    // match the prompt.
    EXPECT_EQ(results[1].block, (AI::Block{{1, "segunda"}}));
    EXPECT_EQ(results[1].answers, (std::vector<AI::Answer>{{2, "y"}}));
    auto bodies = localBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["messages"][0]["content"], "Instruções.");  // no Claude sentence on device
    EXPECT_EQ(bodies[1]["messages"][1]["content"].get<std::string>().rfind("[2] segunda", 0), 0u);
}

TEST_F(PerLine, AFailingBlockEndsTheCallWithNoResult) {
    useLocal();
    // With a limit of 12 each of the three lines is a block. The first gets a valid empty list and
    // the second a 500, so the error comes after one block has succeeded, and that block's result
    // is given up too.
    localAnswers({{"lines", json::array()}});
    local.reply("/v1/chat/completions", {500, R"({"error":{"message":"caiu"}})"});
    try {
        AI::perLine({"primeira", "segunda", "terceira"}, echoTask(), providers());
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string(e.what()), "O modelo local respondeu 500: caiu");
    }
    EXPECT_EQ(localBodies().size(), 2u);  // the third block is never sent
}

TEST_F(PerLine, NoLinesSendNothing) {
    useClaude();
    EXPECT_TRUE(AI::perLine({}, echoTask(), providers()).empty());
    EXPECT_EQ(requestsSent(), 0u);
}
