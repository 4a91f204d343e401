// The media and motion lanes: movie overlays and motion movies on extra
// video tracks, packed first-fit so that the composition gets one track per
// level of overlap. Each lane's layer instruction rests at opacity 0 and
// shows only while one of its overlays plays.
#include "compose/framing.h"
#include "compose/overlay_tree.h"
#include "compose/picture_layer.h"
#include "compose/services.h"
#include "compose/track_helpers.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace tovik::Composer {

namespace {

using T = AffineTransform;

// The movie's upright frame.
struct Oriented {
    T preferred;
    Size natural;
    Rect r;  // the natural frame mapped through `preferred`
};

// Preferred transform, moved to the origin, scaled by `s`.
T upright(const Oriented& m, double s) {
    // A preferred transform can leave the frame away from the origin, for instance at x = -1080
    // after a bare turn. Taking off the corner of `r` first keeps the later scaling anchored at
    // (0, 0), so callers can place the result with a plain translation.
    return m.preferred.concatenating(T::translation(-m.r.minX(), -m.r.minY())).concatenating(T::scale(s, s));
}

// The movie covering a box, centred, its overflow cut by the box.
T cover(const Oriented& m, const Rect& box) {
    // The larger ratio makes both sides reach the box: a 1920 × 1080 movie over a 540 × 960 box
    // gives max(0.281, 0.889), so it is drawn about 1706.7 × 960.
    const double s = std::max(box.width / m.r.width, box.height / m.r.height);
    const double w = m.r.width * s, h = m.r.height * s;
    // The overflow is shared between both sides, here (540 - 1706.7) / 2 = -583.3. The bounds keep
    // the offset between box - w and 0, so rounding cannot open a gap at either edge.
    const double dx = std::min(std::max(box.width - w, (box.width - w) / 2), 0.0);
    const double dy = std::min(std::max(box.height - h, (box.height - h) / 2), 0.0);
    return upright(m, s).concatenating(T::translation(dx + box.x, dy + box.y));
}

// A window's movie fitted into its rectangle, turned about its centre.
T fitted(const Oriented& m, const Rect& r, std::optional<double> rotation) {
    // The smaller ratio keeps the whole movie inside: 1920 × 1080 in a 400 × 400 rectangle takes
    // 0.208, becomes 400 × 225 and sits 87.5 down from the rectangle's top edge value.
    const double g = std::min(r.height / m.r.height, r.width / m.r.width);
    T t = upright(m, g).concatenating(
        T::translation((r.width - m.r.width * g) / 2 + r.x, (r.height - m.r.height * g) / 2 + r.y));
    if (rotation && *rotation != 0) {
        const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        // Transforms apply from left to right, so the rectangle's centre goes to the origin, the
        // turn happens there, and the centre is put back. `rotation` is in degrees.
        t = t.concatenating(T::translation(-cx, -cy))
                .concatenating(T::rotation(*rotation * std::numbers::pi / 180))
                .concatenating(T::translation(cx, cy));
    }
    return t;
}

// Key times count from the overlay's start, and `shown` is the length that really plays, which may
// be shorter than the overlay's own.
void placeWindow(const Overlay& o, const Oriented& m, Size size, double start, double shown, LayerInstruction& layer) {
    const Size upright{m.r.width, m.r.height};
    const double k = o.size.value_or(1);
    const auto at = [&](std::optional<double> x, std::optional<double> y, double scale) {
        return fitted(m, windowBox(upright, size, x, y, scale), o.rotation);
    };
    std::vector<Keyframe> keys;
    // A key later than the shown length goes, and so does the ramp towards it: with keys at 0, 1
    // and 3 s and 2 s shown, the last ramp ends at 1 s.
    for (const Keyframe& key : o.keys.value_or(std::vector<Keyframe>{}))
        if (key.t <= shown) keys.push_back(key);
    if (keys.empty()) {
        layer.transform.set(at(o.x, o.y, k), ticks(start));
        return;
    }
    // The first key's place is written at the overlay's start even when its time is later, so the
    // window has a place before the first ramp. Key scales multiply the overlay's size: 1.2 on a
    // size of 0.5 gives 0.6.
    layer.transform.set(at(keys[0].x, keys[0].y, keys[0].scale * k), ticks(start));
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const Keyframe &a = keys[i], &b = keys[i + 1];
        // Keys 0.01 s apart or less get no ramp between them; the next ramp starts from its own
        // first key. The negated test also skips a NaN time.
        if (!(b.t - a.t > 0.01)) continue;
        layer.transform.ramp(at(a.x, a.y, a.scale * k), at(b.x, b.y, b.scale * k),
                             TimeRange::between(ticks(start + a.t), ticks(start + b.t)));
    }
}

