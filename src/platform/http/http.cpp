#include "platform/http/http.h"

#include "platform/log/log.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tovik::http {

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
template <class T>
using Owned = std::unique_ptr<T, CurlDeleter>;

}  // namespace

void noCleanupAtExit() {
    // OpenSSL frees its tables from an exit handler while worker threads
    // that used it may still be ending, and each ending thread frees its
    // own share of them: the same memory twice. Only the first call counts.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

namespace {

void initialiseOnce() {
    // curl_global_init is not thread-safe; every first use goes through here.
    static std::once_flag once;
    std::call_once(once, [] {
        noCleanupAtExit();
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Scheme and host of a URL, for messages; empty parts when it does not parse.
std::pair<std::string, std::string> schemeAndHost(const std::string& url) {
    Owned<CURLU> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    auto part = [&](CURLUPart which) {
        char* text = nullptr;
        std::string out;
        if (curl_url_get(u.get(), which, &text, 0) == CURLUE_OK && text) out = text;
        curl_free(text);
        return out;
    };
    return {lowered(part(CURLUPART_SCHEME)), part(CURLUPART_HOST)};
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Where the body goes: the response's text or a file, with a bound. The
// file opens with the first byte of the body, so an exchange that ends
// before one leaves it untouched.
struct BodySink {
    std::string* text = nullptr;
    const std::filesystem::path* path = nullptr;
    bool append = false;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::uintmax_t maxBytes = 0;
    std::uintmax_t taken = 0;
    bool tooLarge = false;
    bool unwritable = false;
    int writeError = 0;  // errno of the failed open or write

    bool open() {
        if (file) return true;
        file.reset(std::fopen(path->c_str(), append ? "ab" : "wb"));
        if (!file) {
            unwritable = true;
            writeError = errno;
        }
        return bool(file);
    }
};

size_t collectBody(char* data, size_t size, size_t count, void* out) {
    auto* sink = static_cast<BodySink*>(out);
    const size_t n = size * count;
    sink->taken += n;
    if (sink->maxBytes && sink->taken > sink->maxBytes) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    if (sink->path) {
        if (!sink->open()) return 0;
        if (std::fwrite(data, 1, n, sink->file.get()) != n) {
            sink->unwritable = true;
            sink->writeError = errno;
            return 0;
        }
    } else {
        sink->text->append(data, n);
    }
    return n;
}

// What the progress callback watches: the caller's cancel and progress, and
// since when less than `kStallBytes` moved.
struct Watch {
    const Request* request = nullptr;
    Headers* headers = nullptr;
    std::chrono::steady_clock::time_point moved = std::chrono::steady_clock::now();
    curl_off_t bytes = 0;        // at `moved`
    curl_off_t headerBytes = 0;  // of the answer's header lines so far
    bool stalled = false;
    bool answering = false;   // the answer's first bytes came
    bool unanswered = false;  // stalled before the answer's first byte
};

size_t collectHeader(char* data, size_t size, size_t count, void* out) {
    std::string_view line(data, size * count);
    auto colon = line.find(':');
    auto* watch = static_cast<Watch*>(out);
    watch->headerBytes += curl_off_t(line.size());
    Headers* headers = watch->headers;
    if (line.starts_with("HTTP/")) {
        headers->clear();  // a new response (after a 100 Continue) starts over
    } else if (colon != std::string_view::npos) {
        auto value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        headers->emplace_back(lowered(line.substr(0, colon)), std::string(value));
    }
    return size * count;
}

int checkCancel(void* data, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* watch = static_cast<Watch*>(data);
    const Request& request = *watch->request;
    if (request.progress) request.progress(std::int64_t(received), std::int64_t(total));
    if (request.cancel && request.cancel->load()) return 1;
    if (request.stallTimeout > 0) {
        const auto now = std::chrono::steady_clock::now();
        const curl_off_t answered = received + watch->headerBytes;
        const curl_off_t moved = answered + sent;
        // Before the answer, the clock runs from the last bytes sent.
        const double allowed =
            answered == 0 && request.answerWithin > 0 ? request.answerWithin : request.stallTimeout;
        // The answer's first bytes start the stall clock afresh: the wait
        // for them had a bound of its own.
        const bool firstAnswer = answered > 0 && !watch->answering;
        if (answered > 0) watch->answering = true;
        if (moved >= watch->bytes + kStallBytes || firstAnswer) {
            watch->bytes = moved;
            watch->moved = now;
        } else if (now - watch->moved > std::chrono::duration<double>(allowed)) {
            watch->stalled = true;
            watch->unanswered = answered == 0;
            return 1;
        }
    }
    return 0;
}

[[noreturn]] void fail(CURLcode code, const char* buffer, const std::string& host) {
    std::string detail = std::string(curl_easy_strerror(code)) + (buffer[0] ? std::string(": ") + buffer : "") +
                         " (" + host + ")";
    switch (code) {
    case CURLE_ABORTED_BY_CALLBACK:
        throw TransportError(TransportError::Kind::cancelled, "Cancelado.", detail);
    case CURLE_OPERATION_TIMEDOUT:
        throw TransportError(TransportError::Kind::timeout, "O servidor " + host + " demorou demais para responder.",
                             detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        throw TransportError(TransportError::Kind::connect, "Não deu para conectar a " + host + ".", detail);
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The first address was checked before sending: only a redirect gets here.
        throw TransportError(TransportError::Kind::insecureRedirect,
                             "O servidor " + host + " redirecionou para um endereço que não é seguro.", detail);
    case CURLE_PEER_FAILED_VERIFICATION:
        throw TransportError(TransportError::Kind::certificate,
                             "O certificado de " + host + " não é confiável.", detail);
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        throw TransportError(TransportError::Kind::cut, "A conexão com " + host + " caiu no meio da resposta.",
                             detail);
    default:
        throw TransportError(TransportError::Kind::other, "A conexão com " + host + " falhou.", detail);
    }
}

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return std::nullopt;
}

bool safeHeaderName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c <= 0x20 || c == 0x7F || c == ':';
    });
}

bool safeHeaderValue(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](unsigned char c) {
        return (c < 0x20 && c != '\t') || c == 0x7F;
    });
}

struct Session::Handle {
    CURL* curl = nullptr;
    ~Handle() {
        if (curl) curl_easy_cleanup(curl);
    }
};

Session::Session() : handle_(std::make_unique<Handle>()) {}
Session::~Session() = default;

bool secureAddress(const std::string& url) {
    auto [scheme, host] = schemeAndHost(url);
    return (scheme == "https" && !host.empty()) || (scheme == "http" && host == "127.0.0.1");
}

namespace {

// The credentials a request carries become secrets of the log: a server that
// quotes one back in an error must not put it in the log or on the screen.
void keepCredentials(const Headers& headers) {
    for (const auto& [name, value] : headers) {
        const std::string key = lowered(name);
        if (key != "authorization" && key != "proxy-authorization" && key != "x-api-key" && key != "api-key" &&
            key != "cookie")
            continue;
        // "Bearer <token>": the token alone, so that its scheme's word stays readable.
        const std::size_t space = key.ends_with("authorization") ? value.find(' ') : std::string::npos;
        diagnosis::keepSecret(space == std::string::npos ? std::string_view(value) : std::string_view(value).substr(space + 1));
    }
}

}  // namespace

double peerStall() {
    const char* given = std::getenv("MERVEX_PEER_STALL");
    if (given && *given) {
        // Read with a point whatever the desktop's locale.
        double seconds = 0;
        const std::string_view text(given);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc() && end == text.data() + text.size() && seconds > 0) return seconds;
    }
    return kPeerStall;
}

