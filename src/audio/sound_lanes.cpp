/*
 * Lays the added sounds of a project on audio tracks of a composition: music, automatic effects,
 * sound overlays and the sound of media overlays. Each SoundTracks method adds its own tracks,
 * cuts its sounds to fit `total` and returns mix inputs that carry the volume changes by track id.
 * Music makes way for speech by the captions' times, while media sound uses the speech ranges it
 * is given; VoiceSpeech can measure such ranges from the voice track. services() puts these parts
 * into the standard set.
 */
#include "audio/sound_lanes.h"

#include "audio/silence.h"
#include "audio/sound_synth.h"
#include "audio/voice.h"
#include "compose/audio_mixdown.h"
#include "compose/media_probe.h"
#include "compose/picture_layer.h"
#include "compose/sound_effects.h"
#include "document/auto_additions.h"
#include "document/tovik_error.h"
#include "document/volumes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace tovik::Sounds {

using namespace Composer;

namespace {

TimeRange span(double from, double to) { return TimeRange::between(ticks(from), ticks(to)); }

void rampOn(AudioMixInput& input, double from, double to, double t0, double t1) {
    input.volume.ramp(from, to, span(t0, t1));
}

// A memory asset for built-in effect `id`, added once per composition.
int effectAsset(Composition& composition, const std::string& id) {
    // Assets are matched by the sample pointer and not by content, so sharing one depends on
    // effect() returning the same pointer for the same id.
    auto samples = effect(id);
    for (std::size_t i = 0; i < composition.assets.size(); ++i)
        if (composition.assets[i].samples == samples) return int(i);
    composition.assets.push_back(Asset{Url{}, false, samples});
    return int(composition.assets.size() - 1);
}

double effectLength(const std::string& id) { return double(effect(id)->size()) / kEffectRate; }

}  // namespace

// Speech at [2, 5] and [8, 10] with `until` 12 leaves the gaps 0–2, 5–8 and 10–12. The level
// starts high, falls over 1.7–2, rises over 5–5.3, falls over 7.7–8 and rises over 10–10.3, where
// it stays. A gap must exceed 1 s, so its two 0.3 s ramps cannot overlap.
std::vector<DuckRamp> duckRamps(const std::vector<std::pair<double, double>>& speech, double until, double low,
                                double high) {
    std::vector<std::pair<double, double>> gaps;
    if (!speech.empty() && speech.front().first > 1.0) gaps.emplace_back(0.0, speech.front().first);
    for (std::size_t i = 1; i < speech.size(); ++i)
        if (speech[i].first - speech[i - 1].second > 1.0) gaps.emplace_back(speech[i - 1].second, speech[i].first);
    if (!speech.empty() && until - speech.back().second > 1.0) gaps.emplace_back(speech.back().second, until);
    std::vector<DuckRamp> ramps;
    for (auto [s, e] : gaps) {
        // Nothing is spoken before a gap at 0, so there is no rise: a 1 ms hold sets the high
        // level, and its t0 of 0 is what music() looks for.
        if (s == 0)
            ramps.push_back({0, 0.001, high, high});
        else
            ramps.push_back({s, s + 0.3, low, high});
        if (e < until) ramps.push_back({e - 0.3, e, high, low});
    }
    // A rise starting at 9.8 would end at 10.1, so with `until` 10 it is dropped and does not run
    // into what follows.
    std::erase_if(ramps, [until](const DuckRamp& r) { return r.t1 > until; });
    return ramps;
}

// Captions less than 1 s apart are joined: [0, 2], [2.5, 4] and [5, 6] become [0, 4] and [5, 6].
// The max keeps a span from shrinking when a caption ends before an earlier one.
std::vector<std::pair<double, double>> captionSpans(const Project& project) {
    std::vector<std::pair<double, double>> spans;
    for (const Caption& c : project.captions(std::nullopt, 0.6)) {
        if (spans.empty() || c.start - spans.back().second >= 1.0)
            spans.emplace_back(c.start, c.end);
        else
            spans.back().second = std::max(spans.back().second, c.end);
    }
    return spans;
}

SoundTracks::SoundTracks(std::shared_ptr<const MediaProbe> probe)
    : probe_(probe ? std::move(probe) : std::make_shared<FileProbe>()) {}

