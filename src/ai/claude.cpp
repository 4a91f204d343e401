#include "ai/claude.h"

#include "ai/claude_stream.h"
#include "document/json_coding.h"
#include "document/json_limits.h"
#include "document/unicode_text.h"
#include "platform/defaults/defaults.h"
#include "platform/http/event_stream.h"
#include "platform/http/http.h"
#include "platform/log/log.h"
#include "platform/secrets/secrets.h"

#include <algorithm>
#include <cstdlib>

namespace tovik {

namespace {

// Why a reply stopped; a reason of another shape is no reason.
struct ReplyStop {
    coding::IfFits<std::string> stop_reason;
    static constexpr auto fields() { return std::tuple{coding::field("stop_reason", &ReplyStop::stop_reason)}; }
};

// A refusal's own words: {"error": {"message": …}} only.
struct ReplyErrorBody {
    std::string message;
    static constexpr auto fields() { return std::tuple{coding::field("message", &ReplyErrorBody::message)}; }
};
struct ReplyError {
    coding::IfFits<ReplyErrorBody> error;
    static constexpr auto fields() { return std::tuple{coding::field("error", &ReplyError::error)}; }
};

// The content blocks of a reply; only text blocks with text count.
struct ReplyBlock {
    coding::IfFits<std::string> type, text;
    static constexpr auto fields() { return std::tuple{coding::field("type", &ReplyBlock::type), coding::field("text", &ReplyBlock::text)}; }
};
struct ReplyBlocks {
    coding::IfFits<std::vector<coding::IfFits<ReplyBlock>>> content;
    static constexpr auto fields() { return std::tuple{coding::field("content", &ReplyBlocks::content)}; }
};

bool validUtf8(std::string_view text) { return unicode::encode(unicode::decode(text)) == text; }

// Any control character in a key could end the header and start another.
bool hasControl(std::string_view key) {
    for (char32_t c : unicode::decode(key))
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return true;
    return false;
}

std::string trimmed(std::string_view text) {
    std::u32string chars = unicode::decode(text);
    size_t first = 0, last = chars.size();
    while (first < last && unicode::isWhiteSpace(chars[first])) ++first;
    while (last > first && unicode::isWhiteSpace(chars[last - 1])) --last;
    return unicode::encode(std::u32string_view(chars).substr(first, last - first));
}

// A peer's JSON, or a discarded value when it is not JSON; an answer too
// large or too deep is refused before it is parsed.
Claude::Json parsedAnswer(std::string_view text) {
    try {
        checkPeerJson(text, std::string(Claude::formatSentence));
    } catch (const TovikError& e) {
        throw Claude::Failure(e.what(), e.detail());
    }
    return Claude::Json::parse(text, nullptr, false);
}

std::string statusSentence(long status, const Claude::Json& body, const std::string& raw) {
    switch (status) {
    case 401: return "Chave da Anthropic inválida (Configurações › Claude).";
    case 403: return "A chave não tem permissão para esse modelo.";
    case 429: return "Limite de uso do Claude: tente de novo em instantes.";
    case 529: return "O Claude está sobrecarregado: tente de novo em instantes.";
    default: break;
    }
    const std::string code = std::to_string(status);
    // Never followed: the key goes only to the address configured.
    if (status >= 300 && status < 400)
        return "Claude respondeu " + code + ", mandando o pedido para outro endereço; o app não segue "
               "redirecionamentos, para a chave não ir a outro lugar. Confira MERVEX_CLAUDE_URL.";
    std::string detail;
    auto refusal = maybeFromAnswer<ReplyError>(tovik::Json(body));
    if (refusal && refusal->error.value)
        detail = refusal->error.value->message;
    else if (validUtf8(raw))
        detail = raw;
    detail = trimmed(diagnosis::redactedStart(trimmed(detail), 300));
    if (detail.empty()) return "Claude respondeu " + code + " sem dizer o motivo: tente de novo em instantes.";
    return "Claude respondeu " + code + ": " + detail;
}

}  // namespace

Claude::Claude(std::shared_ptr<secrets::Store> secrets, std::optional<std::filesystem::path> settings,
               std::string endpoint)
    : secrets_(std::move(secrets)), settings_(std::move(settings)), endpoint_(std::move(endpoint)) {
    while (!endpoint_.empty() && endpoint_.back() == '/') endpoint_.pop_back();
}

std::string Claude::endpointFor(const char* variable) {
    if (!variable || !*variable) return std::string(defaultEndpoint);
    const std::string_view value(variable);
    // The value is not repeated: it may hold a password.
    auto refuse = [](const std::string& why) -> std::string {
        throw Failure(std::string(badEndpointSentence), "MERVEX_CLAUDE_URL recusado: " + why);
    };
    for (char c : value)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return refuse("espaço ou caractere de controle");
    // No user part: "https://a@b" would send the key to b, and a password
    // written there would travel with it.
    if (value.find('@') != std::string_view::npos) return refuse("usuário ou senha no endereço");
    if (value.substr(0, 8) == "https://") {
        const std::string_view host = value.substr(8, value.find_first_of("/?#", 8) - 8);
        if (host.empty() || host.front() == ':') return refuse("https sem servidor");
        return std::string(value);
    }
    for (std::string_view host : {std::string_view("http://127.0.0.1"), std::string_view("http://localhost")}) {
        if (value.substr(0, host.size()) != host) continue;
        std::string_view rest = value.substr(host.size());
        if (rest.empty()) return std::string(value);
        if (rest.front() != ':') continue;
        rest.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits && (digits == rest.size() || rest[digits] == '/')) return std::string(value);
    }
    return refuse("nem https nem http deste computador");
}

