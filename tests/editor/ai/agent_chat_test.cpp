/*
 * Runs whole chat turns against a fake Claude. A test queues replies, calls chat() and waits for
 * the turn; then it reads the request bodies, the kept conversation, the visible log, the project
 * and the undo steps. While replies ask for tools, the results go out with the next request; the
 * turn ends when a reply holds no call, a request fails, the limit is reached or the project
 * closes. A turn's edits form one undo step, and tests with edits call settle() before counting
 * steps.
 */
#include "agent_fixture.h"
#include "editor/agent.h"
#include "editor/project_files.h"

using namespace tovik;
using namespace tovik::testing;

using AgentChat = AgentTest;

TEST_F(AgentChat, ToolCallsRunInOrderAndTheTurnIsOneUndoStep) {
    Editor& e = agentEditor(withClips({10}));
    const Project before = e.project();
    // The second call names a cut that a project with one clip doesn't have, so one reply yields a
    // success and a failure.
    answers(reply(json::array({textBlock("Vou editar."),
                               call("c1", "por_texto", {{"texto", "Oi"}, {"inicio", 1}, {"duracao", 2},
                                                        {"posicao", "meio"}, {"entrada", "fade"}}),
                               call("c2", "transicao", {{"corte", 5}, {"tipo", "fade"}})}),
                  "tool_use"));
    answers(reply(json::array({call("c3", "apagar_trecho", {{"inicio", 6}, {"fim", 8}})}), "tool_use"));
    answers(reply(json::array({textBlock("Pus o texto e apaguei um trecho.")}), "end_turn"));

    e.agent().chat("Põe um Oi e apaga o fim");
    finish(e);

    ASSERT_EQ(bodies().size(), 3u);
    json first = bodies()[0];
    EXPECT_EQ(first["max_tokens"], 16000);
    EXPECT_EQ(first["output_config"], json({{"effort", "medium"}}));
    EXPECT_EQ(first["tools"], json(Agent::agentTools()));
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(first["system"].get<std::string>().rfind("Você é o editor de vídeo do TOVIK Mervex, um editor", 0), 0u);
    // The expected state is taken from a second editor on the project as it was, because the turn
    // has changed e by now.
    EXPECT_EQ(first["messages"][0]["content"],
              "Estado atual do vídeo:\n" + opened(before).agent().agentState() + "\n\nPedido: Põe um Oi e apaga o fim");

    // The second request carries the answer and one result per call, in order.
    json messages = bodies()[1]["messages"];
    // Request, answer, results: both results travel in one message, and the failed call is marked
    // as an error without stopping the turn.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1]["role"], "assistant");
    EXPECT_EQ(messages[1]["content"].size(), 3u);
    json results = messages[2]["content"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], json({{"type", "tool_result"}, {"tool_use_id", "c1"}, {"content", "Texto posto"}}));
    EXPECT_EQ(results[1], json({{"type", "tool_result"},
                                {"tool_use_id", "c2"},
                                {"content", "Corte 5 não existe (vai de 1 a 0)"},
                                {"is_error", true}}));
    EXPECT_EQ(bodies()[2]["messages"].size(), 5u);
    EXPECT_EQ(e.agent().chatHistory.size(), 6u);

    // The log shows the request and the closing text; "Vou editar.", said along with the calls,
    // isn't in it.
    EXPECT_EQ(e.agent().chatLog(), (std::vector<ChatLine>{{"você", "Põe um Oi e apaga o fim"},
                                                  {"Claude", "Pus o texto e apaguei um trecho."}}));
    EXPECT_EQ(e.project().overlays.size(), 1u);
    // 10 s less the 2 s between 6 and 8.
    EXPECT_DOUBLE_EQ(e.project().duration(), 8);
    EXPECT_FALSE(e.batching());
    settle();
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_EQ(e.project(), before);
}

TEST_F(AgentChat, TwelveRequestsAtMost) {
    Editor& e = agentEditor(withClips({10}));
    const Project before = e.project();
    // The reply asks for a tool each time, so only the limit can end this turn.
    answersAlways(reply(json::array({call("z", "por_zoom", {{"inicio", 1}, {"duracao", 1}, {"forca", 1.2}, {"suave", true}})}),
                        "tool_use"));
    e.agent().chat("Zoom sem parar");
    finish(e);
    EXPECT_EQ(bodies().size(), 12u);
    EXPECT_EQ(e.project().overlays.size(), 12u);  // the last request's call still ran
    EXPECT_EQ(e.agent().chatHistory.size(), 25u);         // the request, then 12 answers and 12 results
    EXPECT_EQ(e.agent().chatHistory.back()["content"][0]["type"], "tool_result");
    EXPECT_EQ(e.agent().chatLog().size(), 1u);            // no closing line
    settle();
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_EQ(e.project(), before);
}

