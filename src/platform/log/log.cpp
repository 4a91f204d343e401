#include "platform/log/log.h"

#include "document/tovik_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <regex>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace tovik::diagnosis {

namespace {

constexpr const char* kFolderName = "TOVIK Mervex";
constexpr const char* kHidden = "[removido]";
// An entry's part past this is dropped, once its secrets are gone: the log
// stays small and each entry quick to clean of shaped secrets.
constexpr std::size_t kLongest = 16 * 1024;

std::mutex writing;  // one process writes whole lines, in order

// The secrets kept, longest first (so that one holding another goes whole).
// A few hundred at most: the oldest go past that, as a long session renews
// its tokens.
constexpr std::size_t kSecretsKept = 256;
constexpr std::size_t kShortestSecret = 4;
std::mutex secretsLock;
std::vector<std::string>& secrets() {
    static std::vector<std::string> kept;
    return kept;
}
std::vector<std::string>& secretsInOrder() {  // oldest first
    static std::vector<std::string> order;
    return order;
}

// A piece this long of a held secret tells too much of it.
constexpr std::size_t kShortestTell = 6;

// Whether `text` ends with a start of `secret` that tells too much: what a
// cut made elsewhere leaves (a body kept to its first bytes).
std::optional<std::size_t> endingStartOf(std::string_view text, std::string_view secret) {
    if (secret.size() <= kShortestTell) return std::nullopt;  // any such piece is the whole, gone already
    const std::string_view head = secret.substr(0, kShortestTell);
    const std::size_t from = text.size() >= secret.size() ? text.size() - secret.size() + 1 : 0;
    for (std::size_t at = text.find(head, from); at != std::string_view::npos; at = text.find(head, at + 1))
        if (secret.starts_with(text.substr(at))) return at;
    return std::nullopt;
}

std::string withoutSecrets(std::string text) {
    std::lock_guard lock(secretsLock);
    for (const std::string& secret : secrets())
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + std::strlen(kHidden)))
            text.replace(at, secret.size(), kHidden);
    for (const std::string& secret : secrets())
        if (auto at = endingStartOf(text, secret)) {
            text.replace(*at, std::string::npos, kHidden);
            break;
        }
    return text;
}

// Where to cut `text` to at most `most` bytes: on a character's first byte,
// and before a removal mark the cut would split.
std::size_t cutPoint(std::string_view text, std::size_t most) {
    if (text.size() <= most) return text.size();
    std::size_t at = most;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    const std::string_view mark = kHidden;
    for (std::size_t start = at >= mark.size() ? at - mark.size() + 1 : 0; start < at; ++start)
        if (text.substr(start, mark.size()) == mark) return start;
    return at;
}

std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Continuation lines of a detail stay indented under their entry.
std::string indented(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        out += c;
        if (c == '\n') out += "    ";
    }
    return out;
}

void append(const std::filesystem::path& path, const std::string& line) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size + line.size() > limit) {
        std::filesystem::path previous = path;
        previous += ".1";
        std::filesystem::rename(path, previous, error);
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data += n;
        left -= std::size_t(n);
    }
    ::close(fd);
}

// Whether `lower` (ASCII lower case) holds any of `needles`.
bool holdsAny(std::string_view lower, const std::vector<std::string_view>& needles) {
    for (std::string_view needle : needles)
        if (lower.find(needle) != std::string_view::npos) return true;
    return false;
}

// Whether `text` has a run of at least `length` letters, digits or '_'.
bool hasWordRun(std::string_view text, std::size_t length) {
    std::size_t run = 0;
    for (char c : text) {
        run = (std::isalnum(static_cast<unsigned char>(c)) || c == '_') ? run + 1 : 0;
        if (run >= length) return true;
    }
    return false;
}

}  // namespace

std::filesystem::path file() {
    std::filesystem::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".local" / "state";
    } else {
        return {};
    }
    return base / kFolderName / "mervex.log";
}