std::optional<AudioMixInput> SoundTracks::music(const Project& project, Composition& composition, double total) {
    if (!project.music) return std::nullopt;
    const Music& m = *project.music;
    const MediaInfo info = probe_->probe(m.url);
    const double length = info.audio ? seconds(info.audio->range.duration) : 0.0;
    if (!info.audio || !(length > 0.1)) throw TovikError("A música não tem áudio", m.url.path());
    Track& track = composition.addTrack(MediaKind::audio);
    const int asset = composition.assetIndex(Asset{m.url, false, nullptr});
    // Leaves at least the song's last second to play: a start of 100 s in a 30 s song becomes 29.
    // A song under 1 s plays from 0. Either way each chunk below is longer than nothing, so the
    // loop moves on.
    const double offset = std::min(std::max(length - 1, 0.0), std::max(m.start.value_or(0.0), 0.0));
    const Ticks first = info.audio->range.start;

    double cursor = 0, remaining = total;
    // Each repeat starts again at `offset`, not at the song's beginning: 30 s of music from 10
    // fills 50 s as 20 + 20 + 10. A rest of 2 ms or less is left unfilled.
    while (remaining > 0.002) {
        const double chunk = std::min(remaining, length - offset);
        track.insert(TimeRange::between(first + ticks(offset), first + ticks(offset + chunk)), asset, ticks(cursor));
        cursor += chunk;
        remaining = total - cursor;
    }

    AudioMixInput input{track.id(), {}};
    // Short projects get shorter fades: with a total of 2 s both last 0.5 s, so they cannot meet.
    const double fadeOut = std::min(total * 0.25, 1.5), fadeIn = std::min(total * 0.25, 0.6);
    const double volume = musicVolume(m);
    const std::vector<std::pair<double, double>> spans = captionSpans(project);
    std::vector<DuckRamp> ramps;
    // Ramps stop where the fade-out begins. Between speech the music rises to three times its
    // volume, at most 1: 0.2 becomes 0.6, and 0.5 becomes 1.
    if (m.duck.value_or(true) && !spans.empty())
        ramps = duckRamps(spans, total - fadeOut, volume, std::min(3 * volume, 1.0));
    const double target = !ramps.empty() && ramps.front().t0 == 0 ? ramps.front().from : volume;
    rampOn(input, 0, target, 0, fadeIn);
    // The fade-in owns its stretch, so ramps that start inside it are skipped, the opening hold
    // included, whose level is already `target`.
    for (const DuckRamp& r : ramps)
        if (!(r.t0 < fadeIn)) rampOn(input, r.from, r.to, r.t0, r.t1);
    // Starts from the level the last ramp left, so the fade-out begins without a jump.
    rampOn(input, ramps.empty() ? volume : ramps.back().to, 0, total - fadeOut, total);
    return input;
}

std::optional<AudioMixInput> SoundTracks::effects(const Project& project, Composition& composition, double total) {
    if (!project.sfx.value_or(false)) return std::nullopt;
    const std::vector<Project::AutoSound> sounds = project.autoSounds();
    if (sounds.empty()) return std::nullopt;
    Track& track = composition.addTrack(MediaKind::audio);
    for (const Project::AutoSound& s : sounds) {
        double end = seconds(track.end());
        // A NaN end would fail the comparison below and drop the sound, so an end that is not
        // finite counts as 0.
        if (!std::isfinite(end)) end = 0;
        // All effects share one track: a sound due before the previous one ends is left out, as is
        // one with less than 0.4 s to go.
        if (!(s.t >= end && s.t + 0.4 <= total)) continue;
        const int asset = effectAsset(composition, s.name);
        track.insert(span(0, effectLength(s.name)), asset, ticks(s.t));
    }
    AudioMixInput input{track.id(), {}};
    input.volume.set(0.7, 0);
    return input;
}

