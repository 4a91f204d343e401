/*
 * Runs the DRAV chat of the editor's account part against a fake hub and the virtual clock. A
 * question is posted to the panel function, which returns a conversation id and a time; the
 * messages are then polled at intervals of 3000 ms for a reply newer than that time. The exchange
 * ends with the answer, an error line or a notice after 200 empty polls. Hub answers reach the
 * main thread with a delay, so tests wait with spinUntil around each move of the clock.
 */
#include "editor/account.h"
#include "editor_fixture.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"

#include "online/conta.h"
#include "platform/secrets/secrets.h"

#include <nlohmann/json.hpp>

namespace tovik::testing {
namespace {

using fake::HubReply;
using fake::HubRequest;

class DravCommands : public EditorTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // Counted from 1; later polls get the answer as well.
    int answerOnPoll = 3;  // 0: never
    // The id and the time from this reply return in the poll's filter. The hub's handler reads the
    // field at each request, so a test may replace it after SetUp.
    std::string askReply = R"({"conversa_id":"c-1","desde":"2025-01-01T10:00:00+00:00"})";

    void SetUp() override {
        EditorTest::SetUp();
        conta = fake::accountOn(hub);
        hub.answer([this](const HubRequest& r) -> HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, "{}"};
            if (r.target == "/functions/v1/drav-painel") return {200, askReply};
            if (r.target.starts_with("/rest/v1/quennel_mensagens")) {
                // The count already includes the current request, so 3 means the third poll.
                int n = int(hub.count("/rest/v1/quennel_mensagens"));
                if (answerOnPoll && n >= answerOnPoll) return {200, R"([{"conteudo":"Pronto!"}])"};
                // Two forms of no answer yet, in turn: no row, and a row without the text field.
                // Both must keep the polling going.
                return {200, n % 2 ? "[]" : R"([{"outra":1}])"};
            }
            return {404, "{}"};
        });
        // Signing in goes through the hub, so its handler has to be set before this.
        conta->entrar("a@b.c", "x");
    }
    Editor& editor() {
        auto s = services();
        s.conta = conta;
        return make(s);
    }
    std::size_t polls() const { return hub.count("/rest/v1/quennel_mensagens"); }
    // Moves the clock one poll at a time until the exchange ends.
    int run(Editor& e) {
        auto asked = hub.count("/functions/v1/drav-painel");
        EXPECT_TRUE(spinUntil([&] { return hub.count("/functions/v1/drav-painel") >= asked; }));
        int steps = 0;
        // The bound lies above the 200 polls after which the chat gives up, so an exchange that
        // does not end stops here.
        while (e.account().dravPensando() && steps < 250) {
            auto before = polls();
            // The answer reaches the main thread and the next poll's wait
            // starts (the editor's own checks fall due at other times).
            spinUntil([&] { return clock->dueIn(3000) || !e.account().dravPensando(); }, 2000);
            clock->advance(3000);
            // Waits for the poll to reach the hub before the clock moves again, so that one
            // advance goes with one poll.
            spinUntil([&] { return polls() > before || !e.account().dravPensando(); }, 2000);
            ++steps;
        }
        spinUntil([&] { return !e.account().dravPensando(); }, 2000);
        return steps;
    }
};

TEST_F(DravCommands, TheAnswerOfTheThirdPollEndsTheExchange) {
    Editor& e = editor();
    e.account().askDrav("Como ficou?", false);
    EXPECT_TRUE(e.account().dravPensando());
    run(e);
    EXPECT_EQ(polls(), 3u);
    ASSERT_EQ(e.account().dravLog().size(), 2u);
    EXPECT_EQ(e.account().dravLog()[0], (ChatLine{"Você", "Como ficou?"}));
    EXPECT_EQ(e.account().dravLog()[1], (ChatLine{"DRAV", "Pronto!"}));
    ASSERT_FALSE(hub.requests("/functions/v1/drav-painel").empty());
    auto first = nlohmann::json::parse(hub.requests("/functions/v1/drav-painel")[0].body);
    EXPECT_TRUE(first["conversa_id"].is_null());
    // The question is preceded by a line on the project: its name or a substitute, its length and
    // its format.
    EXPECT_EQ(first["mensagem"], "[TOVIK Mervex] Projeto \"sem nome\", 0:00,0, 9:16.\n\nComo ficou?");
    ASSERT_FALSE(hub.requests("/rest/v1/quennel_mensagens").empty());
    // The time's plus sign and colons must be percent-encoded; a bare plus in a query is commonly
    // read as a space.
    EXPECT_EQ(hub.requests("/rest/v1/quennel_mensagens")[0].target,
              "/rest/v1/quennel_mensagens?select=conteudo&conversa_id=eq.c-1&role=eq.assistant&created_at=gt."
              "2025-01-01T10%3A00%3A00%2B00%3A00&order=created_at.desc&limit=1");

    // The second question carries the id from the first reply and so continues the conversation.
    e.account().askDrav("E agora?", false);
    run(e);
    EXPECT_EQ(nlohmann::json::parse(hub.requests("/functions/v1/drav-painel")[1].body)["conversa_id"], "c-1");
}

// 200 polls at 3 s each are ten minutes on the virtual clock. The closing line says where the
// answer will still turn up.
TEST_F(DravCommands, TwoHundredEmptyPollsGiveUp) {
    answerOnPoll = 0;
    Editor& e = editor();
    e.account().askDrav("Oi", false);
    run(e);
    EXPECT_EQ(polls(), 200u);
    EXPECT_EQ(e.account().dravLog().back(),
              (ChatLine{"DRAV", "Ainda trabalhando: a resposta fica na conversa do painel do Hub (menu DRAV)."}));
    EXPECT_FALSE(e.account().dravPensando());
}

// An error text from the hub is shown as it came; a reply with neither error nor conversation id
// gets a fixed sentence. Without an id there is nothing to poll for, so the exchange ends without
// moving the clock.
TEST_F(DravCommands, FailuresBecomeErrorLines) {
    for (auto [reply, line] : {std::pair{std::string(R"({"error":"Sem créditos"})"), std::string("Sem créditos")},
                               {std::string("[]"), std::string("O TOVIK Hub não passou a mensagem ao DRAV.")}}) {
        askReply = reply;
        Editor& e = editor();
        e.account().askDrav("Oi", false);
        ASSERT_TRUE(spinUntil([&] { return !e.account().dravPensando(); }));
        EXPECT_EQ(e.account().dravLog().back(), (ChatLine{"Erro", line}));
        EXPECT_EQ(polls(), 0u);
    }
}

}  // namespace
}  // namespace tovik::testing
