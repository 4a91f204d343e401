// The video composition instructions: how the main video is framed at every
// moment (sampled at time points and joined by linear ramps), the clips'
// fades, the person cut-outs behind media, and the timeline cut into
// instructions with the layers in stacking order.
#include "compose/build.h"
#include "compose/build_state.h"
#include "compose/clip_times.h"
#include "compose/track_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tovik::Composer {

namespace detail {

namespace {

using T = AffineTransform;

// Everything the main transform needs besides the base and the time.
struct Framer {
    const ClipTimes& clips;
    const ClipMotion& motion;
    Size size;
    bool blur;
    const std::vector<OverlayWindow>& windows;
    const std::vector<std::pair<double, double>>& speakers;

    // Placement · zoom about the face · room for shared media · clip motion
    // · cut motion · room for a motion graphic.
    T transform(const Base& b, double t, const std::optional<OverlayWindow>& o) const {
        Placement p = frame(b, t, size, blur);
        double s = zoomScale(windows, t) * motion.punchScale(clips, t);
        T out = p.t.concatenating(T::translation(-p.face.x, -p.face.y))
                    .concatenating(T::scale(s, s))
                    .concatenating(T::translation(p.face.x, p.face.y));
        if (o) out = out.concatenating(youShift(*o->overlay, p.rect, p.face, size));
        out = out.concatenating(motion.clipMotion(clips, t, size));
        out = out.concatenating(motion.cutMotion(clips, t, size));
        return out.concatenating(speakerShift(speakers, t, p.face, size));
    }
};

void setTransform(LayerInstruction& layer, const T& t0, const T& t1, double a, double b) {
    if (t0 == t1)
        layer.transform.set(t0, ticks(a));
    else
        layer.transform.ramp(t0, t1, TimeRange::between(ticks(a), ticks(b)));
}

}  // namespace

void instruct(State& s) {
    const Project& p = s.project;
    const Size size = s.size;
    const double duration = p.duration();
    const bool blur = p.blur.value_or(false);
    const Url& mainSource = *p.source;

    // Frame rate of the main source.
    s.fps = 30;
    if (const SourceEntry* main = s.source(mainSource))
        s.fps = float(s.probe(s.composition.assets[size_t(main->video)].url).video->nominalFrameRate);

    // Bases and the first time points.
    std::vector<Base> bases;
    std::set<double> points{0, duration};
    const std::vector<double> starts = p.cutTimes();
    for (size_t i = 0; i < p.clips.size(); ++i) {
        const Clip& clip = p.clips[i];
        const SourceEntry* e = s.source(clip.file ? *clip.file : mainSource);
        if (!e) continue;
        const double start = starts[i];
        Base b{start, start + clip.duration(), clip, e->natural, clip.oriented(e->preferred), e->layer};
        points.insert(start);
        if (clip.transition == Transition::zoom) points.insert(start + std::min(clip.duration(), 0.3));
        for (const FacePoint& f : clip.track.value_or(std::vector<FacePoint>{}))
            if (clip.start < f.t && f.t < clip.end) points.insert(start + clip.offset(f.t));
        bases.push_back(std::move(b));
    }

    const std::vector<OverlayWindow> wins = windows(p);
    // A sample just before a cut at the start counts from the start.
    for (double t : s.services.motion->motionPoints(p)) points.insert(std::max(t, 0.0));
    for (const OverlayWindow& w : wins) {
        const Overlay& o = *w.overlay;
        if (o.kind == Overlay::Kind::zoom) {
            double q = o.smooth.value_or(false) ? std::min((w.end - w.start) / 3, 0.4) : 0;
            points.insert({w.start, w.start + q, w.end - q, w.end});
        } else if (o.kind == Overlay::Kind::media && o.layout && *o.layout != MediaLayout::window) {
            points.insert({w.start, w.end});
        }
    }

    // Person cut-outs for media behind the speaker: each base at most once,
    // for the first behind overlay that covers it. A podcast shows each
    // person in a half of the frame, so its cut-out is laid as the two halves
    // are, on a layer of its own for each.
    const bool podcast = p.podcast.value_or(false);
    std::map<size_t, Base> personBases;
    for (const OverlayWindow& w : wins) {
        const Overlay& o = *w.overlay;
        if (o.kind != Overlay::Kind::media || o.layout != MediaLayout::behind) continue;
        std::vector<std::pair<int, int>> people{{s.composition.addTrack(MediaKind::video).id(), 0}};
        if (podcast) people.push_back({s.composition.addTrack(MediaKind::video).id(), 0});
        for (auto& [trackID, L] : people) {
            L = s.addLayer(trackID);
            s.layers[size_t(L)].opacity.set(0, 0);
        }
        for (size_t i = 0; i < bases.size(); ++i) {
            const Base& b = bases[i];
            if (!(w.start < b.end && b.start < w.end) || personBases.count(i)) continue;
            const Clip& clip = b.clip;
            const Url file = clip.file ? *clip.file : mainSource;
            auto cut = s.services.cutout->prepared(file, clip.start, clip.end);
            if (!cut) continue;
            const MediaInfo& info = s.probe(cut->url);
            if (!info.video) continue;
            double available = seconds(info.video->range.end()) - (clip.start - cut->start);
            if (available <= 0.05) continue;
            int asset = s.composition.assetIndex({cut->url, false});
            Ticks from = ticks(clip.start - cut->start);
            for (const auto& [trackID, L] : people) {
                Track& track = s.composition.track(trackID);
                insert({from, ticks(std::min(clip.end - clip.start, available))}, asset, track, ticks(b.start));
                speed(track, clip, b.start);
                holdFrame(track, clip, ticks(b.start));
            }
            if (podcast) {
                std::array<Half, 2> h = podcastHalves(info.video->natural, info.video->preferred, size);
                for (size_t k = 0; k < 2; ++k) {
                    LayerInstruction& layer = s.layers[size_t(people[k].second)];
                    layer.transform.set(h[k].t, ticks(b.start));
                    layer.crop.set(h[k].crop, ticks(b.start));
                }
            }
            personBases[i] =
                Base{b.start, b.end, clip, info.video->natural, clip.oriented(info.video->preferred), people[0].second};
        }
        for (const auto& [trackID, L] : people) {
            s.layers[size_t(L)].opacity.set(1, ticks(w.start));
            s.layers[size_t(L)].opacity.set(0, ticks(w.end));
            s.people.push_back(L);
        }
    }

    // Speaker time points.
    const std::vector<std::pair<double, double>> speakers = speakerRanges(wins);
    for (auto [a, e] : speakers)
        for (double t : {a + 0.45, a + 0.6, a + 0.75, a + 0.9, e - 0.85, e - 0.7, e - 0.55, e - 0.45})
            if (a < t && t < e) points.insert(t);

    // Podcast halves; a podcast project gets no per-time settings at all.
    std::vector<double> times;
    if (!podcast)
        for (double t : points)
            if (t <= duration) times.push_back(t);
    for (const auto& [url, e] : s.sources) {
        if (!e.twin) continue;
        std::array<Half, 2> h = podcastHalves(e.natural, e.preferred, size);
        s.layers[size_t(e.layer)].transform.set(h[0].t, 0);
        s.layers[size_t(e.layer)].crop.set(h[0].crop, 0);
        s.layers[size_t(e.twin->layer)].transform.set(h[1].t, 0);
        s.layers[size_t(e.twin->layer)].crop.set(h[1].crop, 0);
    }

    // The interval loop. Only zoom windows scale the picture, so the
    // per-time questions walk those alone.
    const ClipTimes clipTimes(p);
    std::vector<OverlayWindow> zooms;
    for (const OverlayWindow& w : wins)
        if (w.overlay->kind == Overlay::Kind::zoom) zooms.push_back(w);
    Framer framer{clipTimes, *s.services.motion, size, blur, zooms, speakers};
    std::set<int> cropped;
    // The times rise and the bases' ends with them: the base of each
    // interval is at or after the last one's.
    auto it = bases.begin();
    for (size_t k = 0; k + 1 < times.size(); ++k) {
        double a = times[k], b = times[k + 1];
        if (!(b - a > 0.001)) continue;
        it = std::find_if(it, bases.end(), [&](const Base& x) { return a + 0.0005 < x.end; });
        if (it == bases.end()) continue;
        const Base& B = *it;
        const std::optional<OverlayWindow> shared = sharing(wins, (a + b) / 2);
        const std::optional<OverlayWindow> o = blur ? std::nullopt : shared;
        T t0 = framer.transform(B, a + 0.0005, o), t1 = framer.transform(B, b - 0.0005, o);
        LayerInstruction& layer = s.layers[size_t(B.layer)];
        setTransform(layer, t0, t1, a, b);

        if (o && o->overlay->layout == MediaLayout::react) {
            Rect R = reactBox(*o->overlay, size);
            Rect c0 = mapped(R, inverted(t0)), c1 = mapped(R, inverted(t1));
            if (c0 == c1)
                layer.crop.set(c0, ticks(a));
            else
                layer.crop.ramp(c0, c1, TimeRange::between(ticks(a), ticks(b)));
            cropped.insert(B.layer);
        } else if (cropped.erase(B.layer)) {
            layer.crop.set({0, 0, B.natural.width, B.natural.height}, ticks(a));
        }

        // The cut-out lies over the speaker, framed as the speaker is: also in
        // the letter-boxed look, where the media moves nothing.
        if (shared && shared->overlay->layout == MediaLayout::behind) {
            auto person = personBases.find(size_t(it - bases.begin()));
            if (person != personBases.end()) {
                const Base& P = person->second;
                setTransform(s.layers[size_t(P.layer)], framer.transform(P, a + 0.0005, o),
                             framer.transform(P, b - 0.0005, o), a, b);
            }
        }
    }

    // Fade animations of the clips; the two halves of a podcast fade together.
    std::map<int, int> twins;
    for (const auto& [url, e] : s.sources)
        if (e.twin) twins[e.layer] = e.twin->layer;
    for (const Base& b : bases) {
        double F = std::min(b.clip.duration() * 0.5, b.clip.animTime.value_or(0.5));
        std::vector<int> layers{b.layer};
        if (auto twin = twins.find(b.layer); twin != twins.end()) layers.push_back(twin->second);
        for (int index : layers) {
            LayerInstruction& layer = s.layers[size_t(index)];
            if (b.clip.animIn == ClipAnimation::fade) layer.opacity.ramp(0, 1, {ticks(b.start), ticks(F)});
            if (b.clip.animOut == ClipAnimation::fade) {
                layer.opacity.ramp(1, 0, TimeRange::between(ticks(b.end - F), ticks(b.end)));
                layer.opacity.set(1, ticks(b.end));
            }
        }
    }

    // Each track's layer vanishes where its track ends.
    for (const auto& [url, e] : s.sources) {
        Ticks end = s.composition.track(e.track).end();
        s.layers[size_t(e.layer)].opacity.set(0, end);
        if (e.twin) s.layers[size_t(e.twin->layer)].opacity.set(0, end);
    }

    // The lists for the instructions.
    for (const Url& file : p.files())
        if (const SourceEntry* e = s.source(file)) s.main.push_back(e->layer);
    for (const Url& file : p.files())
        if (const SourceEntry* e = s.source(file); e && e->twin) s.main.push_back(e->twin->layer);
    s.lanes = s.services.lanes->brollLayers(p, s.composition, s.layers, s.services, s.lanesNotDrawn);
}

}  // namespace detail