TEST_F(AgentChat, ToolUseWithoutACallEndsTheTurnAndEmptyContentIsNeverKept) {
    Editor& e = agentEditor(withClips({10}));
    // The stop reason promises a call but the content has none, so there is nothing to run or to
    // send back.
    answers(reply(json::array({textBlock("Pronto.")}), "tool_use"));
    e.agent().chat("Oi");
    finish(e);
    EXPECT_EQ(bodies().size(), 1u);
    ASSERT_EQ(e.agent().chatHistory.size(), 2u);
    EXPECT_EQ(e.agent().chatHistory[1]["role"], "assistant");
    EXPECT_EQ(e.agent().chatLog().back(), (ChatLine{"Claude", "Pronto."}));

    answers(reply(json::array(), "end_turn"));
    e.agent().chat("E agora?");
    finish(e);
    EXPECT_EQ(e.agent().chatHistory.size(), 3u);  // the request only: an empty answer would be refused later
    for (const Json& m : e.agent().chatHistory) EXPECT_FALSE(m["content"].empty());
    // The next turn sends the whole earlier conversation.
    answers(reply(json::array({textBlock("Ok.")}), "end_turn"));
    e.agent().chat("Mais uma");
    finish(e);
    // Three kept messages and the new request; the turn with the empty answer left two requests in
    // a row.
    EXPECT_EQ(bodies().back()["messages"].size(), 4u);
    EXPECT_EQ(steps(e), 0);
}

TEST_F(AgentChat, ASecondTurnWhileOneRunsIsRefused) {
    Editor& e = agentEditor(withClips({10}));
    anthropic.reply("/v1/messages",
                    {200, reply(json::array({textBlock("Feito.")}), "end_turn").dump(), "application/json", 300});
    e.agent().chat("Primeiro");
    // Comes while the first turn waits for its reply; it must leave neither a request nor a log
    // line.
    e.agent().chat("Segundo");
    EXPECT_EQ(e.error(), "O Claude ainda está editando o pedido anterior. Espere ele terminar.");
    finish(e);
    EXPECT_EQ(bodies().size(), 1u);
    EXPECT_EQ(e.agent().chatLog(), (std::vector<ChatLine>{{"você", "Primeiro"}, {"Claude", "Feito."}}));
}

TEST_F(AgentChat, AFailedRequestEndsTheTurnKeepingTheEditsAsOneStep) {
    Editor& e = agentEditor(withClips({10}));
    const Project before = e.project();
    answers(reply(json::array({call("a", "apagar_trecho", {{"inicio", 0}, {"fim", 2}})}), "tool_use"));
    // The failure hits after the cut of 0 to 2 s has been applied, so 8 s remain and one undo
    // brings the cut part back.
    anthropic.reply("/v1/messages", {500, R"({"error":{"message":"falhou"}})"});
    e.agent().chat("Apaga o começo");
    finish(e);
    ASSERT_TRUE(e.error());
    EXPECT_EQ(e.agent().chatLog().size(), 1u);
    EXPECT_DOUBLE_EQ(e.project().duration(), 8);
    settle();
    EXPECT_EQ(steps(e), 1);
    e.undo();
    EXPECT_EQ(e.project(), before);

    noKey();
    e.agent().chat("De novo");
    finish(e);
    EXPECT_EQ(e.error(), std::string(Claude::noKeySentence));
}

// A job started during the turn owns the busy text; the turn's later steps
// must not take it back, or nothing would ever clear it.
TEST_F(AgentChat, ANewerJobKeepsTheBusyText) {
    Editor& e = agentEditor(withClips({10}));
    anthropic.reply("/v1/messages",
                    {200, reply(json::array({call("a", "formato", {{"formato", "1:1"}})}), "tool_use").dump(),
                     "application/json", 300});
    answers(reply(json::array({textBlock("Feito.")}), "end_turn"));
    e.agent().chat("Quadrado");
    // The title job must start while the turn's request is out, so the test waits until the
    // request arrives.
    ASSERT_TRUE(spinUntil([&] { return !anthropic.requests("/v1/messages").empty(); }));
    e.agent().aiTitle();  // no captions: ends at once with its error
    ASSERT_TRUE(spinUntil([&] { return !e.agent().chatting(); }));
    // The turn still applies its edit; it just leaves the busy text alone.
    EXPECT_EQ(e.project().format, Format::square);
    EXPECT_EQ(e.busy(), std::nullopt);
}

TEST_F(AgentChat, ClosingTheProjectMidTurnDropsTheTurn) {
    Editor& e = agentEditor(withClips({10}));
    anthropic.reply("/v1/messages",
                    {200, reply(json::array({call("a", "formato", {{"formato", "1:1"}})}), "tool_use").dump(),
                     "application/json", 300});
    e.agent().chat("Quadrado");
    // Closing must fall between the request and its reply, when the turn has a call still to come.
    ASSERT_TRUE(spinUntil([&] { return !anthropic.requests("/v1/messages").empty(); }));
    e.files().closeProject();
    finish(e);
    // One request: no results are sent for the dropped call.
    EXPECT_EQ(bodies().size(), 1u);
    EXPECT_TRUE(e.agent().chatHistory.empty());
    EXPECT_FALSE(e.project().format);  // the call was for the closed project
    EXPECT_FALSE(e.batching());
    EXPECT_EQ(e.history().size(), 0u);  // the closed project never comes back by undo
}
