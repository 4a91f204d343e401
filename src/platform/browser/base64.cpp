/*
 * Turns bytes into padded base64 and back, both directions resting on the one alphabet, from which
 * the decoding table is built at compile time.
 */
#include "platform/browser/base64.h"

#include "document/tovik_error.h"

#include <array>

namespace tovik::browser {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<signed char, 256> decodeTable() {
    std::array<signed char, 256> t{};
    // -1 marks a character outside the alphabet, line breaks and spaces included, and makes
    // unbase64 throw.
    for (auto& v : t) v = -1;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<signed char>(i);
    return t;
}

}  // namespace

std::string base64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16 |
                     unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left. "M" gives "TQ==" and "Ma" gives "TWE=": the missing bytes count
    // as zero bits and '=' fills the group to four.
    if (i < bytes.size()) {
        unsigned v = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string unbase64(std::string_view text) {
    static constexpr auto table = decodeTable();
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = table[static_cast<unsigned char>(c)];
        if (v < 0) throw TovikError("A resposta do navegador veio corrompida", "not base64");
        acc = acc << 6 | unsigned(v);
        bits += 6;
        // acc may overflow harmlessly, as no more than its low 12 bits are read. For "TQ==", 19
        // and 16 make 12 bits: the top 8 are 77, "M", and the 4 left over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(acc >> bits & 255);
        }
    }
    return out;
}

}  // namespace tovik::browser
