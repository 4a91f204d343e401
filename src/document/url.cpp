/*
 * Checks, builds and takes apart URL texts, working byte by byte. `parse` accepts a text whose
 * characters and escapes are legal and keeps it unchanged, while `file` starts from a raw path and
 * escapes what it must. `path` reverses `file`, and `lastComponent` works on that decoded path, or
 * on the whole decoded text for other schemes.
 */
#include "document/url.h"

#include <cctype>

namespace tovik {

namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a digit that `isHex` has accepted. Either case works: 'F' lowers to 'f', 5 past 'a', and
// gives 15.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

bool isUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Characters that may stand unescaped somewhere in a URI reference.
bool isUriCharacter(unsigned char c) {
    if (isUnreserved(c)) return true;
    switch (c) {
        case ':': case '/': case '?': case '#': case '[': case ']': case '@':
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

// Decodes in one pass, so "%2541" gives "%41" and not "A". A '%' without two hex digits after it
// is copied as it stands.
std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must lie inside the text: in "a%4" the '%' is at 1 and 1 + 2 reaches the
            // size 3, so it is refused.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
            i += 2;
        } else if (!isUriCharacter(c)) {
            return std::nullopt;
        }
    }
    // A scheme, when there is one, starts with a letter.
    auto colon = text.find(':');
    auto slash = text.find('/');
    // A colon after the first slash belongs to the path, so "a/b:c" passes as a relative reference
    // while "1a:b" is refused for its scheme.
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        if (colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
        for (size_t i = 1; i < colon; ++i) {
            auto c = static_cast<unsigned char>(text[i]);
            if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
        }
    }
    return Url(std::string(text));
}

Url Url::file(std::string_view absolutePath) {
    static const char* digits = "0123456789ABCDEF";
    std::string text = "file://";
    for (unsigned char c : absolutePath) {
        if (isUnreserved(c) || c == '/' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' ||
            c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@') {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += digits[c >> 4];
            text += digits[c & 15];
        }
    }
    return Url(std::move(text));
}

bool Url::isFile() const noexcept { return text_.rfind("file:", 0) == 0; }

std::string Url::path() const {
    if (!isFile()) return {};
    std::string_view rest(text_);
    rest.remove_prefix(5);
    if (rest.rfind("//", 0) == 0) {
        rest.remove_prefix(2);
        auto slash = rest.find('/');  // skip the host ("localhost" or empty)
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    }
    // Cut before decoding, so an escaped "%3F" stays part of the file name.
    auto end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    return percentDecode(rest);
}

std::string Url::lastComponent() const {
    std::string p = isFile() ? path() : percentDecode(text_);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace tovik
