#pragma once
// The font families of texts and captions. Projects keep the family names
// users chose from the menus ("Helvetica Neue", "Impact" …) so files move
// between machines; one table maps each to the installed family drawn in its
// place. "Sistema" is the default look, drawn with Inter.
#include "platform/draw/fonts.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::Composer {

inline constexpr std::string_view kSystemFamily = "Sistema";

// The font of a text: `family` at `size`, weight on the 0–15 scale (5
// regular, 9 bold, 15 the heaviest; 15 when unset). An unset family,
// "Sistema", or one neither in the table nor installed gives the system
// font, whose weight steps are light < 4, regular < 6, semibold < 8,
// bold < 10, heavy < 13 and black above.
draw::Font font(const std::optional<std::string>& family, double size, std::optional<int> weight);

// The families offered in the menus: "Sistema", then those of the 22 known
// families that can be drawn here, in their fixed order. Made once per run.
const std::vector<std::string>& fonts();

// The installed family that draws `family`: its table entry, else the
// family itself; nothing when neither is installed.
std::optional<std::string> installedFamily(std::string_view family);

}  // namespace tovik::Composer
