#pragma once
// The symbol images the screens name (the platform symbol names of the
// design, "wand.and.stars", "captions.bubble", …), drawn from the Material
// Icons font that Debian ships. One table maps each name to its glyph; a name
// without a row draws a plain dot and is logged once, so a missing row shows.
#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <string_view>

namespace tovik::ui::Icons {

// Where the font is read from.
inline constexpr const char* fontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Registers the font with Qt; false (and a log line) when it is missing.
bool load();
// Whether `symbol` has a row in the table.
bool known(std::string_view symbol);
// The symbol at `size` logical pixels in `colour`, for a device pixel ratio.
QPixmap pixmap(std::string_view symbol, double size, const QColor& colour, qreal ratio = 1);
// An icon with the normal and disabled looks of `colour`.
QIcon icon(std::string_view symbol, double size, const QColor& colour);

}  // namespace tovik::ui::Icons
