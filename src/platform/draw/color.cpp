/*
 * Turns stored colour text into components and back. Reading drops one character, parses the rest
 * as a signed number and keeps its low 24 bits, with the accent colour standing in for text that
 * fails to parse. Writing cuts each component to a byte and ignores alpha.
 */
#include "platform/draw/color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace tovik::draw {

namespace {

constexpr std::int64_t kAccent = 0xFFD400;

// A signed base-16 integer filling the whole text, or nothing.
std::optional<std::int64_t> readSigned(std::string_view s) {
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN is reachable.
    std::int64_t value = 0;
    for (char c : s) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        // Division truncates toward zero, which rounds a negative bound up, so this lets through
        // exactly the values for which value * 16 - digit still fits.
        if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 16) return std::nullopt;
        value = value * 16 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart, so 8000000000000000 is readable only with a
    // minus sign.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

int channel(double v) {
    if (!(v > 0)) return 0;  // NaN too
    // Cut, not rounded: 0.5 gives 127.5 and so 7F.
    return int(std::min(255.0, std::trunc(std::min(v, 1.0) * 255)));
}

}  // namespace

Color Color::fromHex(std::string_view text) {
    std::int64_t value = kAccent;
    if (text.size() > 1) {
        // Dropping "the first character" means one whole UTF-8 character.
        size_t skip = 1;
        while (skip < text.size() && (static_cast<unsigned char>(text[skip]) & 0xC0) == 0x80) ++skip;
        if (skip < text.size()) value = readSigned(text.substr(skip)).value_or(kAccent);
    }
    // The unsigned cast keeps the two's complement bits, so "#-1" has all 24 low bits set and
    // reads as white.
    auto bits = static_cast<std::uint64_t>(value);
    return {double((bits >> 16) & 0xFF) / 255, double((bits >> 8) & 0xFF) / 255, double(bits & 0xFF) / 255, 1};
}

std::string Color::hex() const {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", channel(red), channel(green), channel(blue));
    return text;
}

}  // namespace tovik::draw