Claude Claude::standard() {
    try {
        return Claude(secrets::keychain(), std::nullopt, endpointFor(std::getenv("MERVEX_CLAUDE_URL")));
    } catch (const Failure& refused) {
        // Made all the same, so that what only asks whether Claude is on
        // works; every request says why none goes out.
        Claude c(secrets::keychain(), std::nullopt, std::string());
        c.refusal_ = refused.detail();
        return c;
    }
}

std::optional<std::string> Claude::key() const {
    if (const char* env = std::getenv("ANTHROPIC_API_KEY"); env && *env) {
        diagnosis::keepSecret(env);
        return std::string(env);
    }
    if (!secrets_) return std::nullopt;
    auto stored = secrets_->read(std::string(keyService), std::string(keyAccount));
    if (!stored || !validUtf8(*stored)) return std::nullopt;
    diagnosis::keepSecret(*stored);
    return stored;
}

bool Claude::enabled() const {
    if (!key()) return false;
    // A fresh read each time: the settings window may have just flipped it.
    Defaults defaults = settings_ ? Defaults(*settings_) : Defaults();
    return defaults.flag("usarClaude").value_or(true);
}

void Claude::save(const std::optional<std::string>& newKey) const {
    std::string value = newKey ? trimmed(*newKey) : std::string();
    if (value.empty()) {
        // Deleting a key that is not there is no failure, nor is a keychain
        // that cannot be reached.
        if (secrets_) secrets_->remove(std::string(keyService), std::string(keyAccount));
        return;
    }
    if (hasControl(value) || !validUtf8(value))
        throw Failure(std::string(badKeySentence), "chave recusada antes de guardar");
    // Written over the old item, never after deleting it: a failed write
    // keeps the key the user had.
    secrets::Outcome outcome = secrets_ ? secrets_->write(std::string(keyService), std::string(keyAccount), value)
                                        : secrets::Outcome{secrets::Outcome::Kind::noService, 0, "no store"};
    if (outcome.kind == secrets::Outcome::Kind::noService)
        throw Failure("Não deu para guardar a chave: este computador não tem um chaveiro do sistema "
                      "(Secret Service). Use a variável ANTHROPIC_API_KEY.",
                      outcome.detail);
    if (!outcome.ok())
        throw Failure("Não deu para guardar a chave (" + std::to_string(outcome.code) + ")", outcome.detail);
}

