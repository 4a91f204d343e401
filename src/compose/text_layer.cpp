/*
 * Builds the layers of one timed text and adds them to a parent layer. The words are joined into
 * one string, laid out once, and cut into pictures of the whole text or of single words by byte
 * range. These go into a container together with the box and the highlight copies, each with its
 * own showing time. Effects on the text as a whole, such as entry, exit, loop and keyframes, act
 * on the container, so they carry all its parts along.
 */
#include "compose/text_layer.h"

#include "compose/layer_animations.h"
#include "compose/text_placement.h"

#include <cmath>
#include <numbers>

namespace tovik::Composer {

namespace {

// Negative amounts shrink the rectangle.
Rect grown(const Rect& r, double dx, double dy) { return {r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy}; }

// Byte ranges [first, second) of the words in the joined text.
std::vector<std::pair<std::size_t, std::size_t>> wordRanges(const std::vector<std::string>& texts) {
    // The extra byte steps over the joining space: "Oi mundo" gives 0 to 2 and 3 to 8.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t at = 0;
    for (const std::string& t : texts) {
        out.emplace_back(at, at + t.size());
        at += t.size() + 1;
    }
    return out;
}

}  // namespace

// Turns a UTF-16 position into a byte position, reading each character's length from its first
// byte; four-byte characters count as two units. In "a", a four-byte character and "b", position 3
// is byte 5. A position inside a pair lands after the character, and one past the end gives the
// size of the text.
std::size_t byteOffset(std::string_view s, std::size_t utf16) {
    std::size_t units = 0, i = 0;
    while (i < s.size() && units < utf16) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i = std::min(s.size(), i + length);
    }
    return i;
}

