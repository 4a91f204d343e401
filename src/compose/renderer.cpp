#include "compose/renderer.h"

#include "compose/composite.h"
#include "compose/filter_render.h"
#include "compose/near_pictures.h"
#include "platform/media/asset.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace tovik::Composer {

namespace {

// The overlay pass: the tree is drawn over each finished frame here.
void drawOverlay(const OverlayTree& tree, Ticks t, Image& canvas, std::string_view entered = {}) {
    if (tree.empty()) return;
    drawTree(tree, seconds(t), canvas, entered);
}

}  // namespace

namespace {

void liveDraws(const Built& built, Ticks t, std::vector<Draw>& out) {
    const Instruction* instruction = built.video.instructionAt(t);
    if (!instruction) return;
    for (auto it = instruction->layers.rbegin(); it != instruction->layers.rend(); ++it) {
        const LayerInstruction& layer = built.video.layers.at(size_t(*it));
        double opacity = layer.opacityAt(t);
        if (!(opacity > 0)) continue;
        const Segment* segment = built.composition.track(layer.trackID).segmentAt(t);
        if (!segment || !segment->source) continue;
        out.push_back({segment->source->asset, layer.trackID, segment->sourceSeconds(t), layer.transformAt(t),
                       layer.cropAt(t), opacity});
    }
}

// The frozen frame (opaque inside `clip`) laid over the canvas as it looks
// now; the look is in render pixels, the canvas `sx` × `sy` times that.
void layFreeze(Image& canvas, const Image& frozen, const FreezeLook& look, double sx, double sy, const PixelBox& clip) {
    if (!(look.opacity > 0)) return;
    const AffineTransform toCanvas = AffineTransform::scale(1 / sx, 1 / sy)
                                         .concatenating(look.transform)
                                         .concatenating(AffineTransform::scale(sx, sy));
    std::optional<Rect> crop;
    if (look.visible) crop = Rect{look.visible->x * sx, look.visible->y * sy, look.visible->width * sx, look.visible->height * sy};
    if (!look.hole) {
        composite(canvas, frozen, toCanvas, crop, look.opacity, clip);
        return;
    }
    // The iris: the frame shows outside a circle around the centre.
    const double cx = canvas.width() / 2.0, cy = canvas.height() / 2.0;
    const double rx = *look.hole * sx, ry = *look.hole * sy;
    const int a = int(std::lround(look.opacity * 256));
    for (int y = clip.y0; y < clip.y1; ++y) {
        std::uint8_t* d = canvas.row(y);
        const std::uint8_t* s = frozen.row(y);
        const double dy = (y + 0.5 - cy) / ry;
        for (int x = clip.x0; x < clip.x1; ++x) {
            const double dx = (x + 0.5 - cx) / rx;
            if (dx * dx + dy * dy < 1) continue;
            for (int c = 0; c < 4; ++c) d[x * 4 + c] = std::uint8_t((s[x * 4 + c] * a + d[x * 4 + c] * (256 - a)) >> 8);
        }
    }
}

}  // namespace

std::vector<Draw> drawsAt(const Built& built, Ticks t) {
    std::vector<Draw> out;
    liveDraws(built, t, out);
    if (std::optional<Freeze> f = freezeAt(built.freezes, seconds(t))) {
        const size_t live = out.size();
        liveDraws(built, f->frame, out);
        for (size_t i = live; i < out.size(); ++i) out[i].frozen = true;
    }
    return out;
}

