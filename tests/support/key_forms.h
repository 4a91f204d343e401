#pragma once
// A held key as a peer may quote it back, and the check that none of it is
// left: no run of eight of its characters, in any case, percent-decoded.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace tovik::testing {

// Split in two, its first half, upper case, percent-encoded.
inline std::vector<std::string> quotedForms(const std::string& key) {
    std::string upper = key, escaped;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (unsigned char c : key) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        escaped += hex;
    }
    const std::size_t half = key.size() / 2;
    return {key.substr(0, half) + " / " + key.substr(half), key.substr(0, half), upper, escaped};
}

// The first run of eight characters of `key` that a lower-case,
// percent-decoded reading of `text` shows, or nothing.
inline std::string runOfKey(const std::string& key, const std::string& text) {
    auto lower = [](std::string t) {
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    const std::string held = lower(key), seen = lower(decoded);
    for (std::size_t at = 0; at + 8 <= held.size(); ++at)
        if (seen.find(held.substr(at, 8)) != std::string::npos) return held.substr(at, 8);
    return {};
}

}  // namespace tovik::testing
