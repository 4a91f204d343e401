#pragma once
// Preview images of caption styles and text looks for the galleries and the
// sample sheets: a short text drawn with the style's font, colours, outline,
// shadow, gradient, box and highlight into a transparent image with a
// 26-pixel margin, by the same text drawing as the overlay tree.
#include "document/caption_style.h"
#include "document/overlay.h"
#include "platform/image/image.h"

#include <optional>
#include <string>
#include <string_view>

namespace tovik::Composer {

// The caption style on `text` at size 64; the second word is the
// highlighted one. An empty image for fewer than two words.
Image captionSample(const CaptionStyle& style, const std::optional<std::string>& family, std::string_view text);
// A text overlay's look on its own text at size 64, in `family` when the
// overlay names no font. An empty image for fewer than two words.
Image textSample(const Overlay& overlay, const std::optional<std::string>& family);

}  // namespace tovik::Composer
