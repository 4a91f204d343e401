/*
 * Folds the server-sent events of one reply into a single message object and returns it as a
 * status and JSON text, which Claude::send hands to Claude::reply just like an unstreamed body.
 * The loop in whole acts as a small state machine: message_start supplies the object, block events
 * fill its content by index, message_delta sets top-level fields and message_stop ends it. Tool
 * input is kept aside until its block stops, because its JSON arrives in pieces. Malformed events
 * throw Claude::Failure, while an error event returns at once with its own status.
 */
#include "ai/claude_stream.h"

#include "ai/claude.h"
#include "document/json_limits.h"
#include "platform/http/event_stream.h"

#include <map>

namespace tovik::claude_stream {

namespace {

using Json = Claude::Json;

[[noreturn]] void malformed(const std::string& why) { throw Claude::Failure(std::string(Claude::formatSentence), why); }

// The limits are checked before parsing, and a breach is rethrown as Claude::Failure with its text
// and detail kept. Parsing itself does not throw: broken JSON comes out discarded and fails the
// object test, as an array or a number does.
Json parsed(const std::string& data) {
    try {
        checkPeerJson(data, std::string(Claude::formatSentence));
    } catch (const TovikError& e) {
        throw Claude::Failure(e.what(), e.detail());
    }
    Json value = Json::parse(data, nullptr, false);
    if (!value.is_object()) malformed("um evento que não é um objeto JSON");
    return value;
}

// Gives a streamed error the HTTP status that statusSentence in claude.cpp chooses its wording by:
// overloaded_error becomes 529. A missing, non-string or unlisted type becomes 500.
long statusOf(const Json& error) {
    static const std::map<std::string, long> kStatus = {
        {"invalid_request_error", 400}, {"authentication_error", 401}, {"permission_error", 403},
        {"not_found_error", 404},       {"request_too_large", 413},    {"rate_limit_error", 429},
        {"overloaded_error", 529}};
    // A const Json must not be indexed with a missing key, so contains comes before each step
    // down.
    const Json* type = error.contains("error") && error["error"].is_object() && error["error"].contains("type")
                           ? &error["error"]["type"]
                           : nullptr;
    if (type && type->is_string())
        if (auto it = kStatus.find(type->get<std::string>()); it != kStatus.end()) return it->second;
    return 500;
}

// The block at `index` of the message's content.
Json& blockAt(Json& message, const Json& event) {
    if (!event.contains("index") || !event["index"].is_number_unsigned()) malformed("um bloco sem índice");
    const std::size_t index = event["index"].get<std::size_t>();
    Json& content = message["content"];
    if (!content.is_array() || index >= content.size()) malformed("um bloco fora da resposta");
    return content[index];
}

void append(Json& block, const char* field, const Json& piece) {
    if (!piece.is_string()) malformed(std::string("um pedaço de ") + field + " que não é texto");
    // A block may open without this field, or with null in it; the first piece then starts from an
    // empty string.
    if (!block.contains(field) || !block[field].is_string()) block[field] = "";
    block[field] = block[field].get<std::string>() + piece.get<std::string>();
}

}  // namespace

Whole whole(std::string_view stream) {
    Json message;
    std::map<std::size_t, std::string> inputs;  // tool input JSON, in pieces
    bool stopped = false;
    for (const http::Event& event : http::events(stream)) {
        if (event.name == "ping") continue;
        Json data = parsed(event.data);
        // The type inside the data wins; the event's own name serves only when the data has no
        // string type.
        const std::string type = data.contains("type") && data["type"].is_string() ? data["type"].get<std::string>() : event.name;
        if (type == "error") return {statusOf(data), event.data};
        if (type == "message_start") {
            if (!data.contains("message") || !data["message"].is_object()) malformed("message_start sem mensagem");
            message = std::move(data["message"]);
            if (!message.contains("content") || !message["content"].is_array()) message["content"] = Json::array();
        } else if (message.is_null()) {
            malformed("um evento antes de message_start");
        } else if (type == "content_block_start") {
            if (!data.contains("content_block") || !data["content_block"].is_object()) malformed("bloco vazio");
            message["content"].push_back(std::move(data["content_block"]));
            blockAt(message, data);  // the index must name the block just added
        } else if (type == "content_block_delta") {
            Json& block = blockAt(message, data);
            // Without a delta object the kind stays empty, and an empty or unknown kind changes
            // nothing.
            const Json& delta = data.contains("delta") && data["delta"].is_object() ? data["delta"] : Json::object();
            const std::string kind = delta.contains("type") && delta["type"].is_string() ? delta["type"].get<std::string>() : "";
            if (kind == "text_delta") append(block, "text", delta.value("text", Json()));
            else if (kind == "thinking_delta") append(block, "thinking", delta.value("thinking", Json()));
            else if (kind == "signature_delta") append(block, "signature", delta.value("signature", Json()));
            else if (kind == "input_json_delta") {
                const Json piece = delta.value("partial_json", Json());
                if (!piece.is_string()) malformed("um pedaço de entrada que não é texto");
                // A piece may break anywhere, so pieces are only joined here: {"a": and then 1}
                // parse as one object at content_block_stop. blockAt has already checked the
                // index.
                inputs[data["index"].get<std::size_t>()] += piece.get<std::string>();
            }
        } else if (type == "content_block_stop") {
            Json& block = blockAt(message, data);
            if (auto it = inputs.find(data["index"].get<std::size_t>()); it != inputs.end()) {
                // Joined text that is empty means an empty object, since parsed would refuse it.
                block["input"] = it->second.empty() ? Json::object() : parsed(it->second);
                inputs.erase(it);
            }
        } else if (type == "message_delta") {
            // Each key overwrites the message's own, which is how a late stop_reason reaches the
            // check in Claude::reply.
            if (data.contains("delta") && data["delta"].is_object())
                for (auto it = data["delta"].begin(); it != data["delta"].end(); ++it) message[it.key()] = it.value();
            if (data.contains("usage")) message["usage"] = data["usage"];
        } else if (type == "message_stop") {
            stopped = true;
            break;
        }
    }
    // Events that run out early mean a cut reply, so the partial message is dropped rather than
    // returned.
    if (!stopped) malformed("a resposta acabou antes de message_stop");
    return {200, message.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace tovik::claude_stream
