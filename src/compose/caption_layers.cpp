/*
 * Splits a caption's words at the punch line, finds sizes at which both tiers fit the room
 * together, and adds one animated container per tier to the root layer. Measuring and drawing go
 * through the same helper type, so the boxes the fitting loop compares are built like the ones
 * finally shown. Sizes are settled first, then the pair is shifted into the room, and only then
 * are the drawn tiers built at their final heights. Heights grow upwards from the frame's bottom.
 */
#include "compose/caption_layers.h"

#include "compose/caption_fit.h"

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
    // Byte offsets into the joined text, one [first, end) pair per word; "ab" and "cde" give (0,
    // 2) and (3, 6).
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    TextPlacement placed;
    Layer whole;
    Layer container;

    Tier(const std::vector<TextWord>& words, draw::StyledText styled, Size size, double x, double y)
        : placed(joined(words, styled), size, x, y) {
        std::size_t at = 0;
        // The offsets hold only while this walk mirrors joined(): the same validText on each word
        // and one byte for the space between two.
        for (const TextWord& w : words) {
            std::string t = draw::validText(w.text);
            ranges.emplace_back(at, at + t.size());
            at += t.size() + 1;
        }
        whole = placed.image(0, placed.source()->styled.text.size());
        // The container is 16 wider than the image on each side and 8 taller above and below;
        // tiered() relies on that 8 for its overlap.
        container = Layer::withFrame(grown(whole.frame(), 16, 8));
    }

    static draw::StyledText joined(const std::vector<TextWord>& words, draw::StyledText styled) {
        styled.text.clear();
        for (std::size_t i = 0; i < words.size(); ++i) styled.text += (i ? " " : "") + draw::validText(words[i].text);
        return styled;
    }

    // Adds `child`, given in the parent's space, to the container.
    void put(Layer child) {
        // Subtracting the container's origin keeps the child where it stood in the parent, so the
        // container must still be at its original place.
        Rect c = container.frame();
        child.position = {child.position.x - c.x, child.position.y - c.y};
        container.add(std::move(child));
    }
};

}  // namespace

// An emphasised word in the first half is ignored: the search starts at n / 2. Without emphasis 3
// words give 1, 4 give 2, 5 give 2 and 10 give 7. The result is below n for any non-empty list.
std::size_t punchStart(const std::vector<TextWord>& words) {
    const std::size_t n = words.size();
    if (n < 3) return 0;
    for (std::size_t i = n / 2; i < n; ++i)
        if (words[i].emphasis) return i;
    return n - std::min<std::size_t>(3, (n + 1) / 2);
}

