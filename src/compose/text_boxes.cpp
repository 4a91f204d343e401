/*
 * Measures where captions and overlays lie in the frame and when, and searches for places where an
 * overlay covers none of them. Each candidate place is turned into a box and tested against the
 * others with one overlap test. Texts and shapes are tried at new heights, and their box is
 * measured again each time; cards and full-frame motions keep their box and are only shifted in
 * time. Both searches try the present place first and then step outwards.
 */
#include "compose/text_boxes.h"

#include "compose/caption_fit.h"
#include "compose/card_layer.h"
#include "compose/onscreen_frames.h"
#include "document/overlay_span.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

// The card's panels and lines as laid at rest (entries and exits left out),
// joined into one box.
std::optional<Rect> cardBox(const Project& project, const Overlay& o, double from, double to) {
    const Size size = project.size();
    // The root layer serves only for measuring: the card is laid into it, the frames of its direct
    // sublayers are read, and it is dropped.
    Layer root = Layer::withFrame({0, 0, size.width, size.height});
    addCard(o, from, to, draw::Color::white(), project.font, root);
    std::optional<Rect> joined;
    for (const Layer& layer : root.sublayers) {
        const Rect f = layer.frame();
        // With a frame height of 1920, a layer at y 100 that is 300 high ends at 400, so its top
        // lies 1520 down from the frame's top.
        const Rect down{f.x, size.height - f.maxY(), f.width, f.height};  // layer space has y up
        if (down.empty()) continue;
        if (!joined) {
            joined = down;
            continue;
        }
        const double x0 = std::min(joined->minX(), down.minX()), y0 = std::min(joined->minY(), down.minY());
        const double x1 = std::max(joined->maxX(), down.maxX()), y1 = std::max(joined->maxY(), down.maxY());
        joined = Rect{x0, y0, x1 - x0, y1 - y0};
    }
    return joined;
}

// A motion other than the call to action is a page over the whole frame.
bool fillsFrame(const Overlay& o) { return o.kind == Overlay::Kind::motion && o.template_ != MotionTemplate::cta; }

std::optional<TextBox> overlayBox(const Project& project, std::size_t i, double total) {
    const Overlay& o = project.overlays[i];
    const bool drawn = o.kind == Overlay::Kind::text || o.kind == Overlay::Kind::card ||
                       o.kind == Overlay::Kind::shape || fillsFrame(o);
    if (!drawn) return std::nullopt;
    const std::optional<OverlaySpan> span = overlaySpan(project, o, total);
    // The negated comparison drops empty, reversed and NaN stretches alike.
    if (!span || !(span->end > span->start)) return std::nullopt;
    const Size size = project.size();
    std::optional<Rect> box = o.kind == Overlay::Kind::card ? cardBox(project, o, span->start, span->end)
                              : fillsFrame(o)               ? Rect{0, 0, size.width, size.height}
                                                            : overlayFrame(o, project, span->start);
    if (!box || box->empty()) return std::nullopt;
    return TextBox{*box, span->start, span->end, i};
}

}  // namespace

std::vector<TextBox> textBoxes(const Project& project) {
    std::vector<TextBox> out;
    // Caption boxes carry no overlay index, so a filter on an index never removes them.
    for (const Caption& caption : project.captions(std::nullopt, 0.6))
        if (drawnCaption(caption)) out.push_back({captionFrame(caption, project), caption.start, caption.end, {}});
    const double total = project.duration();
    for (std::size_t i = 0; i < project.overlays.size(); ++i)
        if (std::optional<TextBox> b = overlayBox(project, i, total)) out.push_back(*b);
    return out;
}

bool covers(const TextBox& a, const TextBox& b) {
    // Strict comparisons on both axes and in time: a box ending at 2.0 s and one starting at 2.0 s
    // do not cover each other, nor do boxes that only share an edge.
    const bool together = a.start < b.end && b.start < a.end;
    const bool overlap = a.box.minX() < b.box.maxX() && b.box.minX() < a.box.maxX() && a.box.minY() < b.box.maxY() &&
                         b.box.minY() < a.box.maxY();
    return together && overlap;
}

