#include "compose/caption_layers.h"

#include "compose/fonts.h"
#include "compose/layer_animations.h"
#include "compose/text_look.h"
#include "compose/text_placement.h"

#include <algorithm>

namespace tovik::Composer {

namespace {

Rect grown(const Rect& r, double dx, double dy) { return {r.x - dx, r.y - dy, r.width + 2 * dx, r.height + 2 * dy}; }

// One tier: its words' text and byte ranges, its placement and its container.
struct Tier {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    TextPlacement placed;
    Layer whole;
    Layer container;

    Tier(const std::vector<TextWord>& words, draw::StyledText styled, Size size, double x, double y)
        : placed(joined(words, styled), size, x, y) {
        std::size_t at = 0;
        for (const TextWord& w : words) {
            std::string t = draw::validText(w.text);
            ranges.emplace_back(at, at + t.size());
            at += t.size() + 1;
        }
        whole = placed.image(0, placed.source()->styled.text.size());
        container = Layer::withFrame(grown(whole.frame(), 16, 8));
    }

    static draw::StyledText joined(const std::vector<TextWord>& words, draw::StyledText styled) {
        styled.text.clear();
        for (std::size_t i = 0; i < words.size(); ++i) styled.text += (i ? " " : "") + draw::validText(words[i].text);
        return styled;
    }

    // Adds `child`, given in the parent's space, to the container.
    void put(Layer child) {
        Rect c = container.frame();
        child.position = {child.position.x - c.x, child.position.y - c.y};
        container.add(std::move(child));
    }
};

}  // namespace

std::size_t punchStart(const std::vector<TextWord>& words) {
    const std::size_t n = words.size();
    if (n < 3) return 0;
    for (std::size_t i = n / 2; i < n; ++i)
        if (words[i].emphasis) return i;
    return n - std::min<std::size_t>(3, (n + 1) / 2);
}

void tiered(const std::vector<TextWord>& words, double from, double to, const CaptionStyle& style,
            const std::optional<std::string>& family, double y, Layer& root) {
    // A reversed or empty window draws nothing (the punch line's start is
    // pulled before `to`, which would otherwise show it).
    if (!(from < to)) return;
    const std::size_t g = punchStart(words);
    const std::vector<TextWord> small(words.begin(), words.begin() + std::ptrdiff_t(g));
    const std::vector<TextWord> big(words.begin() + std::ptrdiff_t(g), words.end());
    if (big.empty()) return;
    const double W = root.size.width, H = root.size.height;

    std::string bigText;
    for (std::size_t i = 0; i < big.size(); ++i) bigText += (i ? " " : "") + draw::validText(big[i].text);
    const double m = draw::lineWidth(bigText, font(family, style.size, style.weight));
    const double factor = m <= 1 ? std::min(W - 140, 1.0) : std::min((W - 140) / m, 1.0);
    const double bigSize = style.size * factor;
    const draw::Color c = draw::Color::fromHex(style.text.value_or("#FFFFFF"));
    const double k = style.spacing.value_or(0);
    const TextLook look(style);
    const double x = style.x.value_or(0.5);

    auto tierText = [&](double size, const draw::Color& colour, bool outlined) {
        draw::StyledText s;
        s.font = font(family, size, style.weight);
        s.color = colour;
        s.align = draw::Align::center;
        s.kern = size * k;
        s.width = W - 120;
        if (outlined && look.outline > 0) s.outline = look.outline, s.outlineColor = look.outlineColor;
        if (outlined) s.shadow = look.shadow;
        if (look.gradient) s.gradient = draw::Gradient{colour, *look.gradient};
        return s;
    };

    if (!small.empty()) {
        const double smallSize = 0.46 * style.size;
        const double ySmall = y + (0.7 * smallSize + 0.62 * bigSize) / H;
        Tier tier(small, tierText(smallSize, c, true), root.size, x, ySmall);
        if (style.entrance == TextAnimation::typewriter) {
            for (std::size_t i = 0; i < small.size(); ++i) {
                Layer word = tier.placed.image(tier.ranges[i].first, tier.ranges[i].second);
                show(word, std::max(from, small[i].start), to);
                tier.put(std::move(word));
            }
        } else {
            show(tier.whole, from, to);
            tier.put(std::move(tier.whole));
            if (style.entrance) enter(tier.container, *style.entrance, from, 0.35);
        }
        if (style.exit) leave(tier.container, *style.exit, to, 0.3);
        root.add(std::move(tier.container));
    }

    const bool badge = std::any_of(big.begin(), big.end(), [](const TextWord& w) { return w.emphasis; });
    const double t = std::min(to - 0.2, std::max(from, big.front().start));
    const TextAnimation entrance = style.entrance.value_or(TextAnimation::rise);
    Tier tier(big, tierText(bigSize, badge ? draw::Color::fromHex("#0B1636") : c, !badge), root.size, x, y);
    if (badge) {
        Layer box = Layer::withFrame(grown(tier.whole.frame(), 12, 4));
        box.background = draw::Color::white();
        box.cornerRadius = std::min(box.size.height / 2, 16.0);
        show(box, t, to);
        tier.put(std::move(box));
    }
    if (entrance == TextAnimation::typewriter) {
        for (std::size_t i = 0; i < big.size(); ++i) {
            Layer word = tier.placed.image(tier.ranges[i].first, tier.ranges[i].second);
            show(word, std::max(t, big[i].start), to);
            if (style.pop && big[i].start > t) bounce(word, big[i].start, {0.7, 1.08, 1.0});
            tier.put(std::move(word));
        }
    } else {
        show(tier.whole, t, to);
        tier.put(std::move(tier.whole));
        if (style.pop) bounce(tier.container, t, {0.8, 1.06, 1.0});
        enter(tier.container, entrance, t, 0.35);
    }
    if (style.exit) leave(tier.container, *style.exit, to, 0.3);
    root.add(std::move(tier.container));
}

}  // namespace tovik::Composer
