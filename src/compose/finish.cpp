// The last phase of a build: the video composition's settings, the content
// rectangle of a letter-boxed video, the audio mix (the voice envelope, then
// the sound lanes) and the instructions, gathered into the Built.
#include "compose/build.h"
#include "compose/build_state.h"
#include "compose/picture_layer.h"
#include "compose/stage.h"
#include "document/enum_table.h"
#include "document/envelope.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tovik::Composer {

namespace detail {

namespace {

// Faster sources are resampled to this rate: frames at 1/1000 s would fall
// closer together than the composition's ticks, and no player shows them.
constexpr std::int64_t kFastestRate = 60;

// The main source's nominal rate rounded, halves away from zero, at most
// kFastestRate; a rate that is not a number, not positive or rounds to 0
// gives 30.
std::int64_t roundedRate(float fps) {
    if (!(fps > 0)) return 30;
    if (fps >= kFastestRate) return kFastestRate;
    auto r = std::llround(double(fps));
    return r > 0 ? r : 30;
}

// The upright size of what each media overlay in a window shows: the
// picture the overlay tree drew, or the movie's first video track. A movie
// that cannot be read has no window drawn either.
void windowMedia(State& s, Built& out) {
    for (const Overlay& o : s.project.overlays) {
        if (o.kind != Overlay::Kind::media || o.layout != MediaLayout::window || !o.media) continue;
        const std::string id = o.id.text();
        if (auto picture = out.overlay.pictureSizes.find(id); picture != out.overlay.pictureSizes.end()) {
            out.windowMedia[id] = picture->second;
            continue;
        }
        if (isPicture(*o.media)) continue;
        try {
            // A shaped window shows its prepared copy, cut to its own aspect.
            Url movie = *o.media;
            if (!plainMedia(o) && s.services.prepared)
                if (auto copy = s.services.prepared->prepared(o)) movie = copy->url;
            const MediaInfo& info = s.probe(movie);
            if (!info.video) continue;
            const Rect upright = mapped({0, 0, info.video->natural.width, info.video->natural.height},
                                        info.video->preferred);
            if (upright.width > 0 && upright.height > 0) out.windowMedia[id] = {upright.width, upright.height};
        } catch (const TovikError&) {
        }
    }
}

}  // namespace

Built finish(State& s) {
    const Project& p = s.project;
    Built out;
    out.size = s.size;
    out.video.renderSize = s.size;
    out.video.frameRate = {roundedRate(s.fps), 1};

    if (p.blur.value_or(false))
        if (const SourceEntry* main = s.source(*p.source)) {
            Rect r = mapped({0, 0, main->natural.width, main->natural.height}, main->preferred);
            double k = std::min(s.size.height / r.height, s.size.width / r.width);
            out.content = Rect{(s.size.width - r.width * k) / 2, (s.size.height - r.height * k) / 2, r.width * k,
                               r.height * k};
        }

    AudioMixInput voice{s.voiceTrack, {}};
    for (const Project::EnvelopeSegment& e : p.voiceEnvelope(0.012)) {
        if (e.from != e.to)
            voice.volume.ramp(e.from, e.to, TimeRange::between(ticks(e.start), ticks(e.end)));
        else
            voice.volume.set(e.from, ticks(e.start));
    }
    const double total = seconds(s.total);
    AudioMix mix;
    mix.inputs.push_back(std::move(voice));
    if (auto music = s.services.sounds->music(p, s.composition, total)) mix.inputs.push_back(std::move(*music));
    if (auto effects = s.services.sounds->effects(p, s.composition, total)) mix.inputs.push_back(std::move(*effects));
    for (AudioMixInput& i : s.services.sounds->soundLayer(p, s.composition, total)) mix.inputs.push_back(std::move(i));
    for (AudioMixInput& i : s.services.sounds->mediaSound(p, s.composition, total, s.speech))
        mix.inputs.push_back(std::move(i));

    out.video.instructions = order(p, s.composition.duration(), s.main, s.lanes, s.people);
    out.video.layers = std::move(s.layers);
    out.overlay = overlay(p, s.services.prepared.get());
    windowMedia(s, out);
    out.notDrawn.insert(out.notDrawn.end(), out.overlay.notDrawn.begin(), out.overlay.notDrawn.end());
    out.stage = stage(p);
    out.notDrawn.insert(out.notDrawn.end(), s.lanesNotDrawn.begin(), s.lanesNotDrawn.end());
    out.missing = std::move(s.missing);
    if (!mix.inputs.empty()) out.audioMix = std::move(mix);
    out.color = p.color;
    out.colorChain = colorFilters(p.color, &out.notDrawn);
    out.effects = effectTracks(p, s.size);
    out.duration = p.duration();
    out.freezes = freezeFrames(p, s.fps);
    out.composition = std::move(s.composition);
    return out;
}

}  // namespace detail

}  // namespace tovik::Composer