Claude::Json Claude::send(Json body, const std::atomic<bool>* cancel) const {
    if (refusal_) throw Failure(std::string(badEndpointSentence), *refusal_);
    auto apiKey = key();
    if (!apiKey) throw Failure(std::string(noKeySentence), "nenhuma chave em uso");
    if (hasControl(*apiKey)) throw Failure(std::string(badKeySentence), "chave recusada antes de enviar");

    if (!body.contains("model")) body["model"] = std::string(defaultModel);
    body["fallbacks"] = "default";
    // Streamed, so that the answer's first bytes come at once and a peer
    // that says nothing is told apart from one that is writing: the stall
    // time bounds every silence, the wait for the first byte too.
    body["stream"] = true;

    http::Request request;
    request.method = "POST";
    request.url = endpoint_ + "/v1/messages";
    request.timeout = 600;
    request.stallTimeout = http::peerStall();
    request.cancel = cancel;
    request.headers = {{"content-type", "application/json"},
                       {"x-api-key", *apiKey},
                       {"anthropic-version", "2026-10-21"},
                       {"anthropic-beta", "server-side-fallback-2026-07-01"}};
    // Stray bytes in a caller's text are sent as U+FFFD rather than failing.
    request.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);

    http::Response response = http::send(request);
    if (response.status == 200 && http::isEventStream(response.header("content-type").value_or(""))) {
        const claude_stream::Whole whole = claude_stream::whole(response.body);
        return reply(whole.status, whole.body);
    }
    return reply(response.status, response.body);
}

Claude::Json Claude::reply(long status, const std::string& body) {
    Json answer = parsedAnswer(body);
    if (!answer.is_object()) answer = Json::object();

    if (status == 200) {
        if (auto reason = fromJson<ReplyStop>(tovik::Json(answer)).stop_reason.value) {
            if (*reason == "refusal") throw Failure("O Claude recusou este pedido.", "stop_reason refusal");
            if (*reason == "max_tokens")
                throw Failure("A resposta do Claude ficou grande demais e foi cortada.", "stop_reason max_tokens");
        }
        return answer;
    }
    throw Failure(statusSentence(status, answer, body), "HTTP " + std::to_string(status));
}

std::string Claude::ping(const std::atomic<bool>* cancel) const {
    Json body = {{"max_tokens", 64},
                 {"output_config", {{"effort", "low"}}},
                 {"messages", Json::array({{{"role", "user"}, {"content", "Responda só: ok"}}})}};
    return text(send(std::move(body), cancel));
}

std::string Claude::text(const Json& response) {
    std::string out;
    auto read = maybeFromAnswer<ReplyBlocks>(tovik::Json(response));
    if (!read || !read->content.value) return out;
    for (const auto& block : *read->content.value)
        if (block.value && block.value->type.value == "text" && block.value->text.value) out += *block.value->text.value;
    return out;
}

Claude::Json Claude::typedBody(std::string_view system, std::string_view user, const Json& schema,
                               std::string_view effort, int maxTokens) {
    return {{"max_tokens", maxTokens},
            {"system", system},
            {"messages", Json::array({{{"role", "user"}, {"content", user}}})},
            {"output_config", {{"effort", effort}, {"format", {{"type", "json_schema"}, {"schema", schema}}}}}};
}

Claude::Json Claude::answerJson(const Json& response) {
    Json answer = parsedAnswer(text(response));
    if (answer.is_discarded()) throw Failure(std::string(formatSentence), "o texto da resposta não é JSON");
    return answer;
}

Claude::Json Claude::object(Json properties) {
    Json required = Json::array();
    for (auto it = properties.begin(); it != properties.end(); ++it) required.push_back(it.key());
    std::sort(required.begin(), required.end());
    return {{"type", "object"},
            {"properties", properties.is_null() ? Json::object() : std::move(properties)},
            {"required", required},
            {"additionalProperties", false}};
}

const Claude::Json& Claude::string() {
    static const Json fragment = {{"type", "string"}};
    return fragment;
}

const Claude::Json& Claude::integer() {
    static const Json fragment = {{"type", "integer"}};
    return fragment;
}

const Claude::Json& Claude::number() {
    static const Json fragment = {{"type", "number"}};
    return fragment;
}

}  // namespace tovik
