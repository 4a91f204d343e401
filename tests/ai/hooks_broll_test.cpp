/*
 * Checks how a model's numbered answers turn into hook ranges and b-roll overlays on the timeline.
 * Each test builds a project with known word times, chooses a provider, queues the replies and
 * only then makes the call, since the call consumes them. The result is compared with the expected
 * times, and the recorded request bodies show which numbered lines the model saw. Those numbers
 * start at 1, and an answer counts only if its number was in the block sent and its pick is not a
 * repeat.
 */
#include "ai_fixture.h"
#include "document/auto_additions.h"

#include <tuple>

using namespace tovik;
using namespace tovik::testing;

namespace {

// A full stop ends a sentence, which gives six of them. "Abertura." starts before 3 s, "Curta."
// lasts 0.5 s and "Longa demais." lasts 9 s, so none of these is a candidate. "Exata." at 8 s and
// "Mínima." at 1.5 s sit on the accepted lengths, and "Terceira frase." lasts 2 s. Changing a time
// here can change the candidate numbers the tests rely on.
Project hookProject(const std::string& firstCandidate = "Exata.") {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    p.words = {Word{"Abertura.", 0, 2},     Word{firstCandidate, 3.0, 11.0}, Word{"Curta.", 11.5, 12.0},
               Word{"Mínima.", 12.5, 14.0}, Word{"Longa", 15, 20},           Word{"demais.", 20, 24},
               Word{"Terceira", 25, 26},    Word{"frase.", 26, 27}};
    Clip all;
    // The single clip runs past the last word, which ends at 27, so no sentence is cut off by the
    // edit.
    all.end = 28;
    p.clips = {all};
    return p;
}

using Ranges = std::vector<std::pair<double, double>>;

}  // namespace

using Hooks = AiTest;

TEST_F(Hooks, PicksBecomeCandidateRangesBestFirst) {
    useClaude();
    // The first three picks are taken before they are checked. In {2, 2, 1} the repeat is dropped
    // and the order kept, giving candidates 2 and 1. In {0, 7, 9, 1} the first three are out of
    // range and the valid 1 comes fourth, so nothing remains. In {3, 1, 2, 4} the 4 is cut off.
    struct Case {
        std::vector<int> picks;
        Ranges ranges;
    } cases[] = {
        {{2, 2, 1}, {{12.5, 14.0}, {3.0, 11.0}}},
        {{0, 7, 9, 1}, {}},
        {{3, 1, 2, 4}, {{25, 27}, {3.0, 11.0}, {12.5, 14.0}}},
    };
    for (const auto& c : cases) {
        claudeAnswers({{"picks", c.picks}});
        EXPECT_EQ(AI::hooks(hookProject(), providers()), c.ranges);
    }
    json body = claudeBodies().at(0);
    EXPECT_EQ(body["messages"][0]["content"], "[1] Exata.\n[2] Mínima.\n[3] Terceira frase.");
    EXPECT_EQ(body["system"],
              "Você é editor de vídeos curtos. Escolha as frases que mais prendem a atenção para abrir o vídeo nos 3 "
              "primeiros segundos: promessa, resultado, número, pergunta, polêmica ou curiosidade. Cada frase precisa "
              "fazer sentido sozinha. Devolva até 3 números de linha, da melhor para a pior.");
}