void addText(const TextRequest& r, Layer& parent) {
    // A NaN time also fails this comparison, so nothing is added for it.
    if (r.words.empty() || !(r.from < r.to)) return;
    const double W = parent.size.width, H = parent.size.height;

    std::vector<std::string> texts;
    for (const TextWord& w : r.words) texts.push_back(draw::validText(w.text));
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) text += (i ? " " : "") + texts[i];
    const auto ranges = wordRanges(texts);

    draw::StyledText styled;
    styled.text = text;
    styled.font = r.font;
    styled.color = r.color;
    styled.kern = r.kern;
    styled.align = r.align;
    // A given width is a fraction of the frame; otherwise 120 stays free, which leaves 960 of
    // 1080.
    styled.width = r.width ? W * *r.width : W - 120;
    // A text taller than the frame never shows whole where it stands: its
    // lines stop at the frame's height, so a long run without spaces is
    // drawn once into a picture no larger than the frame.
    styled.height = H;
    if (r.look.outline > 0) styled.outline = r.look.outline, styled.outlineColor = r.look.outlineColor;
    styled.shadow = r.look.shadow;
    if (r.look.gradient) styled.gradient = draw::Gradient{r.color, *r.look.gradient};
    std::size_t length16 = 0;
    // Counts UTF-16 units, the measure marks are given in: continuation bytes add nothing, the
    // first byte of a four-byte character adds two, other first bytes one.
    for (unsigned char c : text) length16 += (c & 0xC0) != 0x80 ? (c >= 0xF0 ? 2 : 1) : 0;
    for (const auto& [location, length] : r.marks) {
        // Marks past the end are skipped whole, and the second test catches a sum that wrapped
        // around.
        if (location + length > length16 || location + length < location) continue;
        styled.runs.push_back({byteOffset(text, location), byteOffset(text, location + length), r.look.accent, true});
    }
    if (r.accent)
        for (std::size_t i = 0; i < r.words.size(); ++i)
            if (r.words[i].emphasis) styled.runs.push_back({ranges[i].first, ranges[i].second, *r.accent, false});

    TextPlacement placed(styled, parent.size, r.x, r.y);
    Layer whole = placed.image(0, text.size());
    const Rect L = whole.frame();
    // The container is larger than the text box, which grows by only 12 and 4, so the box fits
    // inside it.
    Layer container = Layer::withFrame(grown(L, 16, 8));
    const Point origin{container.frame().x, container.frame().y};
    // Layers are placed in the parent's space, so their position is shifted by the container's
    // corner: x 300 in a container starting at 284 becomes 16.
    auto put = [&](Layer child) {
        child.position = {child.position.x - origin.x, child.position.y - origin.y};
        container.add(std::move(child));
    };

    if (r.box) {
        Layer box = Layer::withFrame(grown(L, 12, 4));
        box.background = r.look.box.value_or(draw::Color::black(0.6));
        // The radius is capped at half the height: a box 60 high with a radius of 40 gets 30.
        box.cornerRadius = std::min(box.size.height / 2, r.look.boxRadius);
        show(box, r.from, r.to);
        put(std::move(box));
    }
    if (r.animation != TextAnimation::typewriter) {
        show(whole, r.from, r.to);
        put(std::move(whole));
    } else {
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            Layer word = placed.image(ranges[i].first, ranges[i].second);
            // A typed word appears at its own start and stays to the end. One that starts before
            // the text shows at once, without the pop.
            show(word, std::max(r.from, r.words[i].start), r.to);
            if (r.pop && r.words[i].start > r.from) bounce(word, r.words[i].start, {0.7, 1.08, 1.0});
            put(std::move(word));
        }
    }
    if (r.highlight) {
        // The highlight is a second copy of each word in the lit colour, laid over the text that
        // stays visible. Existing runs are recoloured too, or accented words would keep their own
        // colour while lit.
        draw::StyledText lit = styled;
        lit.color = r.marker ? draw::Color::black() : *r.highlight;
        for (auto& run : lit.runs) run.color = lit.color;
        if (r.marker) lit.outline = 0;
        auto source = TextSource::make(std::move(lit));
        for (std::size_t i = 0; i < r.words.size(); ++i) {
            const double t = std::max(r.from, r.words[i].start);
            // A word is lit until the next one starts: starts at 1.0, 1.4 and 2.1 with an end at
            // 3.0 give 1.0 to 1.4, 1.4 to 2.1 and 2.1 to 3.0.
            const double e = i + 1 < r.words.size() ? r.words[i + 1].start : r.to;
            Layer word = placed.image(ranges[i].first, ranges[i].second, source);
            if (r.marker) {
                // The band is wider than the word by 2 on each side and lower by 4 at top and
                // bottom: 100 by 60 becomes 104 by 52.
                Layer band = Layer::withFrame(grown(word.frame(), 2, -4));
                band.background = *r.highlight;
                band.cornerRadius = 14;
                show(band, t, e);
                if (r.pop) bounce(band, t, {1.0, 1.06, 1.0});
                put(std::move(band));
            }
            show(word, t, e);
            if (r.pop) bounce(word, t, {1.0, 1.06, 1.0});
            put(std::move(word));
        }
    }
    // The turn goes onto an inner layer that takes over all the children, leaving the container's
    // own rotation untouched for the effects below.
    if (r.rotation != 0 && std::isfinite(r.rotation)) {
        Layer turned = Layer::withFrame({0, 0, container.size.width, container.size.height});
        turned.sublayers = std::move(container.sublayers);
        container.sublayers.clear();
        turned.rotation = -r.rotation * std::numbers::pi / 180;
        container.add(std::move(turned));
    }
    // Typed words have already popped one by one, so the container does not pop again.
    if (r.pop && r.animation != TextAnimation::typewriter) bounce(container, r.from, {0.8, 1.06, 1.0});
    if (r.animation && *r.animation != TextAnimation::typewriter)
        enter(container, *r.animation, r.from, r.inTime.value_or(0.35));
    if (r.exit) leave(container, *r.exit, r.to, r.outTime.value_or(0.3));
    if (r.loop) loop(container, *r.loop, r.from, r.to);
    if (!r.keys.empty()) {
        const Keyframe k0 = r.keys.front();
        move(container, r.keys, r.from, r.to, [&](const Keyframe& k) {
            // Keyframes are relative to the first one, because the text is already laid out at its
            // base place. On a width of 1080, x going from 0.5 to 0.6 moves it by 108, and scale
            // from 0.8 to 1.2 gives 1.5. A first scale of zero would give no finite ratio, so 1 is
            // used.
            double s = k.scale / k0.scale;
            return KeyDelta{W * (k.x - k0.x), H * (k.y - k0.y), std::isfinite(s) ? s : 1};
        });
    }
    parent.add(std::move(container));
}

// Gives the layer an overlay's content should be added to: the parent itself, or a new frame-sized
// layer inside it that carries the blend mode. The table is indexed by the overlay's blend value
// without a range check, so its order and length must follow that enumeration.
Layer& misturado(const Overlay& overlay, Layer& parent) {
    if (!overlay.blend) return parent;
    static constexpr draw::Blend modes[] = {draw::Blend::multiply,  draw::Blend::screen,    draw::Blend::overlay,
                                            draw::Blend::softLight, draw::Blend::hardLight, draw::Blend::darken,
                                            draw::Blend::lighten,   draw::Blend::colorDodge, draw::Blend::colorBurn,
                                            draw::Blend::difference};
    Layer mixed = Layer::withFrame({0, 0, parent.size.width, parent.size.height});
    mixed.blend = modes[static_cast<int>(*overlay.blend)];
    return parent.add(std::move(mixed));
}

}  // namespace tovik::Composer
