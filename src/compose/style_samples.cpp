/*
 * Draws the first look at a style: the text is split into words, laid out once on a line up to
 * 1000 wide, and painted into a bitmap cut to the measured glyphs plus a margin. Both entry points
 * only turn their style or overlay into the arguments of one shared drawing function. That
 * function paints back to front: the box, the marker band behind the second word, then the glyphs.
 */
#include "compose/style_samples.h"

#include "compose/fonts.h"
#include "compose/text_look.h"
#include "document/unicode_text.h"
#include "platform/draw/canvas.h"
#include "platform/draw/text_layout.h"

#include <cmath>
#include <vector>

namespace tovik::Composer {

namespace {

constexpr double kMargin = 26;

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Runs of spaces give no empty words, since a piece is kept only when it has a length: "a  b"
    // yields "a" and "b".
    while (at <= text.size()) {
        std::size_t space = text.find(' ', at);
        if (space == std::string_view::npos) space = text.size();
        if (space > at) out.emplace_back(text.substr(at, space - at));
        at = space + 1;
    }
    return out;
}

Image sample(const std::vector<std::string>& words, const draw::Font& f, const draw::Color& color,
             const std::optional<draw::Color>& accent, bool marker, bool box, const TextLook& look, double kern) {
    if (words.size() < 2) return {};
    draw::StyledText styled;
    for (std::size_t i = 0; i < words.size(); ++i) styled.text += (i ? " " : "") + draw::validText(words[i]);
    styled.font = f;
    styled.color = color;
    styled.kern = kern;
    styled.align = draw::Align::left;
    styled.width = 1000;
    if (look.gradient) styled.gradient = draw::Gradient{color, *look.gradient};
    // With a marker the outline is left off the whole text, not just the marked word.
    if (look.outline > 0 && !marker) styled.outline = look.outline, styled.outlineColor = look.outlineColor;
    styled.shadow = look.shadow;
    // Byte range of the second word in the joined text. It is measured on the validated words
    // because those were joined: "Seu estilo aqui" gives 4 to 10.
    const std::size_t second = draw::validText(words[0]).size() + 1;
    const std::size_t secondEnd = second + draw::validText(words[1]).size();
    if (accent) styled.runs.push_back({second, secondEnd, marker ? draw::Color::black() : *accent, false});

    const draw::TextLayout layout(styled);
    const draw::Box g = layout.bounds(0, styled.text.size());
    const double w = std::floor(g.width + 2 * kMargin), h = std::floor(g.height + 2 * kMargin);
    // Written as a negation so that a NaN size is turned away along with sizes below one pixel.
    if (!(w >= 1 && h >= 1) || w > 16384 || h > 16384) return {};
    Image out{int(w), int(h)};
    {
        draw::Canvas canvas(out);
        // Layout coordinates land 26 pixels in from the bitmap's top-left corner.
        const draw::Matrix place = draw::Matrix::translation(kMargin, kMargin);
        if (box) canvas.fillRoundedBox(g.grownBy(12, 4), 18, look.box.value_or(draw::Color::black(0.6)), place, 1);
        if (accent && marker)
            canvas.fillRoundedBox(layout.bounds(second, secondEnd).grownBy(2, -4), 14, *accent, place, 1);
        // The glyph picture reaches 24 past the text on each side to hold outline and shadow,
        // which stays within the 26 of the margin.
        const draw::Box d = g.grownBy(24, 24);
        Image glyphs = layout.image(0, styled.text.size(), d);
        if (!glyphs.empty())
            canvas.drawImage(glyphs, draw::Matrix::translation(d.minX() + kMargin, d.minY() + kMargin), 1);
    }
    return out;
}

}  // namespace

Image captionSample(const CaptionStyle& style, const std::optional<std::string>& family, std::string_view text) {
    const std::string shown = style.upper ? unicode::uppercased(text) : std::string(text);
    std::optional<draw::Color> accent;
    if (style.highlight) accent = draw::Color::fromHex(style.color);
    // Spacing is a fraction of the font size, so 0.05 becomes a kern of 3.2 at size 64.
    return sample(words(shown), font(family, 64, style.weight), draw::Color::fromHex(style.text.value_or("#FFFFFF")),
                  accent, style.marker, style.box, TextLook(style), 64 * style.spacing.value_or(0));
}

Image textSample(const Overlay& overlay, const std::optional<std::string>& family) {
    const draw::Color colour = overlay.color ? draw::Color::fromHex(*overlay.color) : draw::Color::white();
    return sample(words(overlay.plain().text), font(overlay.font ? overlay.font : family, 64, overlay.weight), colour,
                  std::nullopt, false, overlay.box.value_or(false), TextLook(overlay, colour),
                  64 * overlay.spacing.value_or(0));
}

}  // namespace tovik::Composer
