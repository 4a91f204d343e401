/*
 * Mixes a Built's audio tracks block by block. Each read hands the current frame position to one
 * player per audio track; the player cuts the block at segment edges, fetches each piece from
 * memory, straight from a reader or through a stretcher, and adds it, scaled by gain, into the
 * shared buffer. A player remembers the segment and frame it stopped at, so consecutive reads
 * carry on where a jump forces a new seek. Work is done in output frames, with ticks converted at
 * the edges.
 */
#include "compose/audio_mixdown.h"

#include "compose/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tovik::Composer {

namespace {

// Adding half a timescale before the integer division rounds to nearest: at 44.1 kHz tick 1 falls
// on 73.5 and gives frame 74.
std::int64_t toFrames(Ticks t, int rate) {
    // 48 kHz is 80 frames per tick exactly; other rates round to the nearest frame.
    return (t * rate + kTimescale / 2) / kTimescale;
}

}  // namespace

// One audio track: which segment plays, and the reader and stretcher that
// carry on from the last read when the next one follows it.
struct AudioMixdown::TrackPlayer {
    const Composition& composition;
    const Track& track;
    // Null when the mix has no input for this track, which then plays at gain 1.
    const AudioMixInput* gains;
    media::AudioFormat format;

    std::map<int, media::AudioReader> readers;  // by asset
    // Compared by address in play; null makes the next played piece seek afresh.
    const Segment* current = nullptr;
    std::int64_t next = -1;                     // output frame the stream is ready for
    std::optional<TimeStretch> stretch;
    std::int64_t sourceNext = 0;                // next source frame to feed (stretched segments)

    media::AudioReader& reader(int asset) {
        auto it = readers.find(asset);
        if (it == readers.end()) {
            const Asset& a = composition.assets[size_t(asset)];
            media::AudioFormat own = format;
            own.fullLevelMono = a.fullLevelMono;
            it = readers.emplace(asset, media::AudioReader(a.url.path(), own)).first;
        }
        return it->second;
    }

    // Adds this track's frames [from, from + count) into `mix`.
    void mixInto(std::vector<float>& mix, std::int64_t from, std::size_t count) {
        const int rate = format.sampleRate;
        std::int64_t at = from, end = from + std::int64_t(count);
        std::vector<float> buffer;
        while (at < end) {
            // The division rounds down, so a frame can land in the tick before an edge. At 22.05
            // kHz an edge at tick 3 is frame 110, yet frame 110 maps back to tick 2.
            const Segment* s = track.segmentAt(Ticks(at * kTimescale / rate));
            if (!s) break;
            std::int64_t segStart = toFrames(s->target.start, rate), segEnd = toFrames(s->target.end(), rate);
            if (segEnd <= at) {  // rounding put the edge on this frame: the next segment plays it
                s = track.segmentAt(s->target.end());
                if (!s) break;
                segStart = toFrames(s->target.start, rate), segEnd = toFrames(s->target.end(), rate);
            }
            std::int64_t upto = std::min(end, segEnd);
            std::size_t n = size_t(upto - at);
            buffer.clear();
            // An empty segment has no source; it adds nothing, leaving what other tracks put in
            // the mix.
            const Asset* asset = s->source ? &composition.assets[size_t(s->source->asset)] : nullptr;
            if (asset && asset->samples) {
                playMemory(*s, *asset->samples, segStart, at, n, buffer);
                mixScaled(mix, buffer, from, at, n);
                current = nullptr;
            } else if (asset && !asset->silent) {
                play(*s, segStart, segEnd, at, n, buffer);
                mixScaled(mix, buffer, from, at, n);
            } else {
                current = nullptr;
            }
            at = upto;
        }
    }

