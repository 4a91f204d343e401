/*
 * Draws one card as a panel with texts over it, from a fixed layout for each kind. The layouts
 * give places as fractions of the frame, measured from the bottom, and a builder turns them into
 * layers added straight to the root. Panels are added before the texts that lie on them, so the
 * order of calls within a layout matters. A number card replaces its main text with a quick run of
 * steps that counts up to the typed value.
 */
#include "compose/card_layer.h"

#include "compose/fonts.h"
#include "compose/layer_animations.h"
#include "compose/text_layer.h"
#include "document/number_text.h"
#include "document/unicode_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tovik::Composer {

namespace {

constexpr double kEntrance = 0.35;

// The whole text must be a number: "1.234,5" gives 1234.5, while "12%", an empty text or a second
// comma gives nothing. Every dot is dropped, so "3.5" reads as 35.
std::optional<double> readNumber(const std::string& typed) {
    // Typed with dots between thousands and a decimal comma.
    std::string s;
    for (char c : typed)
        if (c != '.') s += c == ',' ? '.' : c;
    double value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Holds references to the overlay, the family and the root, so it must not outlive the call that
// builds it. The fields with defaults read `root` and `o` and have to stay declared after them.
struct CardBuilder {
    const Overlay& o;
    double to;
    draw::Color accent;
    const std::optional<std::string>& family;
    Layer& root;
    // `u` scales sizes given for a frame 1080 wide: 1 at that width, 2/3 at 720.
    double W = root.size.width, H = root.size.height, u = W / 1080;
    ExitAnimation exit = o.exit.value_or(ExitAnimation::fade);

    // `x` and `y` are the lower left corner; all four measures are fractions of the frame, while
    // the corner and border scale with `u`.
    void panel(double x, double y, double w, double h, double start) const {
        Layer p = Layer::withFrame({x * W, y * H, w * W, h * H});
        p.background = draw::Color::black(0.62);
        p.cornerRadius = 28 * u;
        p.borderColor = accent.withAlpha(0.8);
        p.borderWidth = 3 * u;
        show(p, start, to);
        enter(p, TextAnimation::rise, start, kEntrance);
        leave(p, exit, to, o.outTime.value_or(0.3));
        root.add(std::move(p));
    }

    // An empty text adds no layer, which lets the layouts pass a missing kicker, sub or item
    // without checking.
    void text(const std::string& s, double x, double y, double width, double size, draw::Color color, double start,
              TextAnimation animation) const {
        if (s.empty()) return;
        TextRequest r;
        r.words = {{s, start, false}};
        r.from = start, r.to = to;
        r.x = x, r.y = y, r.width = width;
        r.font = font(family, size * u, std::nullopt);
        r.color = color;
        r.animation = animation;
        r.exit = exit;
        r.outTime = o.outTime;
        addText(r, root);
    }

    void number(double from) const {
        // The kicker is split at '|' into what goes before and after the number: "+|km" gives "+"
        // and "km". Starting with one empty piece keeps pieces[0] valid without a kicker; pieces
        // after the second are ignored.
        std::vector<std::string> pieces{""};
        for (char c : o.kicker.value_or(""))
            if (c == '|') pieces.emplace_back();
            else pieces.back() += c;
        const std::string prefix = pieces[0], suffix = pieces.size() > 1 ? pieces[1] : "";
        const std::vector<std::string> steps = countSteps(o.text);
        if (steps.empty()) {
            text(prefix + o.text + suffix, 0.5, 0.65, 0.84, 150, accent, from, TextAnimation::bounce);
            return;
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            TextRequest r;
            const double start = from + 0.075 * double(i);
            r.words = {{prefix + steps[i] + suffix, start, false}};
            r.from = start;
            // Each step ends at the very expression that starts the next, so two numbers never
            // overlap or leave a gap. The eighth starts 0.525 s after `from` and stays until `to`.
            r.to = i + 1 < steps.size() ? from + 0.075 * double(i + 1) : to;
            r.x = 0.5, r.y = 0.65;
            r.width = 100;  // no wrapping
            r.font = font(family, 150 * u, std::nullopt);
            r.color = accent;
            // Only the final number leaves with the card; the earlier ones are simply replaced.
            if (i + 1 == steps.size()) r.exit = exit;
            addText(r, root);
        }
    }
};

}  // namespace

std::vector<std::string> countSteps(const std::string& text) {
    const std::optional<double> value = readNumber(text);
    // Written as a negated comparison so that a value that is not a number is refused too.
    if (!value || !(*value > 1)) return {};
    std::vector<std::string> steps;
    for (int i = 0; i < 7; ++i) {
        // Counts in eighths: "20" gives 2.5, 5 and 7.5 with one decimal, then 10, 12, 15 and 17
        // cut to whole numbers, and last the typed text.
        const double v = *value * (i + 1) / 8;
        // 2^63: the first value a 64-bit whole number cannot hold.
        if (!(v < 9223372036854775808.0)) steps.push_back(text);
        else if (v >= 10) steps.push_back(std::to_string(static_cast<std::int64_t>(v)));
        else steps.push_back(decimal(v, 1));
    }
    steps.push_back(text);
    return steps;
}

// Entries come 0.6 s apart after a first half second, but none later than 0.4 s before the end.
// From 0 to 3 they start at 0.5, 1.1, 1.7, 2.3 and 2.6, the last pulled forward from 2.9.
double listEntryStart(std::size_t i, double from, double to) { return std::min(from + 0.5 + 0.6 * double(i), to - 0.4); }

void addCard(const Overlay& o, double from, double to, draw::Color accent, const std::optional<std::string>& family,
             Layer& root) {
    const CardBuilder b{o, to, accent, family, root};
    const draw::Color white = draw::Color::white();
    const std::string sub = o.sub.value_or("");
    const std::vector<std::string> items = o.items.value_or(std::vector<std::string>{});
    // An overlay without a card kind is laid out as a title.
    switch (o.card.value_or(CardKind::title)) {
    case CardKind::title:
        b.panel(0.05, 0.635, 0.9, 0.17, from);
        b.text(unicode::uppercased(o.kicker.value_or("")), 0.5, 0.765, 0.84, 40, accent, from, TextAnimation::rise);
        b.text(o.text, 0.5, 0.705, 0.84, 84, white, from, TextAnimation::rise);
        break;
    case CardKind::highlight:
        b.panel(0.05, 0.535, 0.9, 0.17, from);
        b.text(unicode::uppercased(o.text), 0.5, 0.645, 0.84, 120, accent, from, TextAnimation::bounce);
        b.text(sub, 0.5, 0.575, 0.84, 48, white, from, TextAnimation::rise);
        break;
    case CardKind::list: {
        // Entries beyond the fifth are not drawn.
        const std::size_t n = std::min<std::size_t>(items.size(), 5);
        // The panel's top stays at 0.8 and it grows downwards: three entries give a height of 0.27
        // and a bottom at 0.53, below the last entry's centre at 0.595.
        const double h = 0.09 + 0.06 * double(n);
        b.panel(0.05, 0.8 - h, 0.9, h, from);
        b.text(o.text, 0.5, 0.775, 0.84, 60, accent, from, TextAnimation::rise);
        for (std::size_t i = 0; i < n; ++i)
            b.text("• " + items[i], 0.5, 0.715 - 0.06 * double(i), 0.84, 50, white, listEntryStart(i, from, to),
                   TextAnimation::slide);
        break;
    }
    case CardKind::number:
        b.panel(0.05, 0.53, 0.9, 0.18, from);
        b.number(from);
        b.text(sub, 0.5, 0.57, 0.84, 48, white, from, TextAnimation::rise);
        break;
    case CardKind::compare: {
        // Items come as left heading, right heading, left detail, right detail. The four empty
        // texts appended make t[0] to t[3] valid however few were given.
        std::vector<std::string> t = items;
        t.resize(t.size() + 4);
        b.panel(0.06, 0.58, 0.42, 0.16, from);
        // The right side, panel and texts alike, starts 0.4 s after the left so the two are read
        // in turn.
        b.panel(0.52, 0.58, 0.42, 0.16, from + 0.4);
        b.text(t[0], 0.27, 0.685, 0.38, 56, accent, from, TextAnimation::rise);
        b.text(t[2], 0.27, 0.63, 0.38, 40, white, from, TextAnimation::rise);
        b.text(t[1], 0.73, 0.685, 0.38, 56, accent, from + 0.4, TextAnimation::rise);
        b.text(t[3], 0.73, 0.63, 0.38, 40, white, from + 0.4, TextAnimation::rise);
        break;
    }
    case CardKind::lowerThird:
        b.panel(0.04, 0.1575, 0.64, 0.085, from);
        b.text(o.text, 0.36, 0.213, 0.6, 54, white, from, TextAnimation::slide);
        b.text(sub, 0.36, 0.181, 0.6, 38, accent, from, TextAnimation::slide);
        break;
    }
}

}  // namespace tovik::Composer
