/*
 * Checks which AI provider the settings select and what a session does with that choice. Each test
 * changes the settings first and then calls providers() again. A Claude key wins over a local
 * model unless its switch is off, and with neither of them opening a session throws a sentence
 * that tells the user what to set up. Local answers are queued before the session asks, and the
 * recorded request bodies are read afterwards.
 */
#include "ai_fixture.h"

using namespace tovik;
using namespace tovik::testing;

using Provider = AiTest;

TEST_F(Provider, NameFollowsKeySwitchAndLocalModel) {
    EXPECT_EQ(AI::provider(providers()), "nenhuma");
    EXPECT_FALSE(AI::anyAvailable(providers()));

    useLocal();
    EXPECT_EQ(AI::provider(providers()), "Modelo local, no computador");
    EXPECT_TRUE(AI::anyAvailable(providers()));

    useClaude();
    EXPECT_EQ(AI::provider(providers()), "Claude (Anthropic)");
    settings().setFlag("usarClaude", false);
    EXPECT_EQ(AI::provider(providers()), "Modelo local, no computador");

    settings().setText(AI::localURLKey, "http://127.0.0.1:1");
    // Removing the switch, rather than setting it to true, shows that a missing switch counts as
    // on.
    settings().remove("usarClaude");
    EXPECT_EQ(AI::provider(providers()), "Claude (Anthropic)");
}

TEST_F(Provider, SessionFailsWithTheUnavailableSentenceNamingTheSettingsAddress) {
    auto failure = [&] {
        try {
            AI::Session::open("instruções", providers());
        } catch (const TovikError& e) {
            return std::string(e.what());
        }
        // A missing exception becomes an ordinary text mismatch in the comparisons below.
        return std::string("no failure");
    };
    EXPECT_EQ(failure(),
              "Nenhuma IA disponível: ponha a chave da Claude nas configurações (ou em ANTHROPIC_API_KEY) ou ligue o "
              "modelo local em http://127.0.0.1:1.");
    settings().setText(AI::localURLKey, "http://127.0.0.1:2");
    EXPECT_NE(failure().find("ligue o modelo local em http://127.0.0.1:2."), std::string::npos);
    // The failure comes before any prompt is sent.
    EXPECT_TRUE(local.requests("/v1/chat/completions").empty());
}

TEST_F(Provider, UnavailableSentenceNamesTheDefaultAddressWithNoSetting) {
    // The environment variable is cleared too, since either one could replace the default address.
    settings().remove(AI::localURLKey);
    ::unsetenv(AI::localURLVariable);
    EXPECT_EQ(AI::unavailableSentence(providers().localServer().url),
              "Nenhuma IA disponível: ponha a chave da Claude nas configurações (ou em ANTHROPIC_API_KEY) ou ligue o "
              "modelo local em http://127.0.0.1:8080.");
}

namespace {
// The least that respond<T> is given here: a schema name, a schema and a decoder, whose at()
// throws when "text" is absent.
struct Echo {
    std::string text;
    static constexpr const char* schemaName = "Echo";
    static json schema() { return {{"type", "object"}}; }
    static Echo decode(const json& v) { return {v.at("text").get<std::string>()}; }
};
}  // namespace

TEST_F(Provider, EachSessionStartsFresh) {
    useLocal();
    localAnswers({{"text", "um"}});
    localAnswers({{"text", "dois"}});
    EXPECT_EQ(AI::Session::open("A", providers()).respond<Echo>("primeiro").text, "um");
    EXPECT_EQ(AI::Session::open("B", providers()).respond<Echo>("segundo").text, "dois");
    auto bodies = localBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1]["messages"].size(), 2u);  // system and this prompt only
    EXPECT_EQ(bodies[1]["messages"][0]["content"], "B");
    // The second request carries no trace of the first session's prompt.
    EXPECT_EQ(bodies[1]["messages"][1]["content"].get<std::string>().find("primeiro"), std::string::npos);
}
