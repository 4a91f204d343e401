#include "compose/fonts.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tovik::Composer {

namespace {

// The system font and its Debian package (fonts-inter, installed by scripts/setup).
constexpr std::string_view kSystemDrawn = "Inter";

// Each menu family and the installed family drawn in its place (Debian
// package in the comment). Copperplate has no free look-alike and is not
// offered.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kFamilies{{
    {"Helvetica Neue", "Nimbus Sans"},            // fonts-urw-base35
    {"Avenir Next", "Open Sans"},                 // fonts-open-sans
    {"Futura", "URW Gothic"},                     // fonts-urw-base35
    {"Impact", "Roboto Condensed"},               // fonts-roboto
    {"Arial Black", "Roboto"},                    // fonts-roboto (its Black face)
    {"Montserrat", "Inter Display"},              // fonts-inter
    {"Poppins", "League Spartan"},                // fonts-league-spartan
    {"Bebas Neue", "Bebas Neue"},                 // fonts-bebas-neue
    {"Arial Rounded MT Bold", "Comfortaa"},       // fonts-comfortaa
    {"Gill Sans", "Gillius ADF"},                 // fonts-adf-gillius
    {"Trebuchet MS", "Noto Sans"},                // fonts-noto-core
    {"Verdana", "DejaVu Sans"},                   // fonts-dejavu
    {"Rockwell", "Roboto Slab"},                  // fonts-roboto-slab
    {"American Typewriter", "Courier Prime"},     // fonts-courier-prime
    {"Marker Felt", "Humor Sans"},                // fonts-humor-sans
    {"Chalkboard SE", "Comic Neue"},              // fonts-comic-neue
    {"Noteworthy", "Dancing Script"},             // fonts-dancingscript
    {"Georgia", "Noto Serif"},                    // fonts-noto-core
    {"Didot", "GFS Didot"},                       // fonts-gfs-didot
    {"Baskerville", "Baskervald ADF Std"},        // fonts-adf-baskervald
    {"Copperplate", ""},
    {"Menlo", "DejaVu Sans Mono"},                // fonts-dejavu
}};

// The 0–15 scale of a family's faces as CSS weights; the nearest face is drawn.
int familyWeight(int w) {
    static constexpr int css[16] = {100, 100, 200, 300, 400, 400, 500, 500, 600, 700, 800, 800, 900, 900, 900, 900};
    return css[std::clamp(w, 0, 15)];
}

int systemWeight(int w) {
    if (w < 4) return 300;
    if (w < 6) return 400;
    if (w < 8) return 600;
    if (w < 10) return 700;
    if (w < 13) return 800;
    return 900;
}

}  // namespace

std::optional<std::string> installedFamily(std::string_view family) {
    for (const auto& [name, drawn] : kFamilies)
        if (name == family) {
            if (!drawn.empty() && draw::hasFamily(drawn)) return std::string(drawn);
            return std::nullopt;
        }
    if (draw::hasFamily(family)) return std::string(family);
    return std::nullopt;
}

draw::Font font(const std::optional<std::string>& family, double size, std::optional<int> weight) {
    const int w = weight.value_or(15);
    if (family && *family != kSystemFamily)
        if (auto drawn = installedFamily(*family)) return {*drawn, size, familyWeight(w)};
    // Without Inter, fontconfig's own sans-serif stands in.
    std::string system = draw::hasFamily(kSystemDrawn) ? std::string(kSystemDrawn) : "sans-serif";
    return {system, size, systemWeight(w)};
}

const std::vector<std::string>& fonts() {
    static const std::vector<std::string> list = [] {
        std::vector<std::string> out{std::string(kSystemFamily)};
        for (const auto& [name, drawn] : kFamilies)
            if (!drawn.empty() && draw::hasFamily(drawn)) out.emplace_back(name);
        return out;
    }();
    return list;
}

}  // namespace tovik::Composer
