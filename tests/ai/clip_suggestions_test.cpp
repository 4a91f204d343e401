/*
 * Checks how a model's suggested moments become cuts of a video. Each case builds a transcript
 * with known line times, queues an answer that names first and last line numbers, and calls
 * AI::moments, which turns those numbers into seconds and drops what is too short, out of range or
 * overlapping. Claude's answers carry scores and come back sorted by them, while the on-device
 * model's come back in time order after AI::span has adjusted their length. The expected times all
 * come from the same line arithmetic as the transcript, so the spacing constants have to change
 * together.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

// Lines of 5 s every 5.2 s: line k (from 1) spans [(k-1)·5.2, (k-1)·5.2 + 5).
Project talk(int lines, const std::string& word = "assunto") {
    std::vector<std::string> sentences;
    // Counts from 1 so that the sentence number equals the line number shown in the prompt and
    // used in the answers.
    for (int i = 1; i <= lines; ++i) sentences.push_back("Frase " + std::to_string(i) + " sobre " + word + ".");
    return transcript(sentences, 5.0);
}

double lineStart(int k) { return (k - 1) * 5.2; }
double lineEnd(int k) { return (k - 1) * 5.2 + 5.0 - 0.02; }

json clip(int first, int last, int score, const std::string& title = "Título",
          std::vector<std::string> tags = {"a"}) {
    return {{"first_line", first}, {"last_line", last}, {"score", score}, {"title", title},
            {"hook", "Gancho"},     {"summary", "Resumo"}, {"reason", "Porque"}, {"tags", tags}};
}

}  // namespace

using ClipSuggestions = AiTest;

TEST_F(ClipSuggestions, ClaudeClipsAreCheckedScoredAndSorted) {
    useClaude();
    Project p = talk(40);
    std::vector<AI::Cut> existing = {{"antigo", lineStart(30), lineEnd(35), 50, {}, {}, {}, {}}};
    claudeAnswers({{"clips", json::array({
                                 clip(1, 3, 80, std::string(75, 'x'), {"1", "2", "3", "4", "5", "6", "7", "8"}),
                                 clip(5, 7, 80),    // after the first, same score
                                 clip(10, 12, 140),
                                 clip(14, 16, -5),
                                 clip(2, 4, 99),    // overlaps the first accepted by 2/3: dropped
                                 clip(20, 21, 70),  // 10.2 s: dropped
                                 clip(0, 3, 90),
                                 clip(8, 7, 90),
                                 clip(39, 41, 90),
                                 clip(33, 38, 90),  // overlaps the existing clip by more than 30 %
                             })}});
    auto cuts = AI::moments(p, existing, std::nullopt, providers());
    // What is left is 10–12, 1–3, 5–7 and 14–16. Clip 2–4 has a higher score than 1–3 yet loses to
    // it, so overlaps are settled in the order of the answer and sorting comes later. Line numbers
    // 0 and 41 and the reversed pair 8–7 are refused, not repaired.
    ASSERT_EQ(cuts.size(), 4u);
    // Scores are held to 0–100: 140 becomes 100 here, and -5 becomes 0 in the last cut.
    EXPECT_EQ(cuts[0].score, 100);
    EXPECT_NEAR(cuts[0].start, lineStart(10), 1e-9);
    EXPECT_EQ(cuts[1].score, 80);
    // The 75-character title is cut to 60 and the eight tags to six.
    EXPECT_EQ(cuts[1].title, std::string(60, 'x'));
    EXPECT_EQ(cuts[1].tags.size(), 6u);
    EXPECT_NEAR(cuts[1].start, lineStart(1), 1e-9);
    EXPECT_NEAR(cuts[1].end, lineEnd(3), 1e-9);
    EXPECT_NEAR(cuts[2].start, lineStart(5), 1e-9);
    EXPECT_EQ(cuts[3].score, 0);
    EXPECT_EQ(cuts[3].hook.value_or(""), "Gancho");

    json body = claudeBodies().at(0);
    EXPECT_EQ(body["output_config"]["effort"], "high");
    std::string user = body["messages"][0]["content"];
    EXPECT_EQ(user.rfind("Duração do vídeo: 3:28,8\nLinhas (número, início–fim, texto):\n[1] (0:00,0–0:05,0) Frase 1 "
                         "sobre assunto.\n[2] (0:05,2–0:10,2) Frase 2",
                         0),
              0u);
    EXPECT_NE(user.find("\n\nEstes trechos JÁ VIRARAM CORTE: escolha momentos DIFERENTES. 2:30,8–3:01,8"),
              std::string::npos);
    EXPECT_EQ(user.find("Foco pedido"), std::string::npos);
    std::string system = body["system"];
    EXPECT_EQ(system.substr(system.rfind('\n')), "\nDevolva de 4 a 8 cortes (first_line e last_line são números de linha).");
}

TEST_F(ClipSuggestions, ExactBoundsOfLengthAndOverlap) {
    useClaude();
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    // Every word ends in a full stop and so forms its own line, with round times that make the
    // limits exact.
    p.words = {Word{"Um.", 0, 10}, Word{"Dois.", 10, 15}, Word{"Três.", 15, 20}};
    Clip all;
    all.end = 21;
    p.clips = {all};
    claudeAnswers({{"clips", json::array({clip(1, 2, 50)})}});  // exactly 15 s
    EXPECT_EQ(AI::moments(p, {}, std::nullopt, providers()).size(), 1u);

    // Overlapping the 20 s clip by exactly 30 % keeps it; a little more drops it.
    std::vector<AI::Cut> existing = {{"e", -5, 6, {}, {}, {}, {}, {}}};
    claudeAnswers({{"clips", json::array({clip(1, 3, 50)})}});
    EXPECT_EQ(AI::moments(p, existing, std::nullopt, providers()).size(), 1u);
    existing[0].end = 6.01;
    claudeAnswers({{"clips", json::array({clip(1, 3, 50)})}});
    EXPECT_TRUE(AI::moments(p, existing, std::nullopt, providers()).empty());
}

TEST_F(ClipSuggestions, ShortVideosAskForFewerClipsAndTopicIsSentWhenNotEmpty) {
    useClaude();
    Project p = talk(3);
    // 150 s is the first length that asks for 4 to 8 clips; at 149.9 s the request drops to 1 to
    // 3.
    for (double end : {150.0, 149.9}) {
        p.clips[0].end = end;
        claudeAnswers({{"clips", json::array()}});
        AI::moments(p, {}, std::string("  "), providers());
    }
    claudeAnswers({{"clips", json::array()}});
    AI::moments(p, {}, std::string(""), providers());
    auto bodies = claudeBodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_NE(bodies[0]["system"].get<std::string>().find("Devolva de 4 a 8 cortes"), std::string::npos);
    EXPECT_NE(bodies[1]["system"].get<std::string>().find("Devolva de 1 a 3 cortes"), std::string::npos);
    std::string user = bodies[0]["messages"][0]["content"];
    // Only an empty topic is left out. Two blanks are sent as they are, hence the three spaces
    // before the full stop.
    EXPECT_TRUE(user.ends_with("\n\nFoco pedido: priorize momentos sobre   .")) << user;
    EXPECT_EQ(bodies[2]["messages"][0]["content"].get<std::string>().find("Foco"), std::string::npos);
}

TEST(ClipSpan, StretchesToFifteenSecondsAndTrimsToSixty) {
    std::vector<Caption> c;
    for (int i = 0; i < 30; ++i) c.push_back(Caption{"x", 4.0 * i, 4.0 * i + 3.5});
    EXPECT_EQ(AI::span(c, 2, 2), 5);    // (5-2)·4 + 3.5 = 15.5 is the first to reach 15 s
    EXPECT_EQ(AI::span(c, 2, 0), 5);    // a last before the first reads as the first
    EXPECT_EQ(AI::span(c, 2, 25), 16);  // (16-2)·4 + 3.5 = 59.5 ≤ 60; index 17 would be 63.5
    // Captions 28 and 29 together last 4 + 3.5 = 7.5 s. The function still returns an index, so
    // rejecting a stretch that is too short is left to its caller.
    EXPECT_EQ(AI::span(c, 28, 28), 29); // nothing reaches 15 s: the last caption
}

TEST_F(ClipSuggestions, OnDeviceMomentsStartOnAShownLineAndComeInTimeOrder) {
    useLocal();
    Project p = talk(30);
    std::vector<AI::Cut> existing = {{"e", lineStart(20), lineEnd(22), {}, {}, {}, {}, {}}};
    localAnswers({{"moments", json::array({
                                  {{"first", 10}, {"last", 12}, {"title", "Segundo"}},
                                  {{"first", 1}, {"last", 1}, {"title", "Primeiro"}},
                                  {{"first", 11}, {"last", 11}, {"title", "Sobreposto"}},
                                  {{"first", 17}, {"last", 17}, {"title", "Encosta"}},
                                  {{"first", 30}, {"last", 30}, {"title", "Curto"}},
                                  {{"first", 0}, {"last", 3}, {"title", "Zero"}},
                              })}});
    auto cuts = AI::moments(p, existing, std::nullopt, providers());
    ASSERT_EQ(cuts.size(), 3u);
    EXPECT_EQ(cuts[0].title, "Primeiro");
    EXPECT_NEAR(cuts[0].start, lineStart(1), 1e-9);
    EXPECT_NEAR(cuts[0].end, lineEnd(3), 1e-9);  // stretched to 15 s
    EXPECT_FALSE(cuts[0].score);
    EXPECT_TRUE(cuts[0].tags.empty());
    EXPECT_EQ(cuts[1].title, "Segundo");
    EXPECT_EQ(cuts[2].title, "Encosta");

    json body = localBodies().at(0);
    // The system text is message 0 here, so the lines are in message 1. They show just their start
    // times, unlike the ranges Claude gets.
    std::string content = body["messages"][1]["content"];
    EXPECT_EQ(content.rfind("[1] (0:00,0) Frase 1 sobre assunto.\n[2] (0:05,2) Frase 2", 0), 0u);
    json moments = body["response_format"]["json_schema"]["schema"]["properties"]["moments"];
    EXPECT_EQ(moments["minItems"], 1);
    EXPECT_EQ(moments["maxItems"], 4);
}
