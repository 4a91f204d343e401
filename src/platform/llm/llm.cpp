/*
 * Asks a language model server on this machine for a JSON object that follows a schema. generate
 * checks the address, posts what body builds and reads the reply as an event stream or as one JSON
 * completion. Both paths end in objectOf, so the caller gets an object or an exception. available
 * shares the address check but turns a failed request into false.
 */
#include "platform/llm/llm.h"

#include "document/json_coding.h"
#include "document/json_limits.h"
#include "platform/http/event_stream.h"
#include "platform/http/http.h"
#include "platform/log/log.h"

#include <cctype>

namespace tovik::llm {

namespace {

std::string lowered(std::string text) {
    // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "http://127.0.0.1:8080/" and "http://127.0.0.1:8080/v1" both give the
// server's root.
std::string root(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The callers append a path that starts with /v1, so one left here would be doubled. Trailing
    // slashes are already gone, which lets "/v1/" match too.
    if (url.size() >= 3 && url.compare(url.size() - 3, 3, "/v1") == 0) url.resize(url.size() - 3);
    return url;
}

const std::string kFormatSentence = "Resposta do modelo local fora do formato esperado";

// A chat completion: the answer is the first choice's message.
struct Message {
    std::string content;
    static constexpr auto fields() { return std::tuple{coding::field("content", &Message::content)}; }
};
struct Choice {
    Message message;
    static constexpr auto fields() { return std::tuple{coding::field("message", &Choice::message)}; }
};
struct Completion {
    // Left undecoded so that each path reads the first entry as its own type: Choice for a whole
    // answer, StreamedChoice for a stream.
    std::vector<Json> choices;
    static constexpr auto fields() { return std::tuple{coding::field("choices", &Completion::choices)}; }
};

// A streamed completion: the first choice's pieces, in order.
struct Delta {
    coding::IfFits<std::string> content;
    static constexpr auto fields() { return std::tuple{coding::field("content", &Delta::content)}; }
};
struct StreamedChoice {
    coding::IfFits<Delta> delta;
    static constexpr auto fields() { return std::tuple{coding::field("delta", &StreamedChoice::delta)}; }
};

// The content a streamed answer carries, up to its "[DONE]"; a stream cut
// before it, or an error event, is a failure.
std::string streamedContent(std::string_view stream) {
    std::string content;
    for (const http::Event& event : http::events(stream)) {
        // The only successful way out; events after the marker are ignored.
        if (event.data == "[DONE]") return content;
        checkPeerJson(event.data, kFormatSentence);
        auto piece = answerJson(event.data);
        if (!piece) throw TovikError(kFormatSentence, "um evento que não é JSON");
        // Tested before the event is read as a completion, so the user sees the server's own
        // message and not the general format sentence.
        if (auto said = errorMessage(*piece))
            throw TovikError("O modelo local respondeu com um erro: " + diagnosis::redactedStart(*said, 300),
                             "erro no meio da resposta");
        auto chunk = fromAnswer<Completion>(*piece, kFormatSentence);
        if (chunk.choices.empty()) continue;  // usage and timings come alone
        auto choice = fromAnswer<StreamedChoice>(chunk.choices.front(), kFormatSentence);
        // Both levels are tested, so a chunk that carries no text adds nothing and the stream goes
        // on.
        if (choice.delta.value && choice.delta.value->content.value) content += *choice.delta.value->content.value;
        // Bounds the joined text, which many small events could build up. The test follows each
        // append, so the text passes the limit by one piece at most.
        if (content.size() > kPeerJsonMaxBytes) throw TovikError(kFormatSentence, "resposta grande demais");
    }
    throw TovikError(kFormatSentence, "a resposta acabou antes de [DONE]");
}

// The answer's content read as the JSON object it must be.
nlohmann::ordered_json objectOf(const std::string& content) {
    // Parse errors and the two throws inside leave as one TovikError: the general sentence for the
    // user, the exact reason as detail.
    try {
        // The content is JSON text inside a JSON string, so its nesting does not show in the outer
        // answer and is checked here before parsing.
        if (jsonNestsDeeperThan(content)) throw std::runtime_error("o conteúdo está aninhado fundo demais");
        nlohmann::ordered_json value = nlohmann::ordered_json::parse(content);
        if (!value.is_object()) throw std::runtime_error("não é um objeto");
        return value;
    } catch (const std::exception& e) {
        throw TovikError(kFormatSentence, e.what());
    }
}

}  // namespace

// Judges the address by its text alone, with no name lookup. It accepts plain http to ::1,
// localhost or a full 127.x.x.x address; both available and generate depend on it before they
// send.
bool isLoopback(const std::string& url) {
    std::string text = lowered(url);
    if (!text.starts_with("http://")) return false;
    std::string rest = text.substr(7);
    std::string authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string::npos) return false;
    std::string host;
    if (authority.starts_with("[")) {
        auto close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
        // Only this short spelling passes; longer ways to write the same IPv6 address are refused.
        return host == "::1";
    }
    host = authority.substr(0, authority.find(':'));
    if (host == "localhost") return true;
    // 127.a.b.c with four decimal parts
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    size_t start = 0;
    // The <= lets a trailing dot start one more, empty part, so "127.0.0.1." is refused instead of
    // counting as four parts.
    while (start <= host.size()) {
        size_t dot = host.find('.', start);
        std::string part = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Three digits at most also keeps stoi below from overflowing.
        if (part.empty() || part.size() > 3) return false;
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        if (std::stoi(part) > 255) return false;
        ++parts;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // Short forms such as "127.1" stop at two parts and are refused.
    return parts == 4;
}

// An address outside this machine gives false without a request; a transport failure or any status
// but 200 gives false as well.
bool available(const Server& server, double timeout) {
    if (!isLoopback(server.url)) return false;
    http::Request request;
    request.url = root(server.url) + "/v1/models";
    request.timeout = timeout;
    try {
        return http::send(request).status == 200;
    } catch (const TovikError&) {
        return false;
    }
}

nlohmann::ordered_json body(const Server& server, const Generation& generation) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // With no model name the key is left out altogether, not sent empty.
    if (!server.model.empty()) out["model"] = server.model;
    // The schema goes into the prompt too: grammar-constrained decoding keeps
    // the form, and the field descriptions tell the model what to write.
    out["messages"] = nlohmann::ordered_json::array({
        {{"role", "system"}, {"content", generation.instructions}},
        {{"role", "user"},
         {"content", generation.prompt + "\n\nResponda só com JSON neste esquema:\n" + generation.schema.dump()}},
    });
    out["response_format"] = {{"type", "json_schema"},
                              {"json_schema",
                               {{"name", generation.schemaName}, {"schema", generation.schema}, {"strict", true}}}};
    // Streamed, so that a silent server is told apart from one that writes:
    // the stall time bounds every silence, the wait for the first byte too.
    out["stream"] = true;
    return out;
}

nlohmann::ordered_json generate(const Server& server, const Generation& generation) {
    // Comes first, so the prompt is not sent to another machine.
    if (!isLoopback(server.url))
        throw TovikError("O modelo local precisa de um endereço neste computador (127.0.0.1).",
                         "servidor de modelo fora deste computador recusado");
    http::Request request;
    request.method = "POST";
    request.url = root(server.url) + "/v1/chat/completions";
    request.headers = {{"content-type", "application/json"}};
    request.body = body(server, generation).dump();
    request.timeout = generation.timeout;
    request.stallTimeout = http::peerStall();
    request.cancel = generation.cancel;
    http::Response response = http::send(request);

    // The reply's content type decides, not what was asked for: a server that ignores "stream" and
    // answers with one JSON document is read below. So is an error status, even when it comes as
    // an event stream.
    if (response.status == 200 && http::isEventStream(response.header("content-type").value_or("")))
        return objectOf(streamedContent(response.body));
    checkPeerJson(response.body, kFormatSentence);
    auto answer = answerJson(response.body);
    // Looked at before JSON is required, so a 500 with an HTML page still reports its status, with
    // the start of the raw body in place of an error message.
    if (response.status != 200) {
        auto said = answer ? errorMessage(*answer) : std::nullopt;
        throw TovikError("O modelo local respondeu " + std::to_string(response.status) + ": " + diagnosis::redactedStart(said.value_or(response.body), 300),
                         "o chat completion falhou");
    }
    if (!answer) throw TovikError(kFormatSentence, "a resposta não é JSON");
    // Only the first choice counts; the others may be of any shape.
    auto completion = fromAnswer<Completion>(*answer, kFormatSentence);
    if (completion.choices.empty()) throw TovikError(kFormatSentence, "sem choices");
    // The message content is itself JSON text, so it needs this second parse.
    return objectOf(fromAnswer<Choice>(completion.choices.front(), kFormatSentence).message.content);
}

}  // namespace tovik::llm
