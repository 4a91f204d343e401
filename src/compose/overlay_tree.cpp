/*
 * Builds the layers drawn over the video by running one pass per kind of item over the project,
 * each adding to the same root. The order of the passes is the stacking order, and it also carries
 * data: captions report how low they reach, and subtitles are placed from that. Most passes skip
 * overlays without a window and stamp the layers they add with the overlay's id. The sizing
 * helpers at the end are shared with the picture layers and the selection boxes, so limits changed
 * here change there too.
 */
#include "compose/overlay_tree.h"

#include "compose/card_layer.h"
#include "compose/caption_fit.h"
#include "compose/caption_layers.h"
#include "compose/fonts.h"
#include "compose/frame_furniture.h"
#include "compose/framing.h"
#include "compose/layer_animations.h"
#include "compose/layer_render.h"
#include "compose/picture_layer.h"
#include "compose/shape_layer.h"
#include "compose/text_layer.h"
#include "document/overlay_span.h"
#include "document/unicode_text.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

// Marks the layers `add` puts on `root` as the overlay's own.
template <class Add>
void owned(const Overlay& o, Layer& root, Add add) {
    // The new layers are found by position, so `add` must append to the root and not insert or
    // remove. Layers nested deeper get no owner here.
    const std::size_t before = root.sublayers.size();
    add();
    const std::string id = o.id.text();
    for (std::size_t i = before; i < root.sublayers.size(); ++i) root.sublayers[i].owner = id;
}

// Whether an overlay accepted by `kind` is on screen at `at`.
template <class Accept>
bool onScreen(const Project& project, double at, Accept accept) {
    // −1 stands for not asked yet: the project's duration is worked out at the first accepted
    // overlay, and not at all when none is accepted.
    double total = -1;
    for (const Overlay& o : project.overlays) {
        if (!accept(o)) continue;
        if (total < 0) total = project.duration();
        std::optional<OverlaySpan> span = overlaySpan(project, o, total);
        // The end is left out: an overlay from 2 to 5 counts at 2 but not at 5, so two that follow
        // each other do not both count at the cut.
        if (span && span->start <= at && at < span->end) return true;
    }
    return false;
}

// A call to action leaves the captions on screen; the other motion templates take their place.
bool hidesCaptions(const Overlay& o) {
    return o.kind == Overlay::Kind::motion && o.template_ != MotionTemplate::cta;
}

bool splits(const Overlay& o) { return o.kind == Overlay::Kind::media && o.layout == MediaLayout::split; }

// A caption's drawn box over its stretch: the lowest edge its pixels reach.
struct CaptionBottom {
    // Times are timeline seconds; `bottom` is in pixels of layer space, y up, so a smaller value
    // lies lower.
    double from = 0;
    double to = 0;
    double bottom = 0;
};

// Adds the caption layers and returns one entry for each layer added, which subtitlePass needs to
// keep clear of them. A caption that is skipped leaves no entry, so it does not push a subtitle
// down.
std::vector<CaptionBottom> captionPass(const Project& project, const std::vector<LineRun>& lines, Layer& root) {
    std::vector<CaptionBottom> bottoms;
    // Motion is tested at the caption's midpoint: a caption from 4 to 6 is tested at 5, so a
    // motion graphic starting at 5.5 does not hide it.
    for (const Caption& caption : project.captions(std::nullopt, 0.6)) {
        // Captions give way to motion graphics.
        if (!drawnCaption(caption) || motionActive(project, (caption.start + caption.end) * 0.5)) continue;
        const CaptionLook look = project.look(caption);
        const CaptionStyle& style = look.style;
        CaptionPlace place = placeCaption(caption, project, lines);
        const std::size_t before = root.sublayers.size();
        if (place.tiers) {
            tiered(place.fit.words, caption.start, caption.end, style, look.font, place.y, place.room,
                   project.language.value_or("pt-BR"), root);
        } else {
            TextRequest r;
            r.words = std::move(place.fit.words);
            r.from = caption.start, r.to = caption.end;
            r.x = style.x.value_or(0.5), r.y = place.y;
            r.font = font(look.font, place.fit.size, style.weight);
            r.color = draw::Color::fromHex(style.text.value_or("#FFFFFF"));
            // The highlight stays unset unless the style asks for it, while the accent gets the
            // same colour in either case.
            if (style.highlight) r.highlight = draw::Color::fromHex(style.color);
            r.accent = draw::Color::fromHex(style.color);
            r.box = style.box, r.pop = style.pop;
            // A word-by-word reveal wins over the style's own entrance.
            r.animation = style.reveal.value_or(false) ? std::optional(TextAnimation::typewriter) : style.entrance;
            r.exit = style.exit;
            r.marker = style.marker;
            r.look = TextLook(style);
            r.kern = place.fit.size * style.spacing.value_or(0);
            addText(r, root);
        }
        // The containers as drawn, grown by a pop of 6 % about their centres.
        for (std::size_t i = before; i < root.sublayers.size(); ++i) {
            const Rect f = root.sublayers[i].frame();
            // Growing 6 % about the centre moves each edge by 3 % of the height: a box 100 high
            // with its lower edge at 200 reaches down to 197.
            bottoms.push_back({caption.start, caption.end, f.minY() - 0.03 * f.height});
        }
    }
    return bottoms;
}

