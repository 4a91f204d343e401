/*
 * Turns bytes into padded base64 text and back, carrying three bytes or four characters at a time
 * through one 24-bit number. The encoder indexes the alphabet and the decoder uses a table
 * inverted from it, so the two directions cannot disagree.
 */
#include "platform/encoding/base64.h"

#include <array>

namespace tovik::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The signed element type lets -1 mark a byte outside the alphabet. '=' is such a byte, so padding
// anywhere but the tail is refused by the same test.
constexpr std::array<signed char, 256> decodeTable() {
    std::array<signed char, 256> t{};
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}

}  // namespace

std::string encoded(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending over its
    // neighbours' bits.
    auto byte = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(bytes[i])); };
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += {kAlphabet[v >> 18 & 63], kAlphabet[v >> 12 & 63], kAlphabet[v >> 6 & 63], kAlphabet[v & 63]};
    }
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = byte(i) << 16 | (two ? byte(i + 1) << 8 : 0u);
        out += {kAlphabet[v >> 18 & 63], kAlphabet[v >> 12 & 63], two ? kAlphabet[v >> 6 & 63] : '=', '='};
    }
    return out;
}

std::optional<std::string> decoded(std::string_view text) {
    static constexpr auto table = decodeTable();
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        unsigned n = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            int v = 0;
            // Padding leaves v at 0 and still shifts n, so "TQ==" gives 0x4D0000 and only its top
            // byte, "M", is written.
            if (!(last && k >= 4 - pad)) {
                v = table[static_cast<unsigned char>(text[i + k])];
                if (v < 0) return std::nullopt;
            }
            n = n << 6 | unsigned(v);
        }
        out += char(n >> 16 & 255);
        if (!last || pad < 2) out += char(n >> 8 & 255);
        if (!last || pad < 1) out += char(n & 255);
    }
    return out;
}

}  // namespace tovik::base64
