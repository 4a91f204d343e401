#pragma once
// What the "Imagem e cor" group reads and writes, as functions of the
// project's colour adjustment and background: no widget, so each stored
// form is tested on its own. A colour write returns the value to store in
// `Project.color`; none means the video has no adjustment.
#include "document/color_adjust.h"
#include "document/records.h"

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

namespace tovik::ui::image {

using Color = std::optional<ColorAdjust>;

// What every reader shows: the adjustment, or the neutral one when none.
inline ColorAdjust shown(const Color& color) { return color.value_or(ColorAdjust()); }

// One of the four main values (brightness, contrast, saturation, warmth)
// set exactly; none when the result is the neutral adjustment.
Color withMain(const Color& color, double ColorAdjust::*field, double value);
// One of the eight finer values: absent below 0.005 in magnitude; none when
// the result is the neutral adjustment.
Color withFiner(const Color& color, std::optional<double> ColorAdjust::*field, double value);
// The strength of the look or LUT: absent from 0.999 up. Changes only an
// adjustment that exists, and never drops it for being neutral.
Color withStrength(const Color& color, double value);
// The LUT taken off, everything else kept (a neutral result stays stored).
Color withoutLut(const Color& color);

// The strength slider shows for a LUT, or a look drawn through a cube (a
// photo effect has no strength).
bool hasStrength(const Color& color);

// The preset the adjustment equals in every field, first match: its name
// and place; "Ajuste próprio" and no place when none does.
struct Look {
    std::string title;
    std::optional<std::size_t> position;
};
Look currentLook(const Color& color);
// The gallery's highlighted tile id: the position in decimal, or "".
std::string tileId(const Look& look);
// A picked tile: the colour to store (position 0: none; any other: the
// preset's whole adjustment), or nothing to change for an id that names no
// preset.
std::optional<Color> pickedTile(const std::string& id);

// "LUT: " and the file name without its extension.
std::string lutLine(const std::string& path);

// The background picker: "Original", then the kinds in their order.
inline constexpr int kOriginal = 0;
int backgroundIndex(const std::optional<Background>& background);
// What a choice does: set this background (none: the video's own), or ask
// for a picture.
struct AskPicture {};
using BackgroundChoice = std::variant<std::optional<Background>, AskPicture>;
BackgroundChoice backgroundChoice(int index, const std::optional<Background>& current);
// The colour well's value and fallback.
inline constexpr const char* kBackgroundColour = "#101820";
std::string backgroundColour(const std::optional<Background>& background);
// A colour picked in the well: kind colour with it, no picture.
Background colouredBackground(const std::string& hex);

}  // namespace tovik::ui::image