    // `n` frames of a sound made in memory, read straight from its samples
    // (linearly between them when the mix runs at another rate).
    void playMemory(const Segment& s, const std::vector<float>& samples, std::int64_t segStart, std::int64_t at,
                    std::size_t n, std::vector<float>& out) {
        const int rate = format.sampleRate, ch = format.channels;
        const double step = double(kMemorySoundRate) / rate;
        // Source position of frame `at`, fractional when the rates differ; with a memory rate
        // twice the mix rate, each output frame advances two samples.
        const double first = seconds(s.source->range.start) * kMemorySoundRate + double(at - segStart) * step;
        out.assign(n * size_t(ch), 0.f);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = first + double(i) * step;
            const auto k = std::int64_t(std::floor(x));
            // Positions outside the samples keep the zeros assigned above.
            if (k < 0 || k >= std::int64_t(samples.size())) continue;
            const float a = samples[size_t(k)];
            const float b = k + 1 < std::int64_t(samples.size()) ? samples[size_t(k + 1)] : 0.f;
            const float v = rate == kMemorySoundRate ? a : a + float(x - double(k)) * (b - a);
            for (int c = 0; c < ch; ++c) out[i * size_t(ch) + size_t(c)] = v;
        }
    }

    // `n` frames of segment `s` from output frame `at`, into `out`.
    void play(const Segment& s, std::int64_t segStart, std::int64_t segEnd, std::int64_t at, std::size_t n,
              std::vector<float>& out) {
        const int rate = format.sampleRate, ch = format.channels;
        const std::int64_t srcStart = toFrames(s.source->range.start, rate);
        const std::int64_t srcEnd = toFrames(s.source->range.end(), rate);
        // Source frames consumed per output frame: 96000 source frames in a 48000-frame slot give
        // 2. The floor of 1 avoids dividing by zero when a slot rounds to no frames.
        const double ratio = double(srcEnd - srcStart) / double(std::max<std::int64_t>(1, segEnd - segStart));
        media::AudioReader& r = reader(s.source->asset);
        const bool continues = current == &s && next == at;
        if (s.source->range.duration == s.target.duration) {
            std::int64_t src = srcStart + (at - segStart);
            // The reader is shared by all of this track's segments from the same asset, so its
            // position is checked too, not just the segment.
            if (!continues || std::llround(r.position() * rate) != src) r.seek(double(src) / rate);
            std::vector<float> got = r.read(n);
            // A short read is padded with silence, because mixScaled reads exactly `n` frames.
            got.resize(n * size_t(ch), 0.f);
            out = std::move(got);
        } else {
            if (!continues) {
                // A fresh stretcher drops audio buffered for the previous place. At ratio 2,
                // joining 24000 frames into the slot starts 48000 source frames in.
                stretch.emplace(ch, rate, ratio);
                sourceNext = srcStart + std::llround(double(at - segStart) * ratio);
                r.seek(double(sourceNext) / rate);
            }
            out.clear();
            while (out.size() < n * size_t(ch)) {
                if (std::size_t want = stretch->wanted()) {
                    // Past the segment's source range the stretcher hears silence.
                    std::size_t real = size_t(std::clamp<std::int64_t>(srcEnd - sourceNext, 0, std::int64_t(want)));
                    std::vector<float> got = real ? r.read(real) : std::vector<float>{};
                    got.resize(want * size_t(ch), 0.f);
                    stretch->feed(got.data(), want);
                    // Counts the padded silence as well, so once past `srcEnd` the clamp keeps
                    // yielding 0 real frames.
                    sourceNext += std::int64_t(want);
                }
                // Asks only for what is still lacking: with 600 of 1024 frames made, 424.
                stretch->produce(out, n - out.size() / size_t(ch));
            }
        }
        current = &s;
        next = at + std::int64_t(n);
    }

    void mixScaled(std::vector<float>& mix, const std::vector<float>& samples, std::int64_t from, std::int64_t at,
                   std::size_t n) {
        const int rate = format.sampleRate, ch = format.channels;
        float* dst = mix.data() + size_t(at - from) * size_t(ch);
        for (std::size_t i = 0; i < n; ++i) {
            // Gain is taken per frame at a fractional tick (at 48 kHz, frame 40 is tick 0.5), so
            // ramps move smoothly within a tick.
            double gain = gains ? gains->volumeAt(double(at + std::int64_t(i)) * double(kTimescale) / rate) : 1.0;
            for (int c = 0; c < ch; ++c) dst[i * size_t(ch) + size_t(c)] += float(gain) * samples[i * size_t(ch) + size_t(c)];
        }
    }
};

// The players keep references and pointers into `built`, so it must outlive the mixdown.
AudioMixdown::AudioMixdown(const Built& built, media::AudioFormat format, std::optional<int> onlyTrack)
    : built_(built), format_(format) {
    for (const Track& t : built.composition.tracks) {
        if (t.kind() != MediaKind::audio || (onlyTrack && t.id() != *onlyTrack)) continue;
        const AudioMixInput* gains = built.audioMix ? built.audioMix->input(t.id()) : nullptr;
        players_.push_back(std::make_unique<TrackPlayer>(TrackPlayer{built.composition, t, gains, format, {}}));
    }
}

// Defined here because destroying the players needs the complete TrackPlayer type.
AudioMixdown::~AudioMixdown() = default;

// Moves only the position; each player notices the jump when its `next` no longer matches.
void AudioMixdown::seek(Ticks t) { position_ = toFrames(t, format_.sampleRate); }

std::vector<float> AudioMixdown::read(std::size_t frames) {
    std::vector<float> mix(frames * size_t(format_.channels), 0.f);
    for (auto& p : players_) p->mixInto(mix, position_, frames);
    // Clamped only after all tracks are summed: 0.8 + 0.7 becomes 1, while 0.8 + 0.7 - 0.6 stays
    // 0.9.
    for (float& s : mix) s = std::clamp(s, -1.f, 1.f);
    position_ += std::int64_t(frames);
    return mix;
}

}  // namespace tovik::Composer