std::optional<double> clearHeight(const Project& project, std::size_t index) {
    if (index >= project.overlays.size()) return std::nullopt;
    const Overlay& o = project.overlays[index];
    const bool moves = o.kind == Overlay::Kind::text || o.kind == Overlay::Kind::shape;
    if (!moves || (o.keys && !o.keys->empty())) return std::nullopt;
    // The other boxes are measured once, before the search, because only this overlay moves; its
    // own box is taken out or it would block itself.
    std::vector<TextBox> others = textBoxes(project);
    std::erase_if(others, [&](const TextBox& b) { return b.overlay == index; });
    const double total = project.duration();
    Project moved = project;
    // Works on a copy of the project, since the box is measured from the overlay's stored height.
    // An overlay without a box counts as not clear, so one that is not played ends in no result.
    auto clearAt = [&](double y) {
        moved.overlays[index].y = y;
        const std::optional<TextBox> box = overlayBox(moved, index, total);
        if (!box) return false;
        return std::none_of(others.begin(), others.end(), [&](const TextBox& b) { return covers(*box, b); });
    };
    // The present height is accepted even outside 0.08 to 0.92; the limits hold only for the
    // steps. From 0.5 these go 0.52, 0.48, 0.54, 0.46 and so on.
    if (clearAt(o.y)) return o.y;
    // Steps of 0.02 of the height, nearest first, above before below.
    for (int k = 1; k <= 50; ++k)
        for (const double y : {o.y + 0.02 * k, o.y - 0.02 * k})
            if (y >= 0.08 && y <= 0.92 && clearAt(y)) return y;
    return std::nullopt;
}

std::optional<TextBox> endCardBox(const Project& project) {
    // Running start of the clip on the timeline: after clips of 4 s and 6 s, a card of 3 s gives a
    // box from 10 to 13. The first card clip with a length is taken.
    double at = 0;
    for (const Clip& clip : project.clips) {
        const double length = clip.duration();
        if (clip.card.value_or(false) && length > 0) {
            const Size size = project.size();
            return TextBox{{0, 0, size.width, size.height}, at, at + length, {}};
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<double> clearStart(const Project& project, std::size_t index, const std::vector<TextBox>& others) {
    if (index >= project.overlays.size()) return std::nullopt;
    const Overlay& o = project.overlays[index];
    if (o.kind != Overlay::Kind::card && !fillsFrame(o)) return std::nullopt;
    const double total = project.duration();
    const std::optional<TextBox> own = overlayBox(project, index, total);
    if (!own) return std::nullopt;
    const double length = own->end - own->start;
    // The list is used as given, so it must not hold this overlay's own box, or the present start
    // could never be clear.
    std::vector<TextBox> fixed = others;
    if (std::optional<TextBox> end = endCardBox(project)) fixed.push_back(*end);
    auto clearAt = [&](double t) {
        TextBox moved = *own;
        moved.start = t, moved.end = t + length;
        return std::none_of(fixed.begin(), fixed.end(), [&](const TextBox& b) { return covers(moved, b); });
    };
    if (clearAt(own->start)) return own->start;
    // Steps of 0.1 s, nearest first, later before earlier, the whole length inside the video.
    const double latest = total - length;
    // The tolerance of 1e-9 lets a start that rounding pushed just past the limit still count. A 3
    // s card in a 10 s video may start at 7 at the latest; one longer than the video finds no step
    // that fits.
    for (int k = 1; 0.1 * k <= total; ++k)
        for (const double t : {own->start + 0.1 * k, own->start - 0.1 * k})
            if (t >= 0 && t <= latest + 1e-9 && clearAt(t)) return t;
    return std::nullopt;
}

}  // namespace tovik::Composer
