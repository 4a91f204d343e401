#include "document/envelope.h"
#include "document/volumes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tovik {
namespace {

// Clips shorter than this are too short to carry a ramp and are left silent.
constexpr double shortestClip = 0.0001;

// A ramp length that is never negative, and never NaN from a bad stored value.
double ramp(double length) { return length > 0 ? length : 0; }

// Two clips that play on from one another in the same recording: no cut is
// heard between them, so no ramp is put there.
bool contiguous(const Project& project, const Clip& a, const Clip& b) {
    return project.same(a.file, b.file) && std::abs(a.end - b.start) < 0.001 &&
           a.speed.value_or(1) == b.speed.value_or(1) && !a.curve && !b.curve;
}

// Level of a loudness series: the mean of its louder half, in dB; NaN samples
// are ignored so they cannot break the sort.
std::optional<float> loudness(const std::vector<float>& levels) {
    std::vector<float> sorted;
    sorted.reserve(levels.size());
    for (float level : levels)
        if (!std::isnan(level)) sorted.push_back(level);
    if (sorted.empty()) return std::nullopt;
    std::sort(sorted.begin(), sorted.end());
    const size_t from = sorted.size() / 2;
    double sum = 0;
    for (size_t i = from; i < sorted.size(); ++i) sum += sorted[i];
    return static_cast<float>(sum / static_cast<double>(sorted.size() - from));
}

}  // namespace

std::vector<Project::EnvelopeSegment> Project::voiceEnvelope(double edge) const {
    const double total = duration();
    const double fadeIn = ramp(std::min(total * 0.25, 0.25));
    const double fadeOut = ramp(std::min(total * 0.25, 0.3));
    const bool fading = fades.value_or(false);

    std::vector<EnvelopeSegment> segments;
    double k = 0;
    for (size_t a = 0; a < clips.size(); ++a) {
        const Clip& clip = clips[a];
        double len = clip.duration();
        // A clip of undefined length (zero speed) takes no time rather than
        // turning every later time into NaN or infinity.
        if (!std::isfinite(len)) len = 0;
        if (len <= shortestClip) {
            k += len;
            continue;
        }
        const double v = clipVolume(clip);
        const double r = std::min(len / 3, edge);
        const bool first = a == 0;
        const bool last = a + 1 == clips.size();

        double in = first ? (fading ? fadeIn : 0) : (contiguous(*this, clips[a - 1], clip) ? 0 : r);
        double out = last ? (fading ? fadeOut : 0) : (contiguous(*this, clip, clips[a + 1]) ? 0 : r);
        if (clip.somEntra) in = std::max(in, std::min(len / 2, *clip.somEntra));
        if (clip.somSai) out = std::max(out, std::min(len / 2, *clip.somSai));
        in = ramp(in);
        out = ramp(out);
        // The whole-video fades are a share of the video, not of the clip: on a
        // short first or last clip they would run past it into its neighbour.
        if (in + out > len) {
            const double share = len / (in + out);
            in *= share;
            out *= share;
        }

        if (in > 0) segments.push_back({k, k + in, 0, v});
        if (k + in < k + len - out) segments.push_back({k + in, k + len - out, v, v});
        if (out > 0) segments.push_back({k + len - out, k + len, v, 0});
        k += len;
    }
    return segments;
}

double autoVolume(const std::vector<float>& music, const std::vector<float>& voice) {
    constexpr double fallback = 0.15;
    auto m = loudness(music);
    auto s = loudness(voice);
    if (!m || !s) return fallback;
    // The difference in dB is taken in single precision, as the levels are.
    const float difference = *s - 16.0f - *m;
    const double volume = std::pow(10.0, static_cast<double>(difference) / 20.0);
    if (std::isnan(volume)) return fallback;
    return std::clamp(volume, 0.02, 1.0);
}

}  // namespace tovik