void tiered(const std::vector<TextWord>& words, double from, double to, const CaptionStyle& style,
            const std::optional<std::string>& family, double y, const TextRoom& room, std::string_view language,
            Layer& root) {
    // A reversed or empty window draws nothing (the punch line's start is
    // pulled before `to`, which would otherwise show it).
    if (!(from < to)) return;
    // With g at 0 there is no lead-in and the whole caption is drawn as the punch line; `big` is
    // empty only when `words` is.
    const std::size_t g = punchStart(words);
    std::vector<TextWord> small(words.begin(), words.begin() + std::ptrdiff_t(g));
    const std::vector<TextWord> big(words.begin() + std::ptrdiff_t(g), words.end());
    if (big.empty()) return;
    const double W = root.size.width, H = root.size.height;

    std::string bigText;
    for (std::size_t i = 0; i < big.size(); ++i) bigText += (i ? " " : "") + draw::validText(big[i].text);
    const double m = draw::lineWidth(bigText, font(family, style.size, style.weight));
    // Only ever shrinks: in a frame 1080 wide, text measuring 1880 gets 940 / 1880 = 0.5, and text
    // narrower than 940 keeps its size. The branch for m <= 1 avoids dividing by a zero width.
    const double factor = m <= 1 ? std::min(W - 140, 1.0) : std::min((W - 140) / m, 1.0);
    double bigSize = style.size * factor;
    const draw::Color c = draw::Color::fromHex(style.text.value_or("#FFFFFF"));
    const double k = style.spacing.value_or(0);
    const TextLook look(style);
    const double x = style.x.value_or(0.5);
    // Also true for an emphasised word in a caption of one or two words, where everything is punch
    // line.
    const bool badge = std::any_of(big.begin(), big.end(), [](const TextWord& w) { return w.emphasis; });

    // Both tiers share this style. Passing `outlined` as false drops the outline and the shadow,
    // which the dark letters on the white badge do without.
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
    auto bigStyled = [&](double size) { return tierText(size, badge ? draw::Color::fromHex("#0B1636") : c, !badge); };

    // The two containers, measured as drawn, overlap by their own growth so
    // that the tiers' images touch; the punch line's pop grows it about its
    // centre. The pair must fit the room: the lead-in shrinks (and breaks
    // long words) first, the punch line when the lead-in would get too small.
    const double overlap = 16, pop = style.pop ? 1.06 : 1, height = room.ceiling - room.floor;
    const double smallWanted = 0.46 * style.size;
    double smallSize = smallWanted;
    Rect bigBox, smallBox;
    // Each try measures the punch line, gives the lead-in what is left, and shrinks the punch line
    // if the result is refused.
    for (int attempt = 0; attempt < 12; ++attempt) {
        bigBox = Tier(big, bigStyled(bigSize), root.size, x, y).container.frame();
        const double bigTall = bigBox.height * pop;
        if (small.empty()) {
            if (bigTall <= height) break;
            // The upper bound of 0.95 makes every step a real reduction even when the box is
            // barely too tall.
            bigSize *= std::clamp(height / bigTall, 0.5, 0.95);
            continue;
        }
        const draw::StyledText lead = tierText(smallWanted, c, true);
        const double margin = lead.shadow ? lead.shadow->blur + 14 : 8;
        // Starts again from the original words at the wanted size, not from `small`, so the
        // lead-in can grow back once the punch line has shrunk. With a room of 400 and a punch
        // line of 250 it may take 400 - 250 + 16 = 166; the minimum of 1 keeps the room positive.
        FittedText fit = fitText(std::vector<TextWord>(words.begin(), words.begin() + std::ptrdiff_t(g)), lead.font, k,
                                 margin, false, root.size, std::max(height - bigTall + overlap, 1.0), language);
        small = std::move(fit.words);
        smallSize = fit.size;
        smallBox = Tier(small, tierText(smallSize, c, true), root.size, x, y).container.frame();
        const bool fits = bigTall + smallBox.height - overlap <= height;
        // A fitting pair is still refused while the lead-in is under 60 % of its wanted size,
        // until the punch line is down to half its width-fitted size.
        if (fits && (smallSize >= 0.6 * smallWanted || bigSize <= 0.5 * style.size * factor)) break;
        bigSize *= 0.88;
    }

    // The pair from the punch line's wanted place, moved into the room (its
    // floor wins when nothing fits).
    const double grow = bigBox.height * (pop - 1) / 2;
    const double smallBottom = bigBox.maxY() + grow - overlap;
    const double top = small.empty() ? bigBox.maxY() + grow : smallBottom + smallBox.height;
    double shift = 0;
    if (top > room.ceiling) shift = room.ceiling - top;
    // Checked after the ceiling so that the floor wins. In a room from 48 to 1872, a top at 1900
    // asks for -28; if the bottom was at 60 that would leave 32, so the shift becomes -12.
    if (bigBox.minY() - grow + shift < room.floor) shift = room.floor - (bigBox.minY() - grow);
    const double yBig = y + shift / H;

    if (!small.empty()) {
        // The box was measured at `y`, so the distance from its measured bottom to the wanted one,
        // as a fraction of the height, is what the centre moves.
        const double ySmall = y + (smallBottom - smallBox.minY() + shift) / H;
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
            // The lead-in enters only when the style names an entrance; the punch line falls back
            // to a rise.
            if (style.entrance) enter(tier.container, *style.entrance, from, 0.35);
        }
        if (style.exit) leave(tier.container, *style.exit, to, 0.3);
        root.add(std::move(tier.container));
    }

    // Leaves the punch line at least 0.2 s on screen: in a caption from 2 to 3, a first word
    // spoken at 2.9 brings it up at 2.8.
    const double t = std::min(to - 0.2, std::max(from, big.front().start));
    const TextAnimation entrance = style.entrance.value_or(TextAnimation::rise);
    Tier tier(big, bigStyled(bigSize), root.size, x, yBig);
    // The box goes into the container before the letters so that they lie over it, and its growth
    // of 12 and 4 stays inside the container's 16 and 8.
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
            // Words already due at `t` appear with the line and do not bounce.
            if (style.pop && big[i].start > t) bounce(word, big[i].start, {0.7, 1.08, 1.0});
            tier.put(std::move(word));
        }
    } else {
        show(tier.whole, t, to);
        tier.put(std::move(tier.whole));
        // The bounce is on the container, so the badge box scales with its letters; its peak of
        // 1.06 is the growth the fitting allowed for.
        if (style.pop) bounce(tier.container, t, {0.8, 1.06, 1.0});
        enter(tier.container, entrance, t, 0.35);
    }
    if (style.exit) leave(tier.container, *style.exit, to, 0.3);
    root.add(std::move(tier.container));
}

}  // namespace tovik::Composer
