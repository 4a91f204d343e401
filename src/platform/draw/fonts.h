#pragma once
// Fonts as fontconfig knows them. Pango falls back silently to another
// family when a name is unknown, so whether a family is really installed is
// asked of fontconfig by exact name.
#include <string>
#include <string_view>
#include <vector>

namespace tovik::draw {

// A font to shape with: a fontconfig family, an em size in pixels and a
// CSS weight (100 thin … 400 regular … 700 bold … 900 black). The face
// nearest to the weight that the family has is used.
struct Font {
    std::string family;
    double size = 12;
    int weight = 400;
    friend bool operator==(const Font&, const Font&) = default;
};

// Every family name fontconfig lists (each face's names, deduplicated,
// sorted). Read once per run.
const std::vector<std::string>& installedFamilies();
// Whether fontconfig lists `family`, compared exactly as written.
bool hasFamily(std::string_view family);

}  // namespace tovik::draw
