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
#include <system_error>
#include <typeinfo>
#include <unordered_set>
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
// Any run this long of a held secret goes wherever it stands: a server may
// quote a key back in pieces.
constexpr std::size_t kGram = 8;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::uint64_t gramAt(std::string_view text, std::size_t at) {
    std::uint64_t gram = 0;
    std::memcpy(&gram, text.data() + at, kGram);
    return gram;
}

bool letterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Only the ASCII letters and digits of `lower`: a key a peer echoes with
// spaces, dashes or any other characters between its own reads as itself.
std::string lettersAndDigits(std::string_view lower) {
    std::string out;
    for (char c : lower)
        if (letterOrDigit(c)) out += c;
    return out;
}

// Every kGram-byte run of the held secrets, lower case; rebuilt when a secret
// is kept. Under secretsLock.
struct Grams {
    bool current = false;
    std::unordered_set<std::uint64_t> runs;
    std::unordered_set<std::uint64_t> squeezedRuns;  // of the secrets' letters and digits alone
    std::vector<std::string> lowered;  // the secrets, lower case, longest first
};
Grams& grams() {
    static Grams g;
    return g;
}
const Grams& currentGrams() {
    Grams& g = grams();
    if (g.current) return g;
    g.runs.clear();
    g.squeezedRuns.clear();
    g.lowered.clear();
    for (const std::string& secret : secrets()) {
        g.lowered.push_back(lowerCopy(secret));
        const std::string& low = g.lowered.back();
        for (std::size_t at = 0; at + kGram <= low.size(); ++at) g.runs.insert(gramAt(low, at));
        const std::string squeezed = lettersAndDigits(low);
        for (std::size_t at = 0; at + kGram <= squeezed.size(); ++at) g.squeezedRuns.insert(gramAt(squeezed, at));
    }
    g.current = true;
    return g;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// `text` in lower case with its "%XX" escapes decoded, and for each byte of
// it the range of `text` it came from.
struct Decoded {
    std::string text;
    std::vector<std::size_t> from, to;
};
Decoded decoded(std::string_view text) {
    Decoded d;
    d.text.reserve(text.size());
    d.from.reserve(text.size());
    d.to.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = at + 1;
        char c = text[at];
        if (c == '%' && at + 2 < text.size()) {
            const int high = hexValue(text[at + 1]), low = hexValue(text[at + 2]);
            if (high >= 0 && low >= 0) {
                c = char(high * 16 + low);
                next = at + 3;
            }
        }
        d.text += lowerAscii(c);
        d.from.push_back(at);
        d.to.push_back(next);
        at = next;
    }
    return d;
}

// Where `text` (lower case) ends with a start of `secret` (lower case) that
// tells too much: what a cut made elsewhere leaves (a body kept to its first
// bytes).
std::optional<std::size_t> endingStartOf(std::string_view text, std::string_view secret) {
    if (secret.size() <= kShortestTell) return std::nullopt;  // any such piece is the whole, gone already
    const std::string_view head = secret.substr(0, kShortestTell);
    const std::size_t from = text.size() >= secret.size() ? text.size() - secret.size() + 1 : 0;
    for (std::size_t at = text.find(head, from); at != std::string_view::npos; at = text.find(head, at + 1))
        if (secret.starts_with(text.substr(at))) return at;
    return std::nullopt;
}

// Replaces each byte range marked in `hidden` with one removal mark.
std::string withMarked(const std::string& text, const std::vector<bool>& hidden) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (!hidden[at]) {
            out += text[at++];
            continue;
        }
        out += kHidden;
        while (at < text.size() && hidden[at]) ++at;
    }
    return out;
}

