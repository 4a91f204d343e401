#pragma once
// The look of a drawn text beyond its font and colour: outline, shadow or
// glow, box and gradient fill, and the colour of its marked words.
#include "document/caption_style.h"
#include "document/overlay.h"
#include "platform/draw/color.h"
#include "platform/draw/text_layout.h"

#include <optional>

namespace tovik::Composer {

struct TextLook {
    double outline = 5;  // width outside the letters; 0 or less: none
    draw::Color outlineColor = draw::Color::black();
    std::optional<draw::Shadow> shadow;
    std::optional<draw::Color> box;  // none: black at 60 %
    double boxRadius = 18;           // the box's largest corner radius
    std::optional<draw::Color> gradient;
    draw::Color accent = draw::Color::fromHex("#FFD400");

    // The default look: outline 5 in black, radius 18, yellow accent.
    TextLook() = default;
    // A caption style's look: a glow in the caption colour wins over a shadow.
    explicit TextLook(const CaptionStyle& style);
    // A text overlay's look with its letters in `color`: a glow in that colour wins over the shadow fields.
    TextLook(const Overlay& overlay, const draw::Color& color);

    friend bool operator==(const TextLook&, const TextLook&) = default;
};

}  // namespace tovik::Composer