TEST_F(Hooks, NoCandidateAsksNothing) {
    // A provider is ready, so the zero requests below come from the lack of candidates.
    useClaude();
    Project p = hookProject();
    p.words.resize(1);  // only the opening, before 3 s
    EXPECT_TRUE(AI::hooks(p, providers()).empty());
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(Hooks, OnlyNumbersOfTheSentBlockAreAccepted) {
    useLocal();
    // The first candidate fills the device's 5,000 characters alone.
    Project p = hookProject(std::string(4995, 'a') + ".");
    // Candidate 2 exists in the project but was not in the block sent, so its pick is dropped
    // although the model ranked it first. Pick 1 maps to 3.0–11.0.
    localAnswers({{"picks", {2, 1}}});
    EXPECT_EQ(AI::hooks(p, providers()), (Ranges{{3.0, 11.0}}));
    json body = localBodies().at(0);
    EXPECT_EQ(body["messages"][1]["content"].get<std::string>().find("[2]"), std::string::npos);
    json picks = body["response_format"]["json_schema"]["schema"]["properties"]["picks"];
    EXPECT_EQ(picks["minItems"], 1);
    EXPECT_EQ(picks["maxItems"], 3);
}

namespace {

// Puts "Intro." at 0–1.5 s, then each text for 3 s with a 1 s gap: starts at 3, 7, 11 and so on.
// The times in the expected prompt follow from these numbers.
Project brollProject(const std::vector<std::string>& middle) {
    std::vector<Spoken> lines = {{"Intro.", 0, 1.5}};
    double t = 3;
    for (const auto& text : middle) {
        lines.push_back({text, t, t + 3});
        t += 4;
    }
    return timedTranscript(lines);
}

// The last number of each entry comes back as the fourth value of the expected BrollPick, so the
// two must be changed together.
std::vector<AI::Media> media() {
    return {{Url::file("/tmp/praia.jpg"), "uma praia", 4},
            {Url::file("/tmp/mar.mov"), "o mar azul", 6},
            {Url::file("/tmp/bolo.jpg"), "um bolo", 4}};
}

// What an overlay shows and when; identities are new on every call.
std::vector<std::tuple<std::string, double, double>> placed(const std::vector<Overlay>& overlays) {
    std::vector<std::tuple<std::string, double, double>> out;
    // An overlay without media is listed with an empty name, so the optional is not read when it
    // is unset.
    for (const auto& o : overlays) out.emplace_back(o.media ? o.media->text() : "", o.sourceStart, o.duration);
    return out;
}

}  // namespace

using Broll = AiTest;

TEST_F(Broll, EachMediumIsPlacedOnceOnASentenceItWasShownWith) {
    useClaude();
    Project p = brollProject({"Olha a praia aqui.", "E o mar azul.", "Fim do vídeo."});
    // Of six pairs two survive: sentence 2 with medium 1 and sentence 3 with medium 2. Sentence 0,
    // medium 9 and sentence 9 were not in the prompt.
    claudeAnswers({{"pairs", json::array({{{"sentence", 2}, {"media", 1}},
                                          {{"sentence", 3}, {"media", 1}},  // already used
                                          {{"sentence", 3}, {"media", 2}},
                                          {{"sentence", 0}, {"media", 3}},
                                          {{"sentence", 2}, {"media", 9}},
                                          {{"sentence", 9}, {"media", 3}}})}});
    auto overlays = AI::broll(p, media(), providers());
    auto caps = p.captions(30, 1.0);
    // The prompt counts from 1 and caps from 0, so sentence 2 is caps[1]. The expected picks go
    // through placeBroll as well, which limits this test to the choice of pairs and leaves the
    // placement rules out of it.
    std::vector<Project::BrollPick> expected = {{caps[1].start, caps[1].end, media()[0].url, 4},
                                                {caps[2].start, caps[2].end, media()[1].url, 6}};
    EXPECT_EQ(placed(overlays), placed(p.placeBroll(expected)));
    EXPECT_EQ(overlays.size(), 2u);
    std::string user = claudeBodies().at(0)["messages"][0]["content"];
    EXPECT_EQ(user, "Mídias:\n[1] uma praia\n[2] o mar azul\n[3] um bolo\n\nFrases:\n[1] (0:00,0) Intro.\n"
                    "[2] (0:03,0) Olha a praia aqui.\n[3] (0:07,0) E o mar azul.\n[4] (0:11,0) Fim do vídeo.");
}

TEST_F(Broll, OnDeviceEveryBlockCarriesTheMediaAndNumbersStayInTheirBlock) {
    useLocal();
    // Each long sentence has over 2,900 characters, so the two together pass the device's 5,000
    // and land in separate blocks. "Intro." shares the first one.
    std::string longer(2900, 'p');
    Project p = brollProject({longer + " praia.", longer + " mar."});
    // Replies are consumed in the order they are queued, one per block. Sentence numbers run on
    // across blocks, so the second block's only sentence is 3.
    localAnswers({{"pairs", json::array({{{"sentence", 2}, {"media", 1}}})}});   // block 1 holds sentences 1–2
    localAnswers({{"pairs", json::array({{{"sentence", 2}, {"media", 2}},       // not in block 2
                                         {{"sentence", 3}, {"media", 1}},       // used in block 1
                                         {{"sentence", 3}, {"media", 2}}})}});
    auto overlays = AI::broll(p, media(), providers());
    auto caps = p.captions(30, 1.0);
    EXPECT_EQ(placed(overlays), placed(p.placeBroll({{caps[1].start, caps[1].end, media()[0].url, 4},
                                                     {caps[2].start, caps[2].end, media()[1].url, 6}})));
    EXPECT_EQ(overlays.size(), 2u);
    auto bodies = localBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the prompt
    // begins with the media list.
    for (const auto& body : bodies)
        EXPECT_EQ(body["messages"][1]["content"].get<std::string>().rfind("Mídias:\n[1] uma praia", 0), 0u);
}

TEST_F(Broll, CaptionsAreCheckedBeforeMedia) {
    useClaude();
    // Returns the error's sentence, or an empty string if the call goes through, which then fails
    // the comparison.
    auto sentence = [&](const Project& p, const std::vector<AI::Media>& m) {
        try {
            AI::broll(p, m, providers());
        } catch (const TovikError& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    // Both captions and media are missing here, so the sentence returned tells which check runs
    // first.
    EXPECT_EQ(sentence(Project{}, {}), "Gere as legendas antes (Legendar, em cima da timeline)");
    EXPECT_EQ(sentence(brollProject({"Uma frase."}), {}), "A pasta não tem fotos nem vídeos");
    EXPECT_EQ(requestsSent(), 0u);
}
