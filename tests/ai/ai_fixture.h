#pragma once
// The AI tasks against fake peers: an Anthropic server and a local model
// server on 127.0.0.1, a key in an in-memory keychain and a private settings
// file. Helpers script typed answers and build small timed transcripts.
#include "ai/ai.h"
#include "fake_http_server.h"
#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace tovik::testing {

using nlohmann::json;

class AiTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("ANTHROPIC_API_KEY");
        char pattern[] = "/tmp/ai_test_XXXXXX";
        folder_ = mkdtemp(pattern);
        settings_ = folder_ / "ajustes.conf";
        local.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
        noProvider();
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    Claude claude() const { return Claude(keychain, settings_, anthropic.url()); }
    AI::Providers providers() const { return AI::Providers(claude(), settings_); }
    Defaults settings() const { return Defaults(settings_); }

    // Claude in use: a stored key.
    void useClaude(const std::string& key = "sk-ant-teste") {
        keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), key);
    }
    // No key; the local model answers.
    void useLocal() {
        keychain->remove(std::string(Claude::keyService), std::string(Claude::keyAccount));
        settings().setText(AI::localURLKey, local.url());
    }
    // No key, and nothing listens where the local model should be.
    void noProvider() {
        keychain->remove(std::string(Claude::keyService), std::string(Claude::keyAccount));
        settings().setText(AI::localURLKey, "http://127.0.0.1:1");
    }

    static json messagesReply(const std::string& text, const char* stop = "end_turn") {
        return {{"id", "msg_1"},
                {"type", "message"},
                {"content", json::array({{{"type", "text"}, {"text", text}}})},
                {"stop_reason", stop}};
    }
    // The next Claude answer is this JSON value.
    void claudeAnswers(const json& value) { anthropic.reply("/v1/messages", {200, messagesReply(value.dump()).dump()}); }
    void claudeAlways(const json& value) { anthropic.always("/v1/messages", {200, messagesReply(value.dump()).dump()}); }
    // The next local model answer is this JSON value.
    void localAnswers(const json& value) {
        json reply = {{"choices", json::array({{{"message", {{"role", "assistant"}, {"content", value.dump()}}}}})}};
        local.reply("/v1/chat/completions", {200, reply.dump()});
    }

    std::vector<json> claudeBodies() const {
        std::vector<json> out;
        for (const auto& r : anthropic.requests("/v1/messages")) out.push_back(json::parse(r.body));
        return out;
    }
    std::vector<json> localBodies() const {
        std::vector<json> out;
        for (const auto& r : local.requests("/v1/chat/completions")) out.push_back(json::parse(r.body));
        return out;
    }
    size_t requestsSent() const {
        return anthropic.requests("/v1/messages").size() + local.requests("/v1/chat/completions").size();
    }

    fake::HttpServer anthropic;
    fake::HttpServer local;
    std::shared_ptr<secrets::MemorySecrets> keychain = std::make_shared<secrets::MemorySecrets>();

private:
    std::filesystem::path folder_;
    std::filesystem::path settings_;
};

// A spoken line: its words spread evenly over [start, end).
struct Spoken {
    std::string text;
    double start;
    double end;
};

// A project whose one clip plays the whole main video, with the words of
// the lines in order.
inline Project timedTranscript(const std::vector<Spoken>& lines) {
    Project p;
    p.source = Url::file("/tmp/fala.mov");
    double last = 0;
    for (const auto& line : lines) {
        std::vector<std::string> pieces;
        std::string piece;
        for (char c : line.text + " ") {
            if (c == ' ') {
                if (!piece.empty()) pieces.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        double step = (line.end - line.start) / double(pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i)
            p.words.push_back(Word{pieces[i], line.start + step * double(i), line.start + step * double(i + 1) - 0.02});
        last = std::max(last, line.end);
    }
    Clip clip;
    clip.start = 0;
    clip.end = last + 1;
    p.clips.push_back(clip);
    return p;
}

// Sentences one after another, each `length` seconds with a 0.2 s pause.
inline Project transcript(const std::vector<std::string>& sentences, double length = 2.0) {
    std::vector<Spoken> lines;
    double t = 0;
    for (const auto& s : sentences) {
        lines.push_back({s, t, t + length});
        t += length + 0.2;
    }
    return timedTranscript(lines);
}

inline std::vector<std::string> texts(const Project& p) {
    std::vector<std::string> out;
    for (const auto& w : p.words) out.push_back(w.text);
    return out;
}

}  // namespace tovik::testing
