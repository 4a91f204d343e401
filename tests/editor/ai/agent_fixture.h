#pragma once
// Editors whose AI runs against a fake Anthropic server on 127.0.0.1 (a key
// in an in-memory keychain, no local model), with helpers that script
// Messages API answers and tool calls.
#include "ai/ai.h"
#include "editor/agent.h"
#include "editor/ai_engines.h"
#include "editor/editor_fixture.h"
#include "fake_http_server.h"
#include "platform/secrets/secrets.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

namespace tovik::testing {

using nlohmann::json;

// Runs one tool call of the agent to its end.
inline std::string tool(Editor& e, const std::string& name, const json& input) {
    std::optional<std::string> result;
    std::exception_ptr error;
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        try {
            result = co_await e.agent().runTool(name, Json(input));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> running = body();
    if (!spinUntil([&] { return done; })) throw std::runtime_error("tool call never ended");
    if (error) std::rethrow_exception(error);
    return *result;
}

class AgentTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        unsetenv("ANTHROPIC_API_KEY");
        aiSettings_ = folder_ / "ia.conf";
        Defaults(aiSettings_).setText(AI::localURLKey, "http://127.0.0.1:1");
        keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), "sk-ant-teste");
    }

    AiEngines engines() {
        AiEngines e;
        e.providers = [keys = keychain, settings = aiSettings_, url = anthropic.url()] {
            return AI::Providers(Claude(keys, settings, url), settings);
        };
        e.beats = [this](const fs::path&) { return beats; };
        return e;
    }
    // An editor showing `p` whose AI is the fake server.
    Editor& agentEditor(Project p, std::optional<EditorServices> with = std::nullopt,
                        std::optional<fs::path> file = std::nullopt) {
        Editor& e = opened(std::move(p), std::move(with), std::move(file));
        e.agent().setAiEngines(engines());
        return e;
    }
    void noKey() { keychain->remove(std::string(Claude::keyService), std::string(Claude::keyAccount)); }
    // Waits for the editor's long operations to end.
    static void finish(Editor& e) { ASSERT_TRUE(spinUntil([&] { return !e.busy() && !e.agent().chatting(); })); }

    // A Messages API reply with these content blocks.
    static json reply(json content, const char* stop) {
        return {{"id", "msg"}, {"type", "message"}, {"content", std::move(content)}, {"stop_reason", stop}};
    }
    static json textBlock(const std::string& text) { return {{"type", "text"}, {"text", text}}; }
    static json call(const std::string& id, const std::string& name, json input) {
        return {{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", std::move(input)}};
    }
    void answers(const json& r) { anthropic.reply("/v1/messages", {200, r.dump()}); }
    void answersAlways(const json& r) { anthropic.always("/v1/messages", {200, r.dump()}); }
    // The next typed task answer is this JSON value.
    void taskAnswers(const json& value) { answers(reply(json::array({textBlock(value.dump())}), "end_turn")); }

    std::vector<json> bodies() const {
        std::vector<json> out;
        for (const auto& r : anthropic.requests("/v1/messages")) out.push_back(json::parse(r.body));
        return out;
    }

    fake::HttpServer anthropic;
    std::shared_ptr<secrets::MemorySecrets> keychain = std::make_shared<secrets::MemorySecrets>();
    Silence::Beats beats;

private:
    fs::path aiSettings_;
};

}  // namespace tovik::testing
