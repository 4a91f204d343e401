#pragma once
// The letter weights the text and caption menus offer, on the 0–15 scale of
// `Composer::font`. A family without a weight draws the nearest it has.
#include <array>
#include <string_view>

namespace tovik::Composer {

struct FontWeight {
    std::string_view name;
    int weight;
};

// Light to heaviest; the heaviest is also what an unset weight draws.
inline constexpr std::array<FontWeight, 4> weights{{{"Fina", 3}, {"Normal", 5}, {"Negrito", 9}, {"Pesada", 15}}};

}  // namespace tovik::Composer
