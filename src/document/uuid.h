#pragma once
// A 128-bit identifier. Written as the canonical 36-character text in upper
// case; read in either case.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {

class Uuid {
public:
    // The nil identifier; records made in memory use `random()`.
    Uuid() = default;
    static Uuid random();
    static std::optional<Uuid> parse(std::string_view text);

    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const noexcept { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace tovik

template <>
struct std::hash<tovik::Uuid> {
    size_t operator()(const tovik::Uuid& id) const noexcept {
        size_t h = 1469598103934665603ull;
        for (auto b : id.bytes()) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
