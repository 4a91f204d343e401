/*
 * Makes, reads and writes identifiers held as sixteen bytes in the order of their text. `parse`
 * reverses `text`, and both place the dashes by fixed position.
 */
#include "document/uuid.h"

#include <random>

namespace tovik {

Uuid Uuid::random() {
    // Each thread seeds its own engine once, on its first call, so calls need no lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    Uuid id;
    std::uint64_t high = engine(), low = engine();
    for (int i = 0; i < 8; ++i) {
        // Highest byte first: i = 0 shifts by 56 and i = 7 by 0.
        id.bytes_[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        id.bytes_[8 + i] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    // Only the top bits are replaced: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
    id.bytes_[6] = (id.bytes_[6] & 0x0F) | 0x40;  // version 4
    id.bytes_[8] = (id.bytes_[8] & 0x3F) | 0x80;  // RFC 4122 variant
    return id;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    int byte = 0;
    for (size_t i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Reading i + 1 stays in range: every group has an even length, so no pair straddles a
        // dash and the last one sits at 34 and 35.
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        id.bytes_[byte++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return id;
}

std::string Uuid::text() const {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes_[i] >> 4];
        out += digits[bytes_[i] & 15];
    }
    return out;
}

}  // namespace tovik