std::string withoutSecrets(std::string text) {
    std::lock_guard lock(secretsLock);
    const Grams& g = currentGrams();
    if (g.lowered.empty()) return text;
    // Whole secrets first, each its own mark, in any letter case.
    std::string lower = lowerCopy(text);
    for (const std::string& secret : g.lowered)
        for (std::size_t at = lower.find(secret); at != std::string::npos;
             at = lower.find(secret, at + std::strlen(kHidden))) {
            text.replace(at, secret.size(), kHidden);
            lower.replace(at, secret.size(), kHidden);
        }
    // Then any run of one that tells too much, plain or percent-encoded.
    const Decoded d = decoded(text);
    std::vector<bool> hidden(text.size(), false);
    auto hide = [&](std::size_t first, std::size_t last) {  // decoded bytes [first, last)
        for (std::size_t at = d.from[first]; at < d.to[last - 1]; ++at) hidden[at] = true;
    };
    bool any = false;
    if (!g.runs.empty())
        for (std::size_t at = 0; at + kGram <= d.text.size(); ++at)
            if (g.runs.contains(gramAt(d.text, at))) {
                hide(at, at + kGram);
                any = true;
            }
    // A run of one spelled out with anything between its characters ("s k -
    // a n t …"): the letters and digits alone, and where each came from.
    if (!g.squeezedRuns.empty()) {
        std::string squeezed;
        std::vector<std::size_t> at;  // the decoded byte of each
        for (std::size_t i = 0; i < d.text.size(); ++i)
            if (letterOrDigit(d.text[i])) {
                squeezed += d.text[i];
                at.push_back(i);
            }
        for (std::size_t i = 0; i + kGram <= squeezed.size(); ++i)
            if (g.squeezedRuns.contains(gramAt(squeezed, i))) {
                hide(at[i], at[i + kGram - 1] + 1);
                any = true;
            }
    }
    for (const std::string& secret : g.lowered) {
        if (secret.size() >= kGram) continue;
        for (std::size_t at = d.text.find(secret); at != std::string::npos; at = d.text.find(secret, at + 1)) {
            hide(at, at + secret.size());
            any = true;
        }
    }
    for (const std::string& secret : g.lowered)
        if (auto at = endingStartOf(d.text, secret)) {
            hide(*at, d.text.size());
            any = true;
            break;
        }
    return any ? withMarked(text, hidden) : text;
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
        grams().current = false;
    }
    order.emplace_back(value);
    grams().current = false;
    kept.insert(std::upper_bound(kept.begin(), kept.end(), value,
                                 [](std::string_view a, const std::string& b) { return a.size() > b.size(); }),
                std::string(value));
}

namespace {

// The shaped rules scan each text once, in time linear in its length: an
// error may quote a value of any length, and a pattern engine that recurses
// with the length ends the program on a long one.

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isTokenChar(char c) { return isWordChar(c) || c == '-'; }

// Longer than any word of a sentence in the languages the program speaks.
constexpr std::size_t kLongestWord = 24;

// Whether a word starts at `at` (the `\b` before a word character).
bool wordStarts(std::string_view text, std::size_t at) { return at == 0 || !isWordChar(text[at - 1]); }

bool namedAt(std::string_view text, std::size_t at, std::string_view name) {
    if (at + name.size() > text.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lowerAscii(text[at + i]) != name[i]) return false;
    return true;
}

std::size_t skipped(std::string_view text, std::size_t at, bool (*kind)(char)) {
    while (at < text.size() && kind(text[at])) ++at;
    return at;
}

struct Hit {
    std::size_t length = 0;  // of text replaced, from where the rule looked; 0: no match
    std::string replacement;
};
using Rule = Hit (*)(std::string_view text, std::size_t at);

// "Authorization: <anything to the line's end>", "Proxy-Authorization" too.
Hit authorizationValue(std::string_view text, std::size_t at) {
    std::size_t name = at;
    if (namedAt(text, at, "proxy-")) name += 6;
    if (!namedAt(text, name, "authorization")) return {};
    name += 13;
    std::size_t p = skipped(text, name, isSpace);
    if (p == text.size() || (text[p] != ':' && text[p] != '=')) return {};
    p = text.find_first_of("\r\n", p);
    if (p == std::string_view::npos) p = text.size();
    return {p - at, std::string(text.substr(at, name - at)) + ": " + kHidden};
}

// "Bearer <token>", "Basic <credentials>".
Hit schemeValue(std::string_view text, std::size_t at) {
    if (!wordStarts(text, at)) return {};
    for (std::string_view scheme : {std::string_view("bearer"), std::string_view("basic")}) {
        if (!namedAt(text, at, scheme)) continue;
        const std::size_t gap = at + scheme.size();
        const std::size_t value = skipped(text, gap, isSpace);
        if (value == gap) return {};
        const std::size_t end =
            skipped(text, value, [](char c) { return isWordChar(c) || std::string_view(".~+/=-").find(c) != std::string_view::npos; });
        if (end == value) return {};
        return {end - at, std::string(text.substr(at, scheme.size())) + " " + kHidden};
    }
    return {};
}

// Whether a named value looks like a secret rather than a word of a
// sentence ("senha: não confere", "token: inválido."): a digit or a sign in
// it, capitals inside it, or a length no word of a sentence has. Ordinary
// words, with their accents, a hyphen and closing punctuation, stay.
bool looksSecret(std::string_view value) {
    while (!value.empty() && std::string_view(".!?:)]}").find(value.back()) != std::string_view::npos)
        value.remove_suffix(1);
    if (value.empty()) return false;
    std::size_t letters = 0;
    bool upperInside = false, lowerSeen = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c >= 0x80) {  // a letter of another script or with an accent
            if ((c & 0xC0) != 0x80) ++letters;
            continue;
        }
        if (std::isalpha(c)) {
            ++letters;
            if (std::islower(c)) lowerSeen = true;
            else if (i > 0 && lowerSeen) upperInside = true;
            continue;
        }
        const bool joiner = (c == '-' || c == '\'') && i > 0 && i + 1 < value.size();
        if (!joiner) return true;  // a digit or a sign
    }
    return upperInside || letters > kLongestWord;
}