void subtitlePass(const Project& project, const std::vector<LineRun>& lines, const std::vector<CaptionBottom>& captions,
                  Layer& root) {
    const CaptionStyle style = project.style();
    const double H = root.size.height;
    for (const LineRun& line : lines) {
        // Under the lowest caption showing with it, else where captions
        // would leave it.
        std::optional<double> bottom;
        // Touching ends do not overlap: a caption from 1 to 3 does not affect a line from 3 to 5.
        // Among several that overlap, the smallest value wins, being the lowest in y-up space.
        for (const CaptionBottom& c : captions)
            if (c.from < line.to && line.from < c.to) bottom = std::min(bottom.value_or(c.bottom), c.bottom);
        // A fraction of the height from the bottom. A style y of 0.3 gives 0.19, and 0.1 gives the
        // floor of 0.06. The split is tested at the line's start, so a line keeps one height
        // throughout.
        const double wanted = (splitActive(project, line.from) ? 0.39 : std::max(style.y - 0.11, 0.06)) * H;
        TextRequest r;
        r.words = line.fit.words;
        r.from = line.from, r.to = line.to;
        // lineCentre works in pixels and the request takes a fraction, hence the division by H.
        r.y = lineCentre(line.fit.half, bottom, wanted, H) / H;
        r.font = font(project.font, line.fit.size, std::nullopt);
        r.box = style.box;
        addText(r, root);
    }
}

void textPass(const Project& project, Layer& root) {
    for (const Overlay& o : project.overlays) {
        if (o.kind != Overlay::Kind::text) continue;
        std::optional<OverlayWindow> w = window(project, o);
        if (!w) continue;
        const double s = w->start, e = w->end;
        const Overlay::Plain plain = o.plain();
        std::vector<TextWord> words;
        if (o.animation == TextAnimation::typewriter) {
            // Every single space splits, so two in a row leave an empty word.
            const double pace = 0.12 * (o.inTime.value_or(0.35) / 0.35);
            std::size_t at = 0, i = 0;
            while (true) {
                std::size_t space = plain.text.find(' ', at);
                // "a  b" gives "a", "" and "b" at s, s + 0.12 and s + 0.24 at the default pace. At
                // the last word `space` is npos, so the length runs past the end and substr takes
                // the rest; empty text still gives one word.
                words.push_back({plain.text.substr(at, space - at), s + double(i++) * pace, false});
                if (space == std::string::npos) break;
                at = space + 1;
            }
        } else {
            words.push_back({plain.text, s, false});
        }
        double x = o.x.value_or(0.5), y = o.y, k = 1;
        // The first keyframe replaces the overlay's own place and scales the font: size 96 at
        // scale 1.5 is laid out at 144. The full list of keys goes into the request further down.
        if (o.keys && !o.keys->empty()) x = o.keys->front().x, y = o.keys->front().y, k = o.keys->front().scale;
        const double size = o.size.value_or(96) * k;
        const draw::Color colour = o.color ? draw::Color::fromHex(*o.color) : draw::Color::white();

        TextRequest r;
        r.words = std::move(words);
        r.from = s, r.to = e;
        r.x = x, r.y = y;
        r.font = font(o.font ? o.font : project.font, size, o.weight);
        r.color = colour;
        r.box = o.box.value_or(false);
        // The pop is the default entrance, dropped as soon as an animation is chosen.
        r.pop = !o.animation;
        r.animation = o.animation;
        r.exit = o.exit;
        r.look = TextLook(o, colour);
        r.loop = o.loop;
        if (o.keys) r.keys = *o.keys;
        r.kern = size * o.spacing.value_or(0);
        // Unset, or any text other than left and right, centres.
        r.align = o.align == "left" ? draw::Align::left : o.align == "right" ? draw::Align::right : draw::Align::center;
        r.inTime = o.inTime, r.outTime = o.outTime;
        r.marks = plain.marks;
        r.rotation = o.rotation.value_or(0);
        owned(o, root, [&] { addText(r, misturado(o, target(o, root))); });
    }
}

