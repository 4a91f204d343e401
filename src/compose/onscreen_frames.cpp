/*
 * Works out rectangles in render pixels, y down, from the project's stored fractions. Captions and
 * text overlays are laid out at their final font size and measured; shapes use fixed proportions
 * of the frame width; media windows go through the same box functions as the drawn picture. The
 * functions keep no state, so a moved keyframe or an edited style shows at the next call.
 */
#include "compose/onscreen_frames.h"

#include "compose/caption_fit.h"
#include "compose/fonts.h"
#include "compose/framing.h"
#include "compose/overlay_tree.h"
#include "document/overlay_span.h"
#include "document/unicode_text.h"
#include "platform/draw/text_layout.h"

#include <algorithm>

namespace tovik::Composer {

namespace {

// The text wrapped in a column W − 120 wide, centred on (x · W, cy) and kept
// 30 pixels inside the edges.
Rect placeText(const std::string& text, const draw::Font& f, double kern, Size size, double x, double cy) {
    draw::StyledText styled;
    styled.text = draw::validText(text);
    styled.font = f;
    styled.kern = kern;
    styled.width = size.width - 120;
    const draw::Box used = draw::TextLayout(std::move(styled)).used();
    const double mw = used.width, mh = used.height;
    // With W = 1080 and text 400 wide, half is 230, so the centre stays within 230 to 850. At x =
    // 0.1 it moves from 108 to 230, and the box starts at 30.
    const double half = mw / 2 + 30;
    const double cx = std::min(std::max(x * size.width, half), size.width - half);
    return {cx - mw / 2, cy - mh / 2, mw, mh};
}

}  // namespace

Rect captionFrame(const Caption& caption, const Project& project) {
    const CaptionLook look = project.look(caption);
    const CaptionStyle& style = look.style;
    const CaptionPlace place = placeCaption(caption, project, lineRuns(project, caption.start, caption.end));
    std::string text;
    for (std::size_t i = 0; i < place.fit.words.size(); ++i) text += (i ? " " : "") + place.fit.words[i].text;
    const Size size = project.size();
    // Stored y counts up from the bottom, hence 1 − y. Spacing is a fraction of the font size, so
    // it is multiplied by the fitted size.
    return placeText(text, font(look.font, place.fit.size, style.weight), place.fit.size * style.spacing.value_or(0),
                     size, style.x.value_or(0.5), (1 - place.y) * size.height);
}

std::optional<Rect> overlayFrame(const Overlay& o, const Project& project, double at) {
    if (o.kind != Overlay::Kind::text && o.kind != Overlay::Kind::shape) return std::nullopt;
    const Size size = project.size();
    const double W = size.width, H = size.height;
    const std::optional<OverlaySpan> span = overlaySpan(project, o, project.duration());
    // Keyframe times count from the overlay's start; without a span they count from 0.
    const double s = span ? span->start : 0;
    double x = o.x.value_or(0.5), y = o.y, k = 1;
    if (std::optional<Keyframe> key = o.motion(at - s)) x = key->x, y = key->y, k = key->scale;

    if (o.kind == Overlay::Kind::text) {
        const double f = k * o.size.value_or(96);
        return placeText(o.plain().text, font(o.font ? o.font : project.font, f, o.weight),
                         f * o.spacing.value_or(0), size, x, (1 - y) * H);
    }
    const double z = k * o.size.value_or(1);
    const double cx = x * W, cy = (1 - y) * H;
    switch (o.shape.value_or(ShapeKind::circle)) {
    // The point (x, y) is the arrow's top right corner, while the underline and the circle are
    // centred on it. With W = 1000 and z = 1 an arrow at cx = 500 covers 280 to 500.
    case ShapeKind::arrow: return Rect{cx - 0.22 * W * z, cy, 0.22 * W * z, 0.16 * W * z};
    case ShapeKind::underline: return Rect{cx - 0.25 * W * z, cy - 14 * z, 0.5 * W * z, 28 * z};
    case ShapeKind::circle: break;
    }
    return Rect{cx - 0.2 * W * z, cy - 0.1 * W * z, 0.4 * W * z, 0.2 * W * z};
}

std::optional<Rect> mediaWindowFrame(const Overlay& o, const Project& project, std::optional<Size> media,
                                     double at) {
    if (o.kind != Overlay::Kind::media) return std::nullopt;
    if (o.layout == MediaLayout::react) return reactBox(o, project.size());
    // windowBox divides by both sides, so a zero, negative or not-a-number size stops here.
    if (o.layout != MediaLayout::window || !media || !(media->width > 0 && media->height > 0)) return std::nullopt;
    const std::optional<OverlaySpan> span = overlaySpan(project, o, project.duration());
    std::optional<double> x = o.x;
    double y = o.y, k = 1;
    if (std::optional<Keyframe> key = o.motion(at - (span ? span->start : 0)))
        x = key->x, y = key->y, k = keyScale(key->scale);
    return windowBox(*media, project.size(), x, y, windowSize(o) * k);
}

}  // namespace tovik::Composer
