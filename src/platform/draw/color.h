#pragma once
// An sRGB colour with straight (not premultiplied) components from 0 to 1,
// and the "#RRGGBB" text every colour of a project is stored as.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::draw {

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // The colour of a stored text. The first character is dropped whatever it
    // is; the rest is read as a signed base-16 number whose low 24 bits are
    // RRGGBB. Anything unreadable (empty, a stray character, overflow) is the
    // accent yellow #FFD400. "#FFF" is therefore a blue, not white.
    static Color fromHex(std::string_view text);
    static Color white() { return {1, 1, 1, 1}; }
    static Color black(double alpha = 1) { return {0, 0, 0, alpha}; }

    // "#RRGGBB" in upper case, each channel × 255 cut toward zero (clamped to
    // 0–255 first, so out-of-range values cannot wrap).
    std::string hex() const;

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace tovik::draw