void picturePass(const Project& project, OverlayTree& tree, PreparedMedia* prepared) {
    for (const Overlay& o : project.overlays) {
        // Chosen by the file's type and not by the overlay's kind.
        if (!o.media || !isPicture(*o.media)) continue;
        std::optional<OverlayWindow> w = window(project, o);
        if (!w) continue;
        owned(o, tree.root, [&] {
            // The size is recorded only when a picture was added; a failure has already put its
            // sentence in `notDrawn`.
            if (auto size = addPicture(o, w->start, w->end, tree.root, tree.notDrawn, prepared))
                tree.pictureSizes[o.id.text()] = *size;
        });
    }
}

draw::Color projectAccent(const Project& project) { return draw::Color::fromHex(project.style().color); }

void cardPass(const Project& project, Layer& root) {
    for (const Overlay& o : project.overlays) {
        if (o.kind != Overlay::Kind::card) continue;
        std::optional<OverlayWindow> w = window(project, o);
        if (!w) continue;
        const draw::Color accent = o.color ? draw::Color::fromHex(*o.color) : projectAccent(project);
        owned(o, root, [&] { addCard(o, w->start, w->end, accent, project.font, target(o, root)); });
    }
}

void shapePass(const Project& project, Layer& root) {
    for (const Overlay& o : project.overlays) {
        if (o.kind != Overlay::Kind::shape) continue;
        std::optional<OverlayWindow> w = window(project, o);
        if (!w) continue;
        owned(o, root, [&] { addShape(o, w->start, w->end, projectAccent(project), target(o, root)); });
    }
}

}  // namespace

OverlayTree overlay(const Project& project, PreparedMedia* prepared) {
    const Size size = project.size();
    OverlayTree tree;
    // The root must have its size before the first pass, since the passes read their W and H from
    // it.
    tree.root = Layer::withFrame({0, 0, size.width, size.height});
    // Pictures lie below the flashes.
    picturePass(project, tree, prepared);
    flashPass(project, tree.root);
    const std::vector<LineRun> lines = lineRuns(project);
    // captionPass runs as an argument, so its layers are in the root before the first subtitle is
    // added and lie below it. Both use the same line runs.
    subtitlePass(project, lines, captionPass(project, lines, tree.root), tree.root);
    textPass(project, tree.root);
    // Cards and shapes lie between the texts and the end screens.
    cardPass(project, tree.root);
    shapePass(project, tree.root);
    furniturePasses(project, tree.root);
    return tree;
}

void drawTree(const OverlayTree& tree, double seconds, Image& frame, std::string_view entered) {
    drawLayers(tree.root, seconds, frame, entered);
}

Rect windowBox(Size natural, Size size, std::optional<double> x, std::optional<double> y,
               std::optional<double> scale) {
    const double W = size.width, H = size.height, w = natural.width, h = natural.height;
    const double s = scale.value_or(1);
    // The tighter limit sets one factor for both sides. A 1000 × 1000 picture in a 1080 × 1920
    // frame may be 614.4 high but 540 wide, so it becomes 540 × 540. Both natural sides must be
    // above zero.
    const double f = std::min(0.32 * H * s / h, 0.5 * W * s / w);
    const double fw = w * f, fh = h * f;
    if (!x) return {0.04 * W, 0.08 * H, fw, fh};
    const double c = y ? 1 - *y : 0.5;
    // Continuing with the 540 box, x = 0.9 puts its left edge at 702, which is pulled back to 540
    // so that the right edge meets the frame's. An unset y centres it vertically.
    return {std::min(W - fw, std::max(0.0, *x * W - fw / 2)), std::min(H - fh, std::max(0.0, c * H - fh / 2)), fw, fh};
}

namespace {

// Unset reads as 1; no size at all (0, negative, not a number) as 0, which draws nothing.
double bounded(std::optional<double> v, double lo, double hi) {
    if (!v) return 1;
    // With limits 0.3 and 3, 0.1 becomes 0.3 and 5 becomes 3, while −1 and infinity give 0. The
    // test comes first because clamp would let a not-a-number through.
    return std::isfinite(*v) && *v > 0 ? std::clamp(*v, lo, hi) : 0;
}

}  // namespace

double shapeSize(const Overlay& o) { return bounded(o.size, 0.3, 3); }
double windowSize(const Overlay& o) { return bounded(o.size, 0.2, 3); }
double keyScale(double scale) { return bounded(scale, 0.2, 5); }

bool motionActive(const Project& project, double at) { return onScreen(project, at, hidesCaptions); }

bool splitActive(const Project& project, double at) { return onScreen(project, at, splits); }

}  // namespace tovik::Composer
