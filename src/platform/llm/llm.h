#pragma once
// The local language model: a server on this machine speaking the
// OpenAI-compatible chat API (llama.cpp's llama-server, Ollama). Guided
// generation sends the answer's JSON schema as `response_format` and returns
// the answer as a JSON value for the caller to decode. Only loopback
// addresses count as local, so a transcript never leaves the machine.
#include "document/tovik_error.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <string>

namespace tovik::llm {

struct Server {
    std::string url = "http://127.0.0.1:8080";  // base address, without /v1
    std::string model;                          // empty: the server's loaded model
};

// One request: the session's instructions, the prompt, and the answer's
// schema under a short name.
struct Generation {
    std::string instructions;
    std::string prompt;
    std::string schemaName;
    nlohmann::ordered_json schema;
    const std::atomic<bool>* cancel = nullptr;
    double timeout = 600;
};

// An http URL on 127.0.0.0/8, localhost or [::1].
bool isLoopback(const std::string& url);

// Whether the server answers GET /v1/models with 200 within `timeout` seconds.
bool available(const Server& server, double timeout = 1.5);

// The chat request sent for `generation` (exposed for tests).
nlohmann::ordered_json body(const Server& server, const Generation& generation);

// Sends one chat completion and returns the decoded JSON answer. Throws
// TovikError for a status other than 200 and for an answer that is not a
// JSON object; transport failures pass through as http::TransportError.
nlohmann::ordered_json generate(const Server& server, const Generation& generation);

}  // namespace tovik::llm