namespace {

// Whether an opaque picture laid with `draw` covers every pixel centre of
// the box, so nothing under it needs clearing first.
bool covers(const Draw& draw, const Image& picture, const PixelBox& box) {
    if (picture.empty() || draw.opacity < 1) return false;
    const AffineTransform& t = draw.transform;
    if (!(t.b == 0 && t.c == 0) && !(t.a == 0 && t.d == 0)) return false;
    Rect valid{0, 0, double(picture.width()), double(picture.height())};
    if (draw.crop) {
        // Crop edges are rounded to whole texels: leave half a texel of doubt.
        const Rect& c = *draw.crop;
        double x0 = std::max(c.minX(), 0.0) + 0.5, y0 = std::max(c.minY(), 0.0) + 0.5;
        double x1 = std::min(c.maxX(), double(picture.width())) - 0.5;
        double y1 = std::min(c.maxY(), double(picture.height())) - 0.5;
        valid = {x0, y0, x1 - x0, y1 - y0};
    }
    Rect r = mapped(valid, t);
    return r.minX() <= box.x0 && r.minY() <= box.y0 && r.maxX() >= box.x1 && r.maxY() >= box.y1;
}

}  // namespace

media::PixelSize renderSize(const Built& built, double scale) {
    return {std::max(1, int(std::lround(built.size.width * scale))),
            std::max(1, int(std::lround(built.size.height * scale)))};
}

Draw placed(const Draw& draw, media::PixelSize natural, media::PixelSize picture, double scaleX, double scaleY) {
    const bool same = natural.width <= 0 || natural.height <= 0 || picture.width <= 0 || picture.height <= 0 ||
                      (natural.width == picture.width && natural.height == picture.height);
    if (same && scaleX == 1 && scaleY == 1) return draw;
    Draw out = draw;
    AffineTransform t = draw.transform;
    if (!same) {
        const double kx = double(picture.width) / natural.width, ky = double(picture.height) / natural.height;
        t = AffineTransform::scale(1 / kx, 1 / ky).concatenating(t);
        if (draw.crop) out.crop = Rect{draw.crop->x * kx, draw.crop->y * ky, draw.crop->width * kx, draw.crop->height * ky};
    }
    if (scaleX != 1 || scaleY != 1) t = t.concatenating(AffineTransform::scale(scaleX, scaleY));
    out.transform = t;
    return out;
}

namespace {

// The map that enlarges the main picture, as laid at this frame, about its
// own centre until it covers the canvas, and centres it there: an entry or
// exit that shrinks, slides or turns the video leaves the background whole.
// Nothing when the picture is laid flat (scaled to nothing).
std::optional<AffineTransform> coverCanvas(const Draw& draw, const Image& picture, double W, double H) {
    if (picture.empty()) return std::nullopt;
    const Rect p = draw.crop ? *draw.crop : Rect{0, 0, double(picture.width()), double(picture.height())};
    const AffineTransform& t = draw.transform;
    const Point c = t.apply({p.midX(), p.midY()});
    // The laid picture's half axes; each canvas corner in units of them.
    const double ux = t.a * p.width / 2, uy = t.b * p.width / 2, vx = t.c * p.height / 2, vy = t.d * p.height / 2;
    const double det = ux * vy - uy * vx;
    if (!(std::abs(det) > 1e-9) || !std::isfinite(det)) return std::nullopt;
    double k = 0;
    for (const double px : {-W / 2, W / 2})
        for (const double py : {-H / 2, H / 2})
            k = std::max({k, std::abs((vy * px - vx * py) / det), std::abs((ux * py - uy * px) / det)});
    if (!(k > 0) || !std::isfinite(k)) return std::nullopt;
    return AffineTransform::translation(-c.x, -c.y)
        .concatenating(AffineTransform::scale(k, k))
        .concatenating(AffineTransform::translation(W / 2, H / 2));
}

// The blurred background of a letter-boxed video, laid on the canvas outside
// the content box: the same pictures enlarged until the main one covers the
// frame, blurred, darkened and coloured. It is made at a fraction of the
// canvas size, as the blur leaves no detail to lose.
// `live`: how many of the draws are the live video (frozen ones follow).
void drawBackground(const Built& built, const std::vector<Draw>& draws, const std::vector<Image>& pictures,
                    size_t live, const PixelBox& clip, double pixelScale, Image& canvas) {
    const int W = canvas.width(), H = canvas.height();
    const double s = backgroundScale(*built.content, built.size);
    const int d = std::max(1, int(12 * pixelScale / 2));
    Image bg((W + d - 1) / d, (H + d - 1) / d);
    fillBlack(bg, {0, 0, bg.width(), bg.height()});
    std::optional<AffineTransform> cover = live > 0 ? coverCanvas(draws[0], pictures[0], W, H) : std::nullopt;
    if (!cover)
        cover = AffineTransform::translation(-W / 2.0, -H / 2.0)
                    .concatenating(AffineTransform::scale(s, s))
                    .concatenating(AffineTransform::translation(W / 2.0, H / 2.0));
    const AffineTransform enlarge = cover->concatenating(AffineTransform::scale(1.0 / d, 1.0 / d));
    for (size_t i = 0; i < live; ++i)
        composite(bg, pictures[i], draws[i].transform.concatenating(enlarge), draws[i].crop, draws[i].opacity,
                  {0, 0, bg.width(), bg.height()});
    applyFilters(bg, backgroundFilters(built.colorChain), pixelScale / d, {0, 0, bg.width(), bg.height()});
    const AffineTransform up = AffineTransform::scale(d, d);
    for (const PixelBox& margin : {PixelBox{0, 0, W, clip.y0}, PixelBox{0, clip.y1, W, H},
                                   PixelBox{0, clip.y0, clip.x0, clip.y1}, PixelBox{clip.x1, clip.y0, W, clip.y1}})
        if (margin.x1 > margin.x0 && margin.y1 > margin.y0) composite(canvas, bg, up, std::nullopt, 1, margin);
}

}  // namespace

