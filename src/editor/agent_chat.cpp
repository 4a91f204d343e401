// One chat turn: the user's request, the project's state and the tools go to
// Claude; its tool calls run on the project and their results go back, until
// Claude answers without calls or 12 requests were sent. The whole turn is
// one undo step; one turn runs at a time, so tool results always pair with
// the calls of the answer just before them.
#include "ai/claude.h"
#include "document/json_coding.h"
#include "editor/ai_engines.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/reported.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

namespace {

constexpr const char* chatSystem =
    "Você é o editor de vídeo do TOVIK Mervex, um editor de Reels, Shorts e TikTok. Use as ferramentas para fazer o "
    "que a pessoa pedir no vídeo dela; tempos em segundos da timeline. Faça só o que foi pedido e, no fim, diga em "
    "uma ou duas frases, em português do Brasil, o que mudou.";

constexpr const char* chatLabel = "O Claude está editando…";

Claude::Json chatBody(const std::vector<Json>& history) {
    Claude::Json messages = Claude::Json::array();
    for (const Json& m : history) messages.push_back(Claude::Json(m));
    return {{"max_tokens", 16000},
            {"system", chatSystem},
            {"tools", Claude::Json(Agent::agentTools())},
            {"output_config", {{"effort", "medium"}}},
            {"messages", std::move(messages)}};
}

// A content block of a chat reply, as far as the chat reads it; the block
// itself is kept as it came, since the next request sends it back.
struct ChatBlock {
    coding::IfFits<std::string> type, name, id;
    coding::IfFits<Json> input;
    static constexpr auto fields() {
        using R = ChatBlock;
        using coding::field;
        return std::tuple{field("type", &R::type), field("name", &R::name), field("id", &R::id), field("input", &R::input)};
    }
};
struct ChatReply {
    coding::IfFits<std::vector<Json>> content;
    coding::IfFits<std::string> stop_reason;
    static constexpr auto fields() {
        return std::tuple{coding::field("content", &ChatReply::content), coding::field("stop_reason", &ChatReply::stop_reason)};
    }
};

}  // namespace

void Agent::chat(const std::string& text) {
    if (chatting_) {
        // A second turn would interleave its messages with the first's tool
        // results and split the undo step.
        editor_.setError("O Claude ainda está editando o pedido anterior. Espere ele terminar.");
        return;
    }
    std::vector<ChatLine> log = chatLog();
    log.push_back({"você", text});
    setChatLog(std::move(log));
    // A change still waiting out its pause stays a step of its own.
    editor_.flushPendingCommit();
    Editor::ProjectRef before = editor_.projectRef();
    editor_.setBatching(true);
    chatting_ = true;
    editor_.work(chatLabel, [this, text, before](CancelToken cancel) -> QCoro::Task<> {
        bool kept = true;
        try {
            kept = co_await chatTurn(text);
            if (cancel.cancelled()) co_return;
        } catch (...) {
            chatting_ = false;
            if (chatHistory.empty()) editor_.setBatching(false);
            else editor_.oneStep(before);
            throw;
        }
        chatting_ = false;
        // A closed project took its undo history along: the old state must
        // not come back as a step of the next one.
        if (kept) editor_.oneStep(before);
        else editor_.setBatching(false);
    });
    chatJob_ = editor_.trabalho();
}

void Agent::showChatStep(std::string text) {
    if (editor_.trabalho() == chatJob_) editor_.setBusy(std::move(text));
}

QCoro::Task<bool> Agent::chatTurn(std::string text) {
    chatHistory.push_back(
        Json{{"role", "user"}, {"content", "Estado atual do vídeo:\n" + agentState() + "\n\nPedido: " + text}});
    // Closing the project empties the conversation while a request waits;
    // what comes back then belongs to nothing.
    const std::size_t ours = chatHistory.size();
    auto emptied = [&] { return chatHistory.size() < ours; };
    for (int request = 0; request < chatRequestLimit; ++request) {
        showChatStep(chatLabel);
        auto send = [claude = aiEngines().providers().claude(), body = chatBody(chatHistory)] {
            return claude.send(body);
        };
        Claude::Json response = co_await onWorker(std::move(send));
        if (emptied()) co_return false;

        const ChatReply reply = maybeFromAnswer<ChatReply>(Json(response)).value_or(ChatReply{});
        Json content = Json::array();
        std::vector<ChatBlock> calls;
        for (const Json& block : reply.content.value.value_or(std::vector<Json>{})) {
            auto read = maybeFromAnswer<ChatBlock>(block);
            if (!read) continue;  // not an object
            content.push_back(block);
            if (read->type.value == "tool_use") calls.push_back(std::move(*read));
        }
        // The API refuses an empty content, and every later request would fail.
        if (!content.empty()) chatHistory.push_back(Json{{"role", "assistant"}, {"content", content}});
        const bool wantsTools = reply.stop_reason.value == "tool_use";
        // Without a call there is nothing to answer: a results message with
        // no block would be refused.
        if (!wantsTools || calls.empty()) {
            std::string said = Claude::text(response);
            if (!said.empty() || !wantsTools) {
                std::vector<ChatLine> log = chatLog();
                log.push_back({"Claude", said});
                setChatLog(std::move(log));
            }
            co_return true;
        }

        Json results = Json::array();
        for (const ChatBlock& call : calls) {
            std::string name = call.name.value.value_or("");
            // Input that is not an object reaches the tool as no arguments.
            Json arguments = call.input.value.value_or(Json::object());
            std::string shown = name;
            std::replace(shown.begin(), shown.end(), '_', ' ');
            showChatStep("O Claude está editando: " + shown + "…");
            Json block = Json::object();
            block["type"] = "tool_result";
            block["tool_use_id"] = call.id.value.value_or("");
            std::optional<std::string> failure;
            std::string result;
            try {
                result = co_await runTool(std::move(name), std::move(arguments));
            } catch (const std::exception& e) {
                failure = reported(e);
            }
            if (emptied()) co_return false;
            block["content"] = failure ? *failure : result;
            if (failure) block["is_error"] = true;
            results.push_back(std::move(block));
        }
        chatHistory.push_back(Json{{"role", "user"}, {"content", std::move(results)}});
    }
    co_return true;
}

}  // namespace tovik
