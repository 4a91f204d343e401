/*
 * Runs the AI tasks with no provider to answer them and checks which sentence each one fails with.
 * A table holds the tasks as callbacks, and the tests walk it with and without captions to show
 * which check comes first. In each case the failure must come before anything is sent.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

// The fixture's local model address is http://127.0.0.1:1, where nothing listens.
const std::string unavailable =
    "Nenhuma IA disponível: ponha a chave da Claude nas configurações (ou em ANTHROPIC_API_KEY) ou ligue o modelo "
    "local em http://127.0.0.1:1.";
const std::string noCaptions = "Gere as legendas antes (Legendar, em cima da timeline)";

struct Task {
    const char* name;
    std::function<void(const Project&, const AI::Providers&)> run;
    bool needsCaptions;  // fails on captions before asking for a provider
};

// The tests below pick entries by position, 0 for "review" and 3 for "headline", so new tasks
// belong at the end. The b-roll entry passes one medium so that an empty folder is not what makes
// it fail.
std::vector<Task> tasks() {
    return {
        {"review", [](auto& p, auto& pr) { AI::review(p, pr); }, true},
        {"keywords", [](auto& p, auto& pr) { AI::keywords(p, pr); }, true},
        {"emojis", [](auto& p, auto& pr) { AI::emojis(p, pr); }, true},
        {"headline", [](auto& p, auto& pr) { AI::headline(p, pr); }, false},
        {"ask", [](auto& p, auto& pr) { AI::ask(p, pr); }, true},
        {"post", [](auto& p, auto& pr) { AI::post(p, pr); }, true},
        {"moments", [](auto& p, auto& pr) { AI::moments(p, {}, std::nullopt, pr); }, true},
        {"hooks", [](auto& p, auto& pr) { AI::hooks(p, pr); }, true},
        {"broll",
         [](auto& p, auto& pr) { AI::broll(p, {{Url::file("/tmp/a.jpg"), "a", 0}}, pr); }, true},
        {"script", [](auto&, auto& pr) { AI::script("5 dicas", "", pr); }, false},
        {"leitura", [](auto&, auto& pr) { AI::leitura(AI::ReferenceFacts{}, pr); }, false},
    };
}

// Returns "no failure" if the task completes, which matches neither expected sentence and so fails
// the test.
std::string sentenceOf(const Task& task, const Project& p, const AI::Providers& providers) {
    try {
        task.run(p, providers);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

using NoProvider = AiTest;

TEST_F(NoProvider, EveryTaskFailsWithTheUnavailableSentenceAndSendsNothing) {
    // The project has captions, so tasks that check them first get past that point and fail on the
    // provider.
    Project p = transcript({"Olá pessoal.", "Hoje eu vou falar de um assunto sério."}, 4.0);
    for (const auto& task : tasks()) EXPECT_EQ(sentenceOf(task, p, providers()), unavailable) << task.name;
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(NoProvider, TranscriptTasksNeedCaptionsFirst) {
    for (const auto& task : tasks()) {
        if (!task.needsCaptions) continue;
        // The default project has no words and there is no provider either, so this sentence shows
        // that captions are checked first.
        EXPECT_EQ(sentenceOf(task, Project{}, providers()), noCaptions) << task.name;
    }
    // The title opens its session first on the device.
    EXPECT_EQ(sentenceOf(tasks()[3], Project{}, providers()), unavailable);
    // Once Claude is available the title task gets past the provider check and fails on the
    // missing captions instead.
    useClaude();
    EXPECT_EQ(sentenceOf(tasks()[3], Project{}, providers()), noCaptions);
    EXPECT_EQ(requestsSent(), 0u);
}

TEST_F(NoProvider, ClaudeSwitchedOffWithNoLocalModelIsUnavailable) {
    useClaude();
    // Claude is set up and then switched off by this flag, which must count the same as having no
    // Claude at all.
    settings().setFlag("usarClaude", false);
    Project p = transcript({"Olá pessoal."});
    EXPECT_EQ(sentenceOf(tasks()[0], p, providers()), unavailable);
    EXPECT_EQ(requestsSent(), 0u);
}