namespace {

// The video's filters at `t` on the pictures in `image`: the colour chain,
// then the effects of that time.
void filterVideo(const Built& built, Ticks t, const PixelBox& clip, double pixelScale, Image& image) {
    std::vector<Filter> filters = built.colorChain;
    for (const EffectTrack& track : built.effects) filters.push_back(track.at(seconds(t)));
    if (filters.empty()) return;
    if (built.content && clip.x1 > clip.x0 && clip.y1 > clip.y0) {
        // Filtered on the content alone, so blurs and distortions repeat its
        // edges instead of pulling in the margin.
        const int w = clip.x1 - clip.x0, h = clip.y1 - clip.y0;
        Image part(w, h);
        for (int y = 0; y < h; ++y) std::memcpy(part.row(y), image.row(clip.y0 + y) + clip.x0 * 4, size_t(w) * 4);
        for (Filter& f : filters)
            if (f.center) f.center = Point{f.center->x - built.content->minX(), f.center->y - built.content->minY()};
        applyFilters(part, filters, pixelScale, {0, 0, w, h});
        for (int y = 0; y < h; ++y) std::memcpy(image.row(clip.y0 + y) + clip.x0 * 4, part.row(y), size_t(w) * 4);
    } else {
        applyFilters(image, filters, pixelScale, clip);
    }
}

}  // namespace

void renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& given,
                 Image& canvas, std::string_view entered) {
    // Treated videos (a new background) are treated here, where the
    // preview's pictures and the export's meet.
    std::vector<Image> treated;
    for (size_t k = 0; k < std::min(draws.size(), given.size()); ++k) {
        const size_t asset = size_t(draws[k].asset);
        if (asset >= built.composition.assets.size() || given[k].empty()) continue;
        if (const auto& treatment = built.composition.assets[asset].treatment) {
            if (treated.empty()) treated = given;
            treated[k] = treatment->treated(given[k], draws[k].sourceSeconds);
        }
    }
    const std::vector<Image>& pictures = treated.empty() ? given : treated;
    const int W = canvas.width(), H = canvas.height();
    const double sx = built.size.width > 0 ? W / built.size.width : 1;
    const double sy = built.size.height > 0 ? H / built.size.height : 1;
    const double pixelScale = std::sqrt(sx * sy);
    // With a content rectangle the video is masked to it and the blurred
    // background fills the rest.
    PixelBox clip{0, 0, W, H};
    if (built.content)
        clip = {int(std::lround(built.content->minX() * sx)), int(std::lround(built.content->minY() * sy)),
                int(std::lround(built.content->maxX() * sx)), int(std::lround(built.content->maxY() * sy))};
    const size_t n = std::min(draws.size(), pictures.size());
    bool covered = n > 0 && !draws[0].frozen && !built.content && covers(draws[0], pictures[0], clip);
    if (!covered) fillBlack(canvas, {0, 0, W, H});
    size_t i = 0;
    for (; i < n && !draws[i].frozen; ++i)
        composite(canvas, pictures[i], draws[i].transform, draws[i].crop, draws[i].opacity, clip);
    const size_t live = i;
    filterVideo(built, t, clip, pixelScale, canvas);
    if (built.content) drawBackground(built, draws, pictures, live, clip, pixelScale, canvas);
    drawOverlay(built.stage, t, canvas);
    if (i < n)
        if (std::optional<Freeze> f = freezeAt(built.freezes, seconds(t))) {
            // The outgoing side is the frame before the cut as it looked
            // then, with its own filters and stage, laid over the incoming
            // side as one picture: neither side wears the other's effects.
            Image frozen(W, H);
            fillBlack(frozen, clip);
            for (; i < n; ++i)
                composite(frozen, pictures[i], draws[i].transform, draws[i].crop, draws[i].opacity, clip);
            filterVideo(built, f->frame, clip, pixelScale, frozen);
            drawOverlay(built.stage, f->frame, frozen);
            layFreeze(canvas, frozen, freezeLook(*f, seconds(t), built.size), sx, sy, clip);
        }
    drawOverlay(built.overlay, t, canvas, entered);
}

Image renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures) {
    Image canvas(int(std::lround(built.size.width)), int(std::lround(built.size.height)));
    renderFrame(built, t, draws, pictures, canvas);
    return canvas;
}

Image renderFrame(const Built& built, Ticks t, FrameSource& frames) { return renderFrame(built, t, frames, 1); }

Image renderFrame(const Built& built, Ticks t, FrameSource& frames, double scale, std::string_view entered) {
    const media::PixelSize size = renderSize(built, scale);
    Image canvas(size.width, size.height);
    renderFrame(built, t, frames, scale, canvas, entered);
    return canvas;
}

void renderFrame(const Built& built, Ticks t, FrameSource& frames, double scale, Image& canvas, std::string_view entered) {
    const media::PixelSize size = renderSize(built, scale);
    const double sx = built.size.width > 0 ? size.width / built.size.width : 1;
    const double sy = built.size.height > 0 ? size.height / built.size.height : 1;
    std::vector<Draw> draws = drawsAt(built, t);
    std::vector<Image> pictures;
    pictures.reserve(draws.size());
    for (Draw& d : draws) {
        pictures.push_back(frames.frame(d));
        const Image& p = pictures.back();
        d = placed(d, frames.natural(d), {p.width(), p.height()}, sx, sy);
    }
    if (canvas.width() != size.width || canvas.height() != size.height) canvas = Image(size.width, size.height);
    renderFrame(built, t, draws, pictures, canvas, entered);
}

struct ReaderFrames::Readers {
    struct Open {
        media::VideoReader reader;
        std::optional<media::VideoReader::Frame> last;  // a second layer of the same file at the same time reuses it
    };
    const Composition& composition;
    double scale = 1;
    int threads = 1;
    std::map<std::pair<int, bool>, Open> byAsset;  // a freeze frame reads apart from the live picture
    std::function<bool()> cancelled;
    NearPictures* near = nullptr;
    bool keepEach = false;

