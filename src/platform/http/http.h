#pragma once
// A small blocking HTTP client over libcurl, for worker threads. It speaks
// only http and https, follows no redirects and never prints or logs what it
// sends (request headers carry keys). A transport failure throws TovikError;
// any HTTP status, 200 or not, is a response for the caller to read.
#include "document/tovik_error.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What must move within `Request::stallTimeout`.
inline constexpr std::int64_t kStallBytes = 1024;

// The stall time of a peer that answers a question (Claude, the local model,
// a transcription server): MERVEX_PEER_STALL seconds when set, else this.
inline constexpr double kPeerStall = 30;
double peerStall();

// Keeps the TLS library from tearing itself down at exit, under threads
// still ending: called first thing in a program, before any request.
void noCleanupAtExit();

// One field of a multipart/form-data body: a plain value, or a file sent
// from `path` (read while sending) under `filename`.
struct Part {
    std::string name;
    std::string value;
    std::optional<std::string> path;
    std::optional<std::string> filename;
    std::optional<std::string> contentType;
};

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;          // sent as it is when `parts` is empty
    std::vector<Part> parts;   // a multipart body when not empty
    double timeout = 600;      // whole exchange, seconds
    double connectTimeout = 0; // 0: bounded by `timeout` only
    // Polled while the exchange runs; setting it ends the request with
    // `Cancelled`.
    const std::atomic<bool>* cancel = nullptr;
    // When set, the body goes into this file and the response's `body` stays
    // empty. The file is created (or emptied) when the answer's body starts,
    // or at the end of an answer without one: an exchange that fails before
    // (a refused redirect, no connection) leaves it as it was.
    std::optional<std::filesystem::path> saveTo;
    // The body goes after what `saveTo` already holds (a resumed download).
    bool append = false;
    // Follows up to five redirects (a download address that sends on to its
    // storage); with `secureOnly`, only to https.
    bool followRedirects = false;
    // The most body bytes taken (0: no bound); a larger answer ends the
    // request with `tooLarge`.
    std::uintmax_t maxBytes = 0;
    // Only https, save plain http to 127.0.0.1 (a peer on this machine);
    // anything else is refused before sending.
    bool secureOnly = false;
    // Seconds in which less than `kStallBytes` go either way (nothing, or a
    // trickle) that end the request with `stalled` (0: only `timeout`
    // bounds it). Checked about once a second.
    double stallTimeout = 0;
    // Seconds the peer may stay silent after the request went out, before
    // the answer's first byte (0: `stallTimeout`). Only a peer that cannot
    // show it is working (a transcription, which answers once done) gets
    // longer; a silent wait never lasts past this.
    double answerWithin = 0;
    // Told the bytes of the answer received so far and their total (0 while
    // unknown), now and then while the exchange runs.
    std::function<void(std::int64_t received, std::int64_t total)> progress;
};

struct Response {
    long status = 0;
    Headers headers;  // names lower-cased, in arrival order
    std::string body;

    // The first header of that (lower-case) name.
    std::optional<std::string> header(std::string_view name) const;
};

// Thrown when the exchange itself fails; `what()` is a sentence for the
// user, `detail()` names libcurl's reason and the host, never a header.
class TransportError : public TovikError {
public:
    // `insecureRedirect`: a redirect to a scheme the request does not take;
    // `certificate`: the peer's certificate is not trusted; `cut`: the
    // connection closed before the whole answer came; `stalled`: nothing
    // came for `stallTimeout` seconds; `silent`: no answer within
    // `answerWithin` (or the stall time) after the request went out.
    enum class Kind {
        connect,
        timeout,
        cancelled,
        refused,
        tooLarge,
        diskFull,
        insecureRedirect,
        certificate,
        cut,
        stalled,
        silent,
        other
    };
    TransportError(Kind kind, std::string sentence, std::string detail)
        : TovikError(std::move(sentence), std::move(detail)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Whether a header name or value could change the request's framing: any
// control character (CR and LF above all) or, in a name, a colon or space.
bool safeHeaderName(std::string_view name);
bool safeHeaderValue(std::string_view value);

// Whether `secureOnly` lets `url` through: https, or plain http whose host,
// as this layer parses the address (user info and all), is 127.0.0.1.
bool secureAddress(const std::string& url);

// Performs one exchange. Throws TransportError when no answer came back or
// the request was refused before sending (a header with control characters,
// a scheme other than http or https, plain http to another host when
// `secureOnly`) or the body outgrew `maxBytes` or could not be saved.
Response send(const Request& request);

// A run of exchanges with one server over one kept-open connection (the parts
// of a resumable upload): each `send` is `http::send`, with the same checks
// and peer verification, but the connection, its TLS session and the name
// lookup outlive it. A dropped connection is opened anew by the next send.
// One thread at a time.
class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Response send(const Request& request);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace tovik::http
