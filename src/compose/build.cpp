// The build's entry, its sources and the main tracks: every source file is
// loaded once, and every clip is laid on its file's video track (and the
// podcast twin) and on the voice track, at its speed, with silence in gaps.
#include "compose/build.h"

#include "compose/build_state.h"
#include "compose/clip_speeds.h"
#include "compose/media_probe.h"
#include "compose/track_helpers.h"
#include "document/number_text.h"
#include "document/tovik_error.h"
#include "document/volumes.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace detail {

namespace {

// The first reversed clip that plays `file`.
const Clip* reversedClip(const Project& p, const Url& file) {
    for (const Clip& c : p.clips)
        if (c.reverso && c.file == file) return &c;
    return nullptr;
}

}  // namespace

const SourceEntry* State::source(const Url& file) const {
    for (const auto& [url, entry] : sources)
        if (url == file) return &entry;
    return nullptr;
}

const MediaInfo& State::probe(const Url& file) {
    auto it = probed.find(file.text());
    if (it == probed.end()) it = probed.emplace(file.text(), services.probe->probe(file)).first;
    return it->second;
}

int State::addLayer(int trackID) {
    layers.push_back(LayerInstruction{trackID, {}, {}, {}});
    return int(layers.size() - 1);
}

void loadSources(State& s) {
    const Project& p = s.project;
    for (const Url& file : p.files()) {
        SourceEntry entry;
        // A reversed clip whose copy is gone plays the copy made again.
        Url played = file;
        if (const Clip* reversed = reversedClip(p, file))
            if (std::optional<Url> made =
                    s.services.reversed->restored(file, reversed->reverso->file.value_or(*p.source), *reversed->reverso))
                played = *made;
        Url current = played;
        std::vector<Url> chain{played};
        std::shared_ptr<const FrameTreatment> treatment;

        std::vector<Remocao> removals;
        for (const Remocao& r : p.remocoes.value_or(std::vector<Remocao>{}))
            if (p.same(r.file, file)) removals.push_back(r);
        if (!removals.empty()) removals = s.services.processing->validas(removals);
        if (!removals.empty()) {
            current = s.services.processing->removed(current, removals);
            chain.push_back(current);
        }
        // Only the part of the source that the clips play gets a new background.
        if (p.background)
            if (auto span = usedSpan(p, file))
                if (auto replaced = s.services.processing->backdrop(current, *p.background, span->first, span->second)) {
                    if (replaced->treatment) {
                        treatment = replaced->treatment;
                    } else {
                        current = replaced->url;
                        entry.videoOffset = ticks(replaced->start);
                        chain.push_back(current);
                    }
                }

        const MediaInfo& picture = s.probe(current);
        if (!picture.video) throw TovikError(file.lastComponent() + " não tem vídeo", current.path());
        entry.track = s.composition.addTrack(MediaKind::video).id();
        entry.natural = picture.video->natural;
        entry.preferred = picture.video->preferred;
        entry.videoRange = {picture.video->range.start + entry.videoOffset, picture.video->range.duration};

        const MediaInfo& unprocessed = s.probe(played);
        std::optional<Url> sound;
        std::optional<TimeRange> soundRange;
        if (unprocessed.audio) sound = played, soundRange = unprocessed.audio->range;

        if (unprocessed.audio) {
            std::optional<Url> treated;
            if (p.voice.value_or(false))
                treated = p.voiceFX ? s.services.voice->styled(played, *p.voiceFX, true)
                                    : s.services.voice->enhanced(played);
            else if (p.voiceFX)
                treated = s.services.voice->styled(played, *p.voiceFX, false);
            if (treated) {
                chain.push_back(*treated);
                const MediaInfo& voice = s.probe(*treated);
                sound = voice.audio ? std::optional<Url>(*treated) : std::nullopt;
                soundRange = voice.audio ? std::optional<TimeRange>(voice.audio->range) : std::nullopt;
            }
        }

        for (const Url& u : chain) entry.assets.push_back(s.composition.assetIndex({u, false}));
        entry.video = s.composition.assetIndex({current, false, {}, treatment});
        if (sound) {
            Asset heard{*sound, false};
            heard.fullLevelMono = sound != played;
            entry.audio = s.composition.assetIndex(heard);
        }
        entry.audioRange = soundRange;

        if (p.podcast.value_or(false)) {
            int twin = s.composition.addTrack(MediaKind::video).id();
            entry.twin = SourceEntry::Twin{twin, s.addLayer(twin)};
        }
        entry.layer = s.addLayer(entry.track);
        s.sources.emplace_back(file, entry);
    }
}

namespace {

// A clip that reaches this little past either end of its file's picture (a
// few frames, as saved times and stored lengths round differently) holds
// the first or last frame there.
constexpr Ticks kHeldAtMost = kTimescale / 5;

// The part of `want` the file's picture holds, with the few frames it lacks
// at either end held; a longer lack is told in `missing`.
TimeRange playedRange(const TimeRange& want, const TimeRange& picture, const Url& file, std::vector<std::string>& missing) {
    TimeRange range = want.intersection(picture);
    if (want.empty()) return range;
    // How far the clip reaches before the picture's first frame and past its last.
    const Ticks before = std::max<Ticks>(picture.start - want.start, 0);
    const Ticks after = std::max<Ticks>(want.end() - picture.end(), 0);
    if (before == 0 && after == 0) return range;
    if (!picture.empty() && before <= kHeldAtMost && after <= kHeldAtMost) return want;
    const auto lacking = [&](Ticks from, Ticks to) {
        std::string sentence = file.lastComponent() + " não tem imagem de " + decimal(seconds(from), 2) + " s a " +
                               decimal(seconds(to), 2) + " s, trecho que o projeto usa; o arquivo mudou ou ficou mais curto.";
        if (std::find(missing.begin(), missing.end(), sentence) == missing.end()) missing.push_back(std::move(sentence));
    };
    if (range.empty()) {
        lacking(want.start, want.end());
        return range;
    }
    if (before > kHeldAtMost) lacking(want.start, range.start);
    if (after > kHeldAtMost) lacking(range.end(), want.end());
    return range;
}

}  // namespace

