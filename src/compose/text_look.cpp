/*
 * Turns the optional fields of a caption style or text overlay into a complete look. Each
 * constructor fills unset fields with defaults and picks at most one shadow, with glow tested
 * first.
 */
#include "compose/text_look.h"

namespace tovik::Composer {

namespace {

std::optional<draw::Color> colour(const std::optional<std::string>& hex) {
    if (!hex) return std::nullopt;
    return draw::Color::fromHex(*hex);
}

}  // namespace

TextLook::TextLook(const CaptionStyle& style) {
    outline = style.outline.value_or(5);
    outlineColor = colour(style.outlineColor).value_or(draw::Color::black());
    if (style.glow.value_or(false))
        shadow = draw::Shadow{draw::Color::fromHex(style.color), 30, 0, 0};
    else if (style.shadow.value_or(false))
        shadow = draw::Shadow{draw::Color::black(0.8), 10, 0, -6};
    box = colour(style.boxColor);
}

TextLook::TextLook(const Overlay& o, const draw::Color& color) {
    outline = o.outline.value_or(5);
    outlineColor = colour(o.outlineColor).value_or(draw::Color::black());
    if (o.glow.value_or(false)) {
        shadow = draw::Shadow{color, 30, 0, 0};
    } else if (o.shadow.value_or(false)) {
        draw::Color c = o.shadowColor ? draw::Color::fromHex(*o.shadowColor) : draw::Color::black(0.8);
        // The distance becomes a negative vertical offset, so an unset distance gives -6.
        shadow = draw::Shadow{c, o.shadowBlur.value_or(10), 0, -o.shadowDistance.value_or(6)};
    }
    // With the box flag on, there is always a box colour, 60 % black if none is named. With it
    // off, a named colour is still kept, but boxOpacity is ignored.
    if (o.box.value_or(false)) {
        box = o.boxColor ? draw::Color::fromHex(*o.boxColor).withAlpha(o.boxOpacity.value_or(1))
                         : draw::Color::black(o.boxOpacity.value_or(0.6));
    } else {
        box = colour(o.boxColor);
    }
    boxRadius = o.boxRadius.value_or(18);
    gradient = colour(o.color2);
    accent = draw::Color::fromHex(o.accentHex());
}

}  // namespace tovik::Composer