Response send(const Request& request) {
    Session once;
    return once.send(request);
}

Response Session::send(const Request& request) {
    initialiseOnce();
    auto [scheme, host] = schemeAndHost(request.url);
    if (scheme != "http" && scheme != "https")
        throw TransportError(TransportError::Kind::refused, "Endereço de servidor inválido.",
                             "só se enviam endereços http e https");
    if (request.secureOnly && scheme == "http" && host != "127.0.0.1")
        throw TransportError(TransportError::Kind::refused, "O endereço " + host + " não é seguro (precisa de https).",
                             "http sem criptografia só vai para 127.0.0.1");
    for (const auto& [name, value] : request.headers)
        if (!safeHeaderName(name) || !safeHeaderValue(value))
            throw TransportError(TransportError::Kind::refused, "Um cabeçalho do pedido tem caracteres inválidos.",
                                 "header '" + (safeHeaderName(name) ? name : std::string("?")) +
                                     "' recusado antes de enviar");
    keepCredentials(request.headers);

    if (!handle_->curl) handle_->curl = curl_easy_init();
    if (!handle_->curl)
        throw TransportError(TransportError::Kind::other, "A conexão com " + host + " falhou.", "curl_easy_init");
    CURL* c = handle_->curl;
    // Every option of the last exchange is dropped; its open connection,
    // TLS session and name lookups stay for this one.
    curl_easy_reset(c);
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    Response response;

    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    if (request.followRedirects) {
        curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, request.secureOnly ? "https" : "http,https");
    }
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // A loopback peer (the local model, a test server) is never reached
    // through a proxy.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(request.timeout * 1000));
    if (request.connectTimeout > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeout * 1000));
    BodySink sink;
    sink.text = &response.body;
    sink.maxBytes = request.maxBytes;
    if (request.saveTo) {
        sink.path = &*request.saveTo;
        sink.append = request.append;
    }
    if (request.maxBytes) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, collectHeader);
    Watch watch{&request, &response.headers};
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &watch);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &watch);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, request.cancel || request.progress || request.stallTimeout > 0 ? 0L : 1L);
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");

    Owned<curl_slist> headers;
    auto addHeader = [&](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (next) {
            (void)headers.release();
            headers.reset(next);
        }
    };
    for (const auto& [name, value] : request.headers) addHeader(name + ": " + value);
    addHeader("Expect:");  // no 100-continue round trip before large bodies
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    Owned<curl_mime> mime;
    // The handle forgets this request's buffers, headers and body before they go.
    struct Forget {
        CURL* c;
        ~Forget() { curl_easy_reset(c); }
    } forget{c};
    if (!request.parts.empty()) {
        mime.reset(curl_mime_init(c));
        for (const auto& part : request.parts) {
            curl_mimepart* p = curl_mime_addpart(mime.get());
            curl_mime_name(p, part.name.c_str());
            if (part.path) {
                if (curl_mime_filedata(p, part.path->c_str()) != CURLE_OK)
                    throw TransportError(TransportError::Kind::refused, "Não deu para ler o arquivo a enviar.",
                                         *part.path);
            } else {
                curl_mime_data(p, part.value.data(), part.value.size());
            }
            if (part.filename) curl_mime_filename(p, part.filename->c_str());
            if (part.contentType) curl_mime_type(p, part.contentType->c_str());
        }
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    } else if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        if (request.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }

    CURLcode code = curl_easy_perform(c);
    if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw TransportError(TransportError::Kind::tooLarge, "O arquivo de " + host + " é grande demais.",
                             "corpo acima de " + std::to_string(request.maxBytes) + " bytes");
    if (watch.stalled && watch.unanswered) {
        const double allowed = request.answerWithin > 0 ? request.answerWithin : request.stallTimeout;
        throw TransportError(TransportError::Kind::silent,
                             "O servidor " + host + " não respondeu em " + std::to_string(std::lround(std::ceil(allowed))) + " s.",
                             "nada recebido em " + std::to_string(allowed) + " s (" + host + ")");
    }
    if (watch.stalled)
        throw TransportError(TransportError::Kind::stalled, "O servidor " + host + " parou de mandar dados.",
                             "menos de " + std::to_string(kStallBytes) + " bytes em " +
                                 std::to_string(request.stallTimeout) + " s (" + host + ")");
    // An answer without a body still leaves its (empty) file.
    if (request.saveTo && code == CURLE_OK && !sink.unwritable) sink.open();
    if (sink.file && !sink.unwritable && std::fflush(sink.file.get()) != 0) {
        sink.unwritable = true;
        sink.writeError = errno;
    }
    if (request.saveTo && sink.unwritable && sink.writeError == ENOSPC)
        throw TransportError(TransportError::Kind::diskFull, "O disco está cheio: não deu para gravar o arquivo baixado.",
                             request.saveTo->string());
    if (request.saveTo && sink.unwritable)
        throw TransportError(TransportError::Kind::refused, "Não deu para gravar o arquivo baixado.",
                             request.saveTo->string());
    if (code != CURLE_OK) fail(code, errorBuffer, host);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
}

}  // namespace tovik::http