// Writes both the transform and the crop for the overlay at its start tick, because successive
// overlays share one lane instruction and would otherwise meet the values of the one before.
// Opacity is left to the caller.
void placeMedia(const Overlay& o, const MediaInfo::Video& v, Size size, double start, double shown,
                LayerInstruction& layer) {
    const Oriented m{v.preferred, v.natural, mapped({0, 0, v.natural.width, v.natural.height}, v.preferred)};
    const Rect whole{0, 0, v.natural.width, v.natural.height};
    // `cover` and `fitted` divide by these sides.
    if (!(m.r.width > 0 && m.r.height > 0)) return;
    const Ticks at = ticks(start);
    if (o.layout == MediaLayout::split || o.layout == MediaLayout::side) {
        const Rect box = halfBox(o, size);
        const T t = cover(m, {0, 0, box.width, box.height}).concatenating(T::translation(box.x, box.y));
        layer.transform.set(t, at);
        // The crop is in the movie's stored coordinates, so the box is taken back through the
        // inverse transform. For an unrotated 1920 × 1080 movie in a 1080 × 960 box the scale is
        // 0.889 and the crop is 1215 wide, starting at x = 352.5.
        layer.crop.set(mapped(box, inverted(t)), at);
    } else if (o.layout == MediaLayout::window) {
        placeWindow(o, m, size, start, shown, layer);
        layer.crop.set(whole, at);
    } else {
        layer.transform.set(cover(m, {0, 0, size.width, size.height}), at);
        layer.crop.set(whole, at);
    }
}

}  // namespace

// Adds no track and no instruction. Each of the two messages is given at most once, however many
// overlays it concerns.
std::vector<int> NoMediaLanes::brollLayers(const Project& p, Composition&, std::vector<LayerInstruction>&,
                                           const Services&, std::vector<std::string>& notDrawn) {
    const auto uses = [&p](auto&& pred) { return std::any_of(p.overlays.begin(), p.overlays.end(), pred); };
    if (uses([](const Overlay& o) { return o.kind == Overlay::Kind::media && o.media && !isPicture(*o.media); }))
        notDrawn.push_back("Os vídeos sobrepostos (mídia, remix e react) ainda não são desenhados nesta versão.");
    if (uses([](const Overlay& o) { return o.kind == Overlay::Kind::motion; }))
        notDrawn.push_back("Os motions ainda não são desenhados nesta versão.");
    return {};
}