// A named value: "key=…", "\"password\": \"…\"", "token: …".
Hit namedValue(std::string_view text, std::size_t at) {
    static constexpr std::string_view names[] = {
        "x-api-key",     "api-key",      "api_key",       "apikey",        "key",           "access-token",
        "access_token",  "accesstoken",  "refresh-token", "refresh_token", "refreshtoken",  "token",
        "password",      "passwd",       "senha",         "secret",        "client-secret", "client_secret",
        "clientsecret",  "signature",
    };
    if (!wordStarts(text, at)) return {};
    for (std::string_view name : names) {
        if (!namedAt(text, at, name)) continue;
        std::size_t p = at + name.size();
        if (p < text.size() && (text[p] == '"' || text[p] == '\'')) ++p;
        p = skipped(text, p, isSpace);
        if (p == text.size() || (text[p] != ':' && text[p] != '=')) continue;
        p = skipped(text, p + 1, isSpace);
        if (p < text.size() && (text[p] == '"' || text[p] == '\'')) ++p;
        const std::size_t end =
            skipped(text, p, [](char c) { return !isSpace(c) && std::string_view("\"'&,;").find(c) == std::string_view::npos; });
        if (end == p || !looksSecret(text.substr(p, end - p))) continue;
        return {end - at, std::string(text.substr(at, p - at)) + kHidden};
    }
    return {};
}

// A signed token (header.payload.signature) wherever it stands, all three
// segments at once: a short signature is no less a secret.
Hit signedToken(std::string_view text, std::size_t at) {
    if (!wordStarts(text, at) || !namedAt(text, at, "eyj")) return {};
    std::size_t p = skipped(text, at + 3, isTokenChar);
    int dots = 0;
    while (dots < 2 && p < text.size() && text[p] == '.') {
        p = skipped(text, p + 1, isTokenChar);
        ++dots;
    }
    if (dots == 0) return {};
    return {p - at, kHidden};
}

// "sk-…", "pk-…", "rk-…" keys.
Hit prefixedKey(std::string_view text, std::size_t at) {
    if (!wordStarts(text, at) || at + 3 > text.size()) return {};
    if (!namedAt(text, at, "sk-") && !namedAt(text, at, "pk-") && !namedAt(text, at, "rk-")) return {};
    const std::size_t end = skipped(text, at + 3, isTokenChar);
    if (end - (at + 3) < 8) return {};
    return {end - at, kHidden};
}

// A whole word of 32 or more letters, digits and '_' with a digit and a
// letter in it.
Hit longKeyWord(std::string_view text, std::size_t at) {
    if (!isWordChar(text[at]) || !wordStarts(text, at)) return {};
    const std::size_t end = skipped(text, at, isWordChar);
    if (end - at < 32) return {};
    const std::string_view word = text.substr(at, end - at);
    const bool digit = std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    const bool letter = std::any_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
    if (!digit || !letter) return {};
    return {end - at, kHidden};
}

std::string applied(std::string_view text, Rule rule) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (Hit hit = rule(text, at); hit.length > 0) {
            out += hit.replacement;
            at += hit.length;
        } else {
            out += text[at++];
        }
    }
    return out;
}

// `text` with anything shaped like a key, a token or a password replaced.
std::string withoutShapedSecrets(std::string_view text) {
    // Order matters: a whole Authorization value goes first, then named
    // values, then anything shaped like a key wherever it stands. What a rule
    // puts in ("[removido]") never makes another rule's match.
    std::string out(text);
    for (Rule rule : {authorizationValue, schemeValue, namedValue, signedToken, prefixedKey, longKeyWord})
        out = applied(out, rule);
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