namespace {

// A clip with a time no video holds (more than a day before or after the
// file's start) plays nothing; a movie without it would silently lack it.
void tellUnplayable(const Clip& clip, std::size_t index, const Url& file, std::vector<std::string>& missing) {
    const auto held = [](double t) { return std::isfinite(t) && std::fabs(t) <= Clip::latestTime; };
    if (held(clip.start) && held(clip.end)) return;
    const std::string name = "O trecho " + std::to_string(index + 1);
    const bool early = held(clip.start) ? clip.end < 0 : clip.start < 0;
    const std::string where = (held(clip.start) ? " termina " : " começa ") +
                              std::string(early ? "antes do início de " : "depois do fim de ") + file.lastComponent();
    missing.push_back(name + where + ", a mais de 24 horas dele; ajuste ou apague esse trecho.");
}

}  // namespace

void layMainTracks(State& s) {
    const Project& p = s.project;
    Ticks cursor = 0;
    double timeline = 0;
    for (std::size_t index = 0; index < p.clips.size(); ++index) {
        const Clip& clip = p.clips[index];
        // The slot lies between the ticks of the clip's edges on the
        // timeline, where its effects, motion and stage switch; laid on from
        // the slot before, each clip's rounding would move the cuts after it.
        const double begins = timeline;
        timeline += clip.duration();
        const Ticks at = ticks(begins), until = ticks(timeline);
        const Url& file = clip.file ? *clip.file : *p.source;
        const SourceEntry* entry = s.source(file);
        if (!entry) continue;
        tellUnplayable(clip, index, file, s.missing);
        Ticks from = ticks(clip.start);
        // At speed 1 the slot plays as much source as it lasts; a speed
        // rescales the clip's source to its slot.
        const bool rescaled = clip.curve || clip.speed.value_or(1) != 1;
        TimeRange want{from, !clip.plays() ? 0 : rescaled ? std::max<Ticks>(0, ticks(clip.end) - from) : until - at};
        TimeRange range = playedRange(want, entry->videoRange, file, s.missing);

        std::vector<int> videoTracks{entry->track};
        if (entry->twin) videoTracks.push_back(entry->twin->track);
        for (int id : videoTracks) {
            Track& track = s.composition.track(id);
            // A clip wholly outside its source still keeps its whole slot
            // (empty), so the clips after it stay where the time mapping puts them.
            if (!range.empty())
                insert({range.start - entry->videoOffset, range.duration}, entry->video, track,
                       at + (range.start - want.start));
            if (track.end() < at + want.duration)
                track.insertEmpty(TimeRange::between(track.end(), at + want.duration));
            speed(track, clip, begins);
            holdFrame(track, clip, at);
        }

        Track& voice = s.composition.track(s.voiceTrack);
        if (entry->audio && entry->audioRange) {
            TimeRange a = want.intersection(*entry->audioRange);
            if (!a.empty()) {
                const Ticks sounds = at + (a.start - want.start);
                fill(voice, s.silence, sounds);
                voice.insert(a, *entry->audio, sounds);
                speed(voice, clip, begins);
            }
        }
        cursor = s.composition.track(entry->track).end();
        // A clip's sound never outlasts its picture.
        if (voice.end() > cursor) voice.remove(TimeRange::between(cursor, voice.end()));
    }
    fill(s.composition.track(s.voiceTrack), s.silence, cursor);
    s.total = cursor;
}

void findSpeech(State& s) {
    bool needed = std::any_of(s.project.overlays.begin(), s.project.overlays.end(), [](const Overlay& o) {
        return o.kind == Overlay::Kind::media && mediaVolume(o) > 0 && o.duck.value_or(true);
    });
    if (!needed) return;
    if (auto ranges = s.services.speech->speech(s.composition, s.voiceTrack)) s.speech = std::move(*ranges);
}

}  // namespace detail

std::optional<std::pair<double, double>> usedSpan(const Project& p, const Url& file) {
    std::optional<std::pair<double, double>> span;
    for (const Clip& c : p.clips) {
        const std::optional<Url>& played = c.file ? c.file : p.source;
        if (!c.plays() || !played || *played != file) continue;
        if (!span) span = std::pair{c.start, c.end};
        span->first = std::min(span->first, c.start);
        span->second = std::max(span->second, c.end);
    }
    return span;
}

Built build(const Project& project, const Services& services) {
    if (!project.source) throw TovikError("Abra um vídeo", "o projeto não tem vídeo de origem");
    checkSpeeds(project);
    if (!services.probe) {
        Services reading = services;
        reading.probe = std::make_shared<FileProbe>();
        return build(project, reading);
    }
    detail::State state(project, services);
    state.size = project.size();
    state.voiceTrack = state.composition.addTrack(MediaKind::audio).id();
    detail::loadSources(state);
    state.silence = silenceTrack(state.composition);
    detail::layMainTracks(state);
    detail::findSpeech(state);
    detail::instruct(state);
    return detail::finish(state);
}

}  // namespace tovik::Composer