void keepSecret(std::string_view value) {
    if (value.size() < kShortestSecret) return;
    std::lock_guard lock(secretsLock);
    auto& kept = secrets();
    if (std::find(kept.begin(), kept.end(), value) != kept.end()) return;
    auto& order = secretsInOrder();
    if (order.size() == kSecretsKept) {
        kept.erase(std::find(kept.begin(), kept.end(), order.front()));
        order.erase(order.begin());
    }
    order.emplace_back(value);
    kept.insert(std::upper_bound(kept.begin(), kept.end(), value,
                                 [](std::string_view a, const std::string& b) { return a.size() > b.size(); }),
                std::string(value));
}

namespace {

// `text` with anything shaped like a key, a token or a password replaced.
std::string withoutShapedSecrets(std::string_view text) {
    using std::regex;
    constexpr auto options = regex::ECMAScript | regex::icase | regex::optimize;
    // Order matters: a whole Authorization value goes first, then named
    // values, then anything shaped like a key wherever it stands.
    // Each rule runs only where a word it needs is in the text: regular
    // expressions over a long detail cost far more than these scans, and what
    // a rule puts in ("[removido]") never makes another rule's word or run.
    struct Rule {
        regex pattern;
        std::string replacement;
        std::vector<std::string_view> needs;  // any of them, lower case; none: a long word run
    };
    static const Rule rules[] = {
        {regex(R"(((?:proxy-)?authorization)\s*[:=]\s*[^\r\n]*)", options), std::string("$1: ") + kHidden, {"authorization"}},
        {regex(R"(\b(bearer|basic)\s+[A-Za-z0-9._~+/=\-]+)", options), std::string("$1 ") + kHidden, {"bearer", "basic"}},
        {regex(R"(\b(x-api-key|api[-_]?key|key|access[-_]?token|refresh[-_]?token|token|password|passwd|senha|secret|client[-_]?secret|signature)(["']?\s*[:=]\s*["']?)[^\s"'&,;]+)",
               options),
         std::string("$1$2") + kHidden,
         {"key", "token", "password", "passwd", "senha", "secret", "signature"}},
        // A signed token (header.payload.signature) wherever it stands, all
        // three segments at once: a short signature is no less a secret.
        {regex(R"(\beyJ[A-Za-z0-9_\-]*(?:\.[A-Za-z0-9_\-]*){1,2})", options), kHidden, {"eyj"}},
        {regex(R"(\b(?:sk|pk|rk)-[A-Za-z0-9_\-]{8,})", options), kHidden, {"sk-", "pk-", "rk-"}},
        {regex(R"(\b(?=[A-Za-z0-9_]*[0-9])(?=[A-Za-z0-9_]*[A-Za-z])[A-Za-z0-9_]{32,}\b)", options), kHidden, {}},
    };
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool longRun = hasWordRun(text, 32);
    std::string out(text);
    for (const Rule& rule : rules) {
        if (rule.needs.empty() ? !longRun : !holdsAny(lower, rule.needs)) continue;
        out = std::regex_replace(out, rule.pattern, rule.replacement);
    }
    return out;
}

// How far past a cut the shaped rules still look, so that a key that
// straddles the cut matches whole and goes.
constexpr std::size_t kPastTheCut = 1024;

}  // namespace

std::string redacted(std::string_view text) { return withoutShapedSecrets(withoutSecrets(std::string(text))); }

std::string redactedStart(std::string_view raw, std::size_t most) {
    std::string text = withoutSecrets(std::string(raw));
    if (text.size() > most + kPastTheCut) text.resize(most + kPastTheCut);
    text = withoutShapedSecrets(text);
    text.resize(cutPoint(text, most));
    return text;
}

void note(std::string_view sentence, std::string_view detail) {
    try {
        std::filesystem::path path = file();
        if (path.empty()) return;
        auto clean = [](std::string_view text) { return indented(redactedStart(text, kLongest)); };
        std::string line = stamp() + " [" + std::to_string(::getpid()) + "] " + clean(sentence);
        if (!detail.empty()) line += "\n    " + clean(detail);
        line += '\n';
        std::lock_guard lock(writing);
        append(path, line);
    } catch (...) {
        // Nothing to tell: the log was the place to tell it.
    }
}

void note(const std::exception& error) {
    if (const auto* ours = dynamic_cast<const TovikError*>(&error)) {
        note(ours->what(), ours->detail());
        return;
    }
    note(std::string("unexpected ") + typeid(error).name(), error.what());
}

}  // namespace tovik::diagnosis
