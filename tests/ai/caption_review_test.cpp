/*
 * Exercises the caption corrector, first its word-matching rule alone and then whole runs against
 * fake model peers. A run builds a project from sentences, queues the model's answers, calls
 * AI::review, and compares both the returned project and the request bodies that were sent.
 * Answers have to be queued before the call, one for each block of lines the corrector will send.
 * The common rule is that a correction may change how a word is written but not which words the
 * line holds.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

json lines(std::vector<std::pair<int, std::string>> items) {
    // Created as an explicit array because a default json value is null, so an empty list would
    // otherwise go out as null and not as [].
    json out = json::array();
    for (auto& [n, text] : items) out.push_back({{"n", n}, {"text", text}});
    return {{"lines", out}};
}

}  // namespace

TEST(CaptionReviewAccept, SeventyPercentOfFoldedWordsMustMatch) {
    std::vector<std::string> ten = {"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8", "i9", "j0"};
    auto replaced = [&](int n) {
        auto out = ten;
        for (int i = 0; i < n; ++i) out[size_t(i)] = "outra" + std::to_string(i);
        return out;
    };
    // Three of the ten words replaced leaves 7/10, exactly the limit, which still passes; four
    // replaced leaves 6/10 and fails.
    EXPECT_TRUE(AI::accept(ten, replaced(3)));
    EXPECT_FALSE(AI::accept(ten, replaced(4)));
    EXPECT_TRUE(AI::accept({"voce", "esta", "aqui"}, {"Você", "está", "aqui?"}));
    // Two of three is about 0.67, just under 0.7, so in a three-word line a single changed word is
    // enough to refuse it.
    EXPECT_FALSE(AI::accept({"um", "dois", "tres"}, {"um", "dois", "quatro"}));
    EXPECT_TRUE(AI::accept({"nao"}, {"Não!"}));
    EXPECT_FALSE(AI::accept({"nao"}, {"sim"}));
    EXPECT_FALSE(AI::accept({"bom", "dia"}, {"bomdia"}));
    // With no words there is no share to compute, and the answer is a refusal.
    EXPECT_FALSE(AI::accept({}, {}));
    std::vector<std::string> four = {"w", "x", "y", "z"};
    EXPECT_TRUE(AI::accept(four, {"w", "x", "y", "q"}));
    EXPECT_FALSE(AI::accept(four, {"w", "x", "p", "q"}));
}

using CaptionReview = AiTest;

TEST_F(CaptionReview, AcceptedCorrectionsKeepEveryWordsTimes) {
    useClaude();
    Project p = transcript({"voce ta bem.", "hoje eu vou falar de cafe.", "obrigado pessoal."});
    p.words[1].emphasis = true;
    claudeAnswers(lines({{1, "Você tá bem?"},
                         {2, "Hoje eu vou falar decafé."},  // two words joined: refused
                         {3, "obrigado pessoal."},          // unchanged: not counted
                         {0, "fora"},
                         {4, "fora"}}));
    auto reviewed = AI::review(p, providers());

    EXPECT_EQ(reviewed.fixed, 1);
    // A refused line is kept whole: "hoje" does not even take the capital letter from the answer.
    std::vector<std::string> expected = {"Você", "tá", "bem?", "hoje", "eu", "vou", "falar", "de",
                                         "cafe.", "obrigado", "pessoal."};
    EXPECT_EQ(texts(reviewed.project), expected);
    // Indexing both projects alike relies on the comparison above, which also proves that the word
    // count did not change.
    for (size_t i = 0; i < p.words.size(); ++i) {
        EXPECT_EQ(reviewed.project.words[i].start, p.words[i].start);
        EXPECT_EQ(reviewed.project.words[i].end, p.words[i].end);
    }
    EXPECT_EQ(reviewed.project.words[1].emphasis, true);
    EXPECT_EQ(texts(p)[0], "voce");  // the caller's project is untouched

    json body = claudeBodies().at(0);
    EXPECT_EQ(body["messages"][0]["content"], "[1] voce ta bem.\n[2] hoje eu vou falar de cafe.\n[3] obrigado pessoal.");
    EXPECT_EQ(body["system"],
              "Você revisa legendas geradas por reconhecimento de fala. Corrija ortografia, acentos, pontuação e "
              "maiúsculas de cada linha. Não troque, não junte, não separe e não tire palavras; não traduza. "
              "Responda só as linhas corrigidas.\nEm `lines`: o número da linha (n) e a linha corrigida (text).");
}

TEST_F(CaptionReview, TwoAnswersForOneLineApplyInTurn) {
    useClaude();
    Project p = transcript({"ola mundo."});
    claudeAnswers(lines({{1, "Olá mundo."}, {1, "Olá, mundo!"}}));
    auto reviewed = AI::review(p, providers());
    // The count is of applied answers, not of lines. The second answer is measured against the
    // text the first one left, and it still differs.
    EXPECT_EQ(reviewed.fixed, 2);
    EXPECT_EQ(texts(reviewed.project), (std::vector<std::string>{"Olá,", "mundo!"}));
}

TEST_F(CaptionReview, OnDeviceBlocksAreSmallAndAnswersStayInTheirBlock) {
    useLocal();
    // Two lines of 30 long words, about 900 characters each: one block each
    // on the device.
    std::string a, b, fixed = "Coisasuperlongaqueocupamuitooo";
    // 29 long words plus "fim." give 30 words a line. The corrected text already holds its first,
    // capitalised word, so the loop skips i = 0 to keep the same count.
    for (int i = 0; i < 29; ++i) {
        a += "palavrasuperlongaqueocupamuito ";
        b += "coisasuperlongaqueocupamuitooo ";
        if (i) fixed += " coisasuperlongaqueocupamuitooo";
    }
    Project p = transcript({a + "fim.", b + "fim."}, 30);
    ASSERT_EQ(p.sentences(30, 1).size(), 2u);
    localAnswers({{"lines", json::array({{{"n", 2}, {"text", "de outro bloco"}}})}});
    localAnswers({{"lines", json::array({{{"n", 2}, {"text", fixed + " fim!"}}})}});
    auto reviewed = AI::review(p, providers());
    EXPECT_EQ(reviewed.fixed, 1);
    // Words 0 to 29 belong to the first line, so index 30 is the first word of the second.
    EXPECT_EQ(reviewed.project.words[30].text, "Coisasuperlongaqueocupamuitooo");
    EXPECT_EQ(reviewed.project.words.back().text, "fim!");

    auto bodies = localBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0]["response_format"]["json_schema"]["name"], "Fixes");
    json schema = bodies[0]["response_format"]["json_schema"]["schema"];
    EXPECT_EQ(schema["properties"]["lines"]["description"], "Só as linhas que precisaram de correção");
    EXPECT_EQ(schema["properties"]["lines"]["items"]["properties"]["text"]["description"], "A linha corrigida");
    EXPECT_EQ(schema["properties"]["lines"]["items"]["properties"]["n"]["description"], "Número da linha");
}

TEST_F(CaptionReview, AFailedBlockLeavesNoPartialResult) {
    useLocal();
    std::string a;
    for (int i = 0; i < 200; ++i) a += "palavra ";
    Project p = transcript({a + "um.", a + "dois."}, 30);
    localAnswers({{"lines", json::array({{{"n", 1}, {"text", "Palavra"}}})}});
    // The second block's answer has no "lines", which makes the whole call throw, so the caller
    // receives no project with just the first block handled.
    localAnswers({{"wrong", 1}});
    try {
        AI::review(p, providers());
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_EQ(std::string(e.what()), "Resposta do modelo local fora do formato esperado");
    }
}