// Gathers the movies and motions that have a window, finds a readable file for each, then gives it
// a lane and writes its segment, placement and opacity there. An overlay that cannot be drawn is
// skipped, with the reason put in `notDrawn` where there is one to tell. The result holds indices
// into `layers`, not track ids.
std::vector<int> OverlayLanes::brollLayers(const Project& p, Composition& composition,
                                           std::vector<LayerInstruction>& layers, const Services& services,
                                           std::vector<std::string>& notDrawn) {
    const Size size = p.size();
    std::vector<OverlayWindow> entries;
    for (const Overlay& o : p.overlays) {
        const bool movie = o.kind == Overlay::Kind::media && o.media && !isPicture(*o.media);
        if (o.kind != Overlay::Kind::motion && !movie) continue;
        if (std::optional<OverlayWindow> w = window(p, o)) entries.push_back(*w);
    }
    // A lane remembers only when its last movie ends, so first-fit needs the overlays in order of
    // start. Overlays starting together keep their project order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const OverlayWindow& a, const OverlayWindow& b) { return a.start < b.start; });

    struct Lane {
        int track = 0;
        // An index rather than a pointer, since adding instructions to `layers` can move the ones
        // already there.
        int layer = 0;
        double freeFrom = 0;
    };
    std::vector<Lane> lanes;
    bool motionsTold = false;
    for (const OverlayWindow& e : entries) {
        const Overlay& o = *e.overlay;
        const bool motion = o.kind == Overlay::Kind::motion;
        if (!(e.end > e.start)) continue;  // nothing would show

        // The movie and the media time at which it begins.
        std::optional<Url> movie;
        // A prepared copy may begin partway into the source: with `mediaStart` 12 and a copy
        // starting at 10, reading begins 2 s into the copy.
        double offset = 0;
        if (motion) {
            movie = services.motionRenders->rendered(o);
            if (!movie) {
                if (!motionsTold) notDrawn.push_back("Os motions ainda não são desenhados nesta versão.");
                motionsTold = true;
                continue;
            }
        } else if (plainMedia(o)) {
            movie = *o.media;
        } else {
            if (auto copy = services.prepared->prepared(o)) {
                movie = copy->url;
                offset = copy->start;
                if (copy->leftOut) notDrawn.push_back(*copy->leftOut);
            }
            if (!movie) {
                notDrawn.push_back("O vídeo sobreposto " + o.media->lastComponent() +
                                   " pede recorte ou forma de janela, que ainda não são feitos nesta versão.");
                continue;
            }
        }

        // A movie that does not read, or has no picture, is told and left
        // out, as a picture that does not read is; the rest is drawn.
        const std::string name = motion ? std::string("Um motion") : "O vídeo sobreposto " + o.media->lastComponent();
        std::optional<MediaInfo> info;
        // Probing comes before the choice of a lane, so a movie that fails here opens no track.
        // Other exception types pass through to the caller.
        try {
            info = services.probe->probe(*movie);
        } catch (const TovikError&) {
            notDrawn.push_back(name + " não pôde ser aberto e ficou fora do vídeo.");
            continue;
        }
        if (!info->video) {
            notDrawn.push_back(name + " não tem imagem e ficou fora do vídeo.");
            continue;
        }

        // The millisecond of slack lets overlays that follow directly share a lane despite
        // rounding. With spans 0–3, 2–5 and 3–6, the first and third use one lane and the second
        // opens another.
        auto lane = std::find_if(lanes.begin(), lanes.end(), [&](const Lane& l) { return l.freeFrom <= e.start + 0.001; });
        if (lane == lanes.end()) {
            Lane made;
            made.track = composition.addTrack(MediaKind::video).id();
            made.layer = int(layers.size());
            layers.push_back(LayerInstruction{made.track, {}, {}, {}});
            layers.back().opacity.set(0, 0);
            lanes.push_back(made);
            lane = lanes.end() - 1;
        }

        // End of the picture in media seconds, which bounds the length below: ending at 10 and
        // read from 2, it can fill at most 8 s of the overlay.
        const double D = seconds(info->video->range.end());
        const double s0 = motion ? 0 : o.mediaStart - offset;
        // The overlay's own length where the project's end does not cut it, so
        // that 1.6 − 1 reads 0.6 for the fade's strict bound.
        const double L = std::min({D - s0, e.end - e.start, o.duration});
        if (!(L > 0)) continue;

        Track& track = composition.track(lane->track);
        insert({ticks(s0), ticks(L)}, composition.assetIndex({*movie, false}), track, ticks(e.start));

        // Taken only now, because the `push_back` above may have moved the instructions.
        LayerInstruction& layer = layers[size_t(lane->layer)];
        const double b = std::clamp(o.opacity.value_or(1), 0.0, 1.0);
        const Ticks at = ticks(e.start), until = ticks(e.start + L);
        // A motion keeps its own pixels, with no scaling or placement, cropped to the project's
        // size and without fades.
        if (motion) {
            layer.transform.set(T{}, at);
            layer.crop.set({0, 0, size.width, size.height}, at);
            layer.opacity.set(b, at);
        } else {
            placeMedia(o, *info->video, size, e.start, L, layer);
            // The two fades take 0.3 s each, so only a length above 0.6 s holds both without
            // overlap. At start 5 and length 2 they run over 5–5.3 and 6.7–7.
            if (L > 0.6 && o.animation)
                layer.opacity.ramp(0, b, {at, ticks(0.3)});
            else
                layer.opacity.set(b, at);
            if (L > 0.6 && o.exit) layer.opacity.ramp(b, 0, TimeRange::between(ticks(e.start + L - 0.3), until));
        }
        // Returns the lane to its resting state, so it stays hidden until its next overlay.
        layer.opacity.set(0, until);
        // Counts the length really placed, so a movie that runs out early frees its lane before
        // the overlay's window ends.
        lane->freeFrom = e.start + L;
    }

    // The lane opened last comes first: instructions 3 and 4, added in that order, are returned as
    // {4, 3}.
    std::vector<int> out;
    for (auto it = lanes.rbegin(); it != lanes.rend(); ++it) out.push_back(it->layer);
    return out;
}

}  // namespace tovik::Composer