std::vector<Instruction> order(const Project& project, Ticks duration, const std::vector<int>& main,
                               const std::vector<int>& lanes, const std::vector<int>& people) {
    const std::vector<OverlayWindow> wins = windows(project);
    const double total = project.duration(), end = seconds(duration);
    std::set<double> cuts;
    for (const OverlayWindow& w : wins) {
        const Overlay& o = *w.overlay;
        if (o.kind != Overlay::Kind::media || (o.layout != MediaLayout::behind && o.layout != MediaLayout::react)) continue;
        for (double x : {w.start, std::min(total, w.start + o.duration)})
            if (0.001 < x && x < end - 0.001) cuts.insert(x);
    }
    std::vector<Ticks> bounds{0};
    for (double x : cuts) bounds.push_back(ticks(x));
    bounds.push_back(duration);

    std::vector<Instruction> out;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        Instruction i{TimeRange::between(bounds[k], bounds[k + 1]), {}};
        std::optional<OverlayWindow> o = sharing(wins, seconds(bounds[k] + bounds[k + 1]) / 2);
        bool react = o && o->overlay->layout == MediaLayout::react;
        for (const std::vector<int>* list : react ? std::array{&main, &lanes, &people} : std::array{&people, &lanes, &main})
            i.layers.insert(i.layers.end(), list->begin(), list->end());
        out.push_back(std::move(i));
    }
    return out;
}

}  // namespace tovik::Composer