    Open* open(int index, bool frozen = false) {
        const Asset& asset = composition.assets.at(size_t(index));
        if (asset.silent) return nullptr;
        auto it = byAsset.find({index, frozen});
        if (it == byAsset.end()) {
            media::VideoReader::Options options;
            options.threads = threads;
            if (scale != 1) {
                const media::Asset probed = media::probe(asset.url.path());
                const media::VideoTrack track = probed.video.value_or(media::VideoTrack{});
                if (track.width > 0 && track.height > 0)
                    options.size = {std::max(1, int(std::lround(track.width * scale))),
                                std::max(1, int(std::lround(track.height * scale)))};
            }
            // The readers ask through this object, so a newer hook reaches readers already open.
            options.cancelled = [this] { return cancelled && cancelled(); };
            // Key frames cost a conversion each: made only where they are kept.
            if (near)
                options.keyFrame = [this, file = asset.url.path()](const Image& image, double seconds) {
                    if (near) near->keep(file, seconds, image);
                };
            it = byAsset.emplace(std::pair{index, frozen}, Open{media::VideoReader(asset.url.path(), options), {}}).first;
            if (near) {
                const media::VideoTrack& track = it->second.reader.track();
                near->setNatural(asset.url.path(), {track.width, track.height});
            }
        }
        return &it->second;
    }

    std::optional<NearPictures::Picture> kept(int index, bool frozen, double seconds) const {
        if (!near) return std::nullopt;
        const Asset& asset = composition.assets.at(size_t(index));
        if (asset.silent) return std::nullopt;
        auto it = byAsset.find({index, frozen});
        if (it != byAsset.end() && it->second.last && it->second.last->shows(seconds)) return std::nullopt;
        const std::string file = asset.url.path();
        const media::PixelSize natural = near->natural(file);
        if (natural.width <= 0 || natural.height <= 0) return std::nullopt;
        media::PixelSize size = natural;
        if (scale != 1)
            size = {std::max(1, int(std::lround(natural.width * scale))),
                    std::max(1, int(std::lround(natural.height * scale)))};
        return near->exact(file, seconds, size);
    }
};

ReaderFrames::ReaderFrames(const Composition& composition, double pictureScale, int decoderThreads)
    : readers_(new Readers{composition, pictureScale, decoderThreads, {}}) {}
ReaderFrames::~ReaderFrames() = default;

Image ReaderFrames::frame(const Draw& draw) {
    const double t = draw.sourceSeconds;
    // A frame decoded in full lately (the paused picture before a new build
    // came) is that frame again: no reader needs to open or seek for it.
    if (auto kept = readers_->kept(draw.asset, draw.frozen, t)) return std::move(kept->image);
    Readers::Open* open = readers_->open(draw.asset, draw.frozen);
    if (!open) return {};
    auto& [reader, last] = *open;
    if (!last || !last->shows(t)) {
        last.reset();  // a cancelled read leaves no stale frame behind
        last = reader.frame(t);
        if (readers_->near && readers_->keepEach)
            readers_->near->keep(readers_->composition.assets.at(size_t(draw.asset)).url.path(), last->time, last->image,
                                 last->duration);
    }
    return last->image;
}

void ReaderFrames::setCancelled(std::function<bool()> cancelled) { readers_->cancelled = std::move(cancelled); }

void ReaderFrames::keepPictures(NearPictures* near, bool eachFrame) {
    readers_->near = near;
    readers_->keepEach = eachFrame;
}

void ReaderFrames::handKeyFrames() {
    for (auto& [index, open] : readers_->byAsset) open.reader.handKeyFrame();
}

media::PixelSize ReaderFrames::natural(const Draw& draw) {
    if (readers_->near && !readers_->composition.assets.at(size_t(draw.asset)).silent) {
        const media::PixelSize known = readers_->near->natural(readers_->composition.assets.at(size_t(draw.asset)).url.path());
        if (known.width > 0) return known;
    }
    Readers::Open* open = readers_->open(draw.asset);
    if (!open) return {};
    const media::VideoTrack& track = open->reader.track();
    return {track.width, track.height};
}

long ReaderFrames::seeks() const {
    long n = 0;
    for (const auto& [index, open] : readers_->byAsset) n += open.reader.seeks();
    return n;
}

}  // namespace tovik::Composer