// Sounds are taken in timeline order, and each goes to the first lane that is free at its start,
// or to a new one. [0, 3], [1, 2] and [2, 4] need two lanes: the third fits the second lane, which
// ends exactly at 2.
std::vector<AudioMixInput> SoundTracks::soundLayer(const Project& project, Composition& composition, double total) {
    std::vector<std::pair<const Overlay*, double>> placed;
    for (const Overlay& o : project.overlays)
        if (o.kind == Overlay::Kind::sound)
            if (auto t = project.timelineTime(o.sourceStart, o.file)) placed.emplace_back(&o, *t);
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    struct Lane {
        int track = 0;
        AudioMixInput input;
        double end = 0;
    };
    std::vector<Lane> lanes;
    for (auto [o, t] : placed) {
        if (!(t < total - 0.05)) continue;
        int asset = 0;
        double s = 0, d = 0;
        if (o->sound) {
            asset = effectAsset(composition, *o->sound);
            d = effectLength(*o->sound);
        } else if (o->media) {
            const MediaInfo info = probe_->probe(*o->media);
            if (!info.audio) continue;
            asset = composition.assetIndex(Asset{*o->media, false, nullptr});
            s = seconds(info.audio->range.start);
            d = seconds(info.audio->range.duration);
        } else {
            continue;
        }
        const double J = std::min({o->duration, d, total - t});
        if (!(J > 0.01)) continue;
        auto lane = std::find_if(lanes.begin(), lanes.end(), [t](const Lane& l) { return !(l.end > t); });
        if (lane == lanes.end()) {
            const int id = composition.addTrack(MediaKind::audio).id();
            lanes.push_back({id, AudioMixInput{id, {}}, 0});
            lane = lanes.end() - 1;
        }
        composition.track(lane->track).insert(span(s, s + J), asset, ticks(t));
        // Set at each sound's own start, so sounds sharing a lane can differ in volume.
        lane->input.volume.set(soundVolume(*o), ticks(t));
        lane->end = t + J;
    }
    std::vector<AudioMixInput> out;
    for (Lane& l : lanes) out.push_back(std::move(l.input));
    return out;
}

std::vector<AudioMixInput> SoundTracks::mediaSound(const Project& project, Composition& composition, double total,
                                                   const std::vector<std::pair<double, double>>& speech) {
    std::vector<AudioMixInput> out;
    for (const Overlay& o : project.overlays) {
        if (o.kind != Overlay::Kind::media || !(mediaVolume(o) > 0) || !o.media) continue;
        if (isPicture(*o.media)) continue;
        const std::optional<double> at = project.timelineTime(o.sourceStart, o.file);
        if (!at || !(*at < total - 0.05)) continue;
        const double t = *at;
        const MediaInfo info = probe_->probe(*o.media);
        if (!info.audio) continue;
        const double e = seconds(info.audio->range.end());
        // The shortest of the time left in the total, the audio left in the file after mediaStart,
        // and the overlay's own length cut at the project's end.
        const double L = std::min({total - t, e - o.mediaStart, std::min(project.duration(), t + o.duration) - t});
        if (!(L > 0.05)) continue;
        Track& track = composition.addTrack(MediaKind::audio);
        const int asset = composition.assetIndex(Asset{*o.media, false, nullptr});
        track.insert(span(o.mediaStart, o.mediaStart + L), asset, ticks(t));
        AudioMixInput input{track.id(), {}};
        const double v = mediaVolume(o);
        input.volume.set(v, 0);
        if (o.duck.value_or(true) && !speech.empty()) {
            const double end = t + L;
            for (auto [lo, hi] : speech) {
                if (!(hi > t && lo < end)) continue;
                const double a = std::max(lo, t), b = std::min(hi, end);
                // Drops to 0.32 of the volume within 0.15 s, or half the stretch if that is
                // shorter: speech at 3–3.2 gives a fall over 3–3.1 and a return over 3.2–3.35.
                rampOn(input, v, 0.32 * v, a, a + std::min((b - a) / 2, 0.15));
                if (b < end - 0.01) rampOn(input, 0.32 * v, v, b, b + std::min(end - b, 0.15));
            }
        }
        out.push_back(std::move(input));
    }
    return out;
}

// Renders the voice track at 16 kHz mono, a second at a time, and measures it without the
// speech-band filter. A standard exception on the way yields nullopt, so the caller gets no ranges
// instead of an error.
std::optional<std::vector<std::pair<double, double>>> VoiceSpeech::speech(const Composition& composition,
                                                                           int voiceTrack) {
    try {
        Built voice;
        voice.composition = composition;
        AudioMixdown mix(voice, {Silence::levelRate, 1}, voiceTrack);
        const auto frames = std::size_t(seconds(composition.track(voiceTrack).end()) * Silence::levelRate);
        Silence::LevelMeter meter;
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min<std::size_t>(frames - done, 16000);
            meter.add(mix.read(n));
            done += n;
        }
        // The 0.15 s pads take 0.3 s of a pause of at least 0.35, so neighbouring ranges stay
        // apart.
        return Silence::speech(meter.take(), 0.35, 0.15);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Services services() {
    Services s = Services::standard();
    // Built on the set's own probe, so music and overlays are probed through the same object as
    // the rest.
    s.sounds = std::make_shared<SoundTracks>(s.probe);
    s.speech = std::make_shared<VoiceSpeech>();
    s.voice = std::make_shared<Voice::VoiceCache>();
    return s;
}

}  // namespace tovik::Sounds
