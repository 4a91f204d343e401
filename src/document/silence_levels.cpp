#include "document/silence_levels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace tovik::Silence {

float threshold(const std::vector<float>& levels) {
    // NaN would break the ordering the percentiles rely on.
    std::vector<float> sorted;
    sorted.reserve(levels.size());
    for (float level : levels)
        if (!std::isnan(level)) sorted.push_back(level);
    if (sorted.empty()) return -28;
    size_t n = sorted.size();
    // Two order statistics, not a full sort.
    auto p10 = sorted.begin() + static_cast<std::ptrdiff_t>(n / 10);
    auto p90 = sorted.begin() + static_cast<std::ptrdiff_t>(n * 9 / 10);
    std::nth_element(sorted.begin(), p90, sorted.end());
    std::nth_element(sorted.begin(), p10, p90 + 1);
    float t = std::max(*p10 + 14.0f, *p90 - 16.0f);
    return std::clamp(t, -50.0f, -28.0f);
}

namespace {

constexpr std::ptrdiff_t kReach = 75;  // windows each side the floor is read from (1.5 s)
constexpr std::ptrdiff_t kStride = 5;  // the floor is read every 0.1 s and held between
constexpr float kNearFloor = 3;        // dB over the floor that still counts as the floor
constexpr float kAudible = 45;         // dB under the loudest nearby that still counts as sound
constexpr float kRise = 9;             // dB over the floor (at least) that speech reaches somewhere
constexpr float kMostRise = 20;
constexpr float kFlat = 6;             // dB of contrast under which a stretch is judged by its level alone
constexpr float kSeen = 35;            // dB of a fading edge that should show over the floor
constexpr double kReachPerDb = 0.008;  // seconds a stretch reaches further per dB of edge hidden
constexpr double kMostReach = 0.3;
constexpr float kVoiceSure = 0.5f;      // detector probability that starts a run of voice
constexpr float kVoiceLeaning = 0.35f;  // and that keeps it going
constexpr float kTailLeaning = 0.15f;   // and under which the level no longer carries a run on
constexpr float kLevelSupport = 0.45f;   // somewhere in a stretch the level holds, to keep it
constexpr float kWordSupport = 0.1f;    // under a heard word, to let the word count
constexpr float kWordHeard = 0.2f;      // on average over a heard word, to let it count at all
constexpr std::ptrdiff_t kFadeReach = 15;  // windows the level may carry a run on (0.3 s)
constexpr float kClear = 20;            // dB over the floor where a sound cannot be the floor's
// A start reaches that many times further (within kMostReach): a breath or
// a click of the lips comes before the first word.
constexpr double kOnsetReach = 2;
constexpr float kApart = 30;            // dB over the floor that no bed of music reaches
constexpr float kSteady = 4;            // dB between the floor and the middle level of a floor that holds still
constexpr float kOnsetRise = 5;         // dB over a still floor that a sound just before a voice needs
constexpr std::ptrdiff_t kStillBefore = 20;  // windows of still floor before it (0.4 s)

struct Around {
    float floor, middle, loudest;
};

// The level's own judgement, and per window the level and the floor around it.
struct ByLevel {
    std::vector<bool> voiced;               // runs grown over the floor
    // Windows a start or an end here may lie beyond, hidden under the floor.
    std::vector<std::ptrdiff_t> before, after;
    std::vector<bool> clear;                // the level stands well over the floor: a sound, not the floor
    std::vector<bool> still;                // the level is that of a floor that holds still: nothing sounds
    std::vector<bool> apart;                // the level stands so far over the floor that no bed reaches it
    std::vector<bool> rising;               // the level rises a little from a floor that holds still
    std::vector<bool> steady;               // the floor around holds still (room tone, hum), not a bed that moves
};

// Runs of `on` reach further by `reach` at their edges.
std::vector<bool> reachedHidden(const std::vector<bool>& on, const ByLevel& rule) {
    const auto n = std::ptrdiff_t(on.size());
    std::vector<bool> reached = on;
    // The reach is the greatest over the run's edge, so that a run that grows
    // by a window never ends up reaching less far.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const bool first = on[i] && (i == 0 || !on[i - 1]), last = on[i] && (i + 1 == n || !on[i + 1]);
        if (first) {
            std::ptrdiff_t reach = 0;
            for (std::ptrdiff_t k = i; k < std::min(n, i + kStride) && on[k]; ++k) reach = std::max(reach, rule.before[k] - (k - i));
            for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - reach); k < i; ++k) reached[k] = true;
        }
        if (last) {
            std::ptrdiff_t reach = 0;
            for (std::ptrdiff_t k = i; k > std::max<std::ptrdiff_t>(-1, i - kStride) && on[k]; --k) reach = std::max(reach, rule.after[k] - (i - k));
            for (std::ptrdiff_t k = i + 1; k <= std::min(n - 1, i + reach); ++k) reached[k] = true;
        }
    }
    return reached;
}

ByLevel byLevel(const std::vector<float>& levels) {
    const auto n = std::ptrdiff_t(levels.size());
    std::vector<bool> out(levels.size(), false);
    if (n == 0) return {};
    std::vector<float> level(levels.size()), smooth(levels.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) level[i] = std::isnan(levels[i]) ? -100.0f : std::max(levels[i], -100.0f);
    // 60 ms power means: a single quiet window inside a syllable is no dip.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - 1); k <= std::min(n - 1, i + 1); ++k)
            sum += std::pow(10.0, level[k] / 10.0);
        smooth[i] = float(10 * std::log10(sum / double(std::min(n - 1, i + 1) - std::max<std::ptrdiff_t>(0, i - 1) + 1)));
    }
    const float flatLevel = threshold(levels);

    std::vector<Around> around((levels.size() + kStride - 1) / kStride);
    std::vector<float> span;
    for (std::ptrdiff_t b = 0; b < std::ptrdiff_t(around.size()); ++b) {
        const std::ptrdiff_t at = b * kStride + kStride / 2;
        const auto from = level.begin() + std::max<std::ptrdiff_t>(0, at - kReach);
        const auto to = level.begin() + std::min(n, at + kReach + 1);
        span.assign(from, to);
        const auto count = std::ptrdiff_t(span.size());
        auto p10 = span.begin() + count / 10, p40 = span.begin() + count * 4 / 10;
        std::nth_element(span.begin(), p40, span.end());
        std::nth_element(span.begin(), p10, p40 + 1);
        around[std::size_t(b)] = {*p10, *p40,
                                  *std::max_element(smooth.begin() + (from - level.begin()),
                                                    smooth.begin() + (to - level.begin()))};
    }
    auto near = [&](std::ptrdiff_t i) { return around[std::size_t(i / kStride)]; };

    std::vector<float> low(levels.size());
    std::vector<bool> core(levels.size()), clear(levels.size()), still(levels.size()), apart(levels.size()),
        rising(levels.size()), steadyAt(levels.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const Around a = near(i);
        // Over a steady floor (room tone, hum) any sound that rises from it
        // is one; over a bed that moves, only what stands well over it.
        const bool steady = a.middle - a.floor < kSteady;
        clear[i] = level[i] >= a.floor + (steady ? kRise : kClear);
        still[i] = steady && level[i] < a.floor + kNearFloor;
        apart[i] = level[i] >= a.floor + kApart;
        steadyAt[i] = steady;
        rising[i] = steady && level[i] >= std::max(a.floor + kOnsetRise, a.loudest - kAudible);
        low[i] = std::max(a.floor + kNearFloor, a.loudest - kAudible);
        if (a.loudest - a.floor < kFlat)
            core[i] = level[i] >= flatLevel;
        else
            core[i] = level[i] > low[i] &&
                      smooth[i] >= a.floor + std::clamp(a.middle - a.floor, kRise, kMostRise);
    }
    // Each core grows for as long as the level stays over the floor.
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (!core[i] || out[i]) continue;
        std::ptrdiff_t a = i, b = i;
        while (a > 0 && !out[a - 1] && (core[a - 1] || level[a - 1] > low[a - 1])) --a;
        while (b + 1 < n && (core[b + 1] || level[b + 1] > low[b + 1])) ++b;
        for (std::ptrdiff_t k = a; k <= b; ++k) out[k] = true;
        i = b;
    }
    // A floor too high to see an edge fade through: the edge may lie under it.
    std::vector<std::ptrdiff_t> before(levels.size()), after(levels.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double hidden = std::max(0.0, double(kSeen - (near(i).loudest - low[i])));
        after[i] = std::ptrdiff_t(std::lround(std::min(kMostReach, hidden * kReachPerDb) / window));
        before[i] = std::ptrdiff_t(std::lround(std::min(kMostReach, kOnsetReach * hidden * kReachPerDb) / window));
    }
    return {std::move(out),   std::move(before), std::move(after), std::move(clear),
            std::move(still), std::move(apart),  std::move(rising), std::move(steadyAt)};
}

// Runs of `on` grown on both sides over the windows where `more` holds, by
// at most `most` windows.
void grow(std::vector<bool>& on, const std::vector<bool>& more, std::ptrdiff_t most = PTRDIFF_MAX) {
    const auto n = std::ptrdiff_t(on.size());
    std::vector<bool> out = on;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        if (!on[i]) continue;
        for (std::ptrdiff_t k = i - 1; k >= 0 && i - k <= most && !out[k] && more[k]; --k) out[k] = true;
        std::ptrdiff_t end = i;
        while (end + 1 < n && on[end + 1]) ++end;
        for (std::ptrdiff_t k = end + 1; k < n && k - end <= most && !on[k] && more[k]; ++k) out[k] = true;
        i = end;
    }
    on = std::move(out);
}

}  // namespace

std::vector<bool> voiced(const std::vector<float>& levels) {
    const ByLevel rule = byLevel(levels);
    return reachedHidden(rule.voiced, rule);
}

std::vector<bool> voiced(const Sound& sound, const Heard& heard) {
    const ByLevel rule = byLevel(sound.levels);
    const std::vector<bool>& byLevel = rule.voiced;
    const auto n = std::ptrdiff_t(byLevel.size());
    if (n == 0) return {};
    const std::vector<float>& voice = sound.voice;
    const bool detector = !voice.empty();
    // The detector's last chunk may end before the last window: it holds.
    auto chance = [&](std::ptrdiff_t i) {
        if (!detector) return 0.0f;
        return voice[std::size_t(std::min<std::ptrdiff_t>(i, std::ptrdiff_t(voice.size()) - 1))];
    };

    // Without a detector the level decides; with one, the detector does, and
    // the level only carries a run of voice on where the detector still
    // leans a little to voice (a fading syllable), or holds a stretch the
    // detector half hears (a quiet word).
    std::vector<bool> out(byLevel.size());
    if (!detector) out = byLevel;
    else {
        std::vector<bool> leaning(out.size()), tail(out.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            out[i] = chance(i) >= kVoiceSure;
            leaning[i] = chance(i) >= kVoiceLeaning;
            // Over a bed the level cannot tell a fading syllable from the bed.
            tail[i] = byLevel[i] && (rule.steady[i] || rule.clear[i]) && (chance(i) >= kTailLeaning || rule.clear[i]);
        }
        grow(out, leaning);
        // The detector judges 32 ms at once and holds a little after a
        // voice: where the floor holds still, its runs end where the sound does.
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (!out[i]) continue;
            std::ptrdiff_t end = i;
            while (end + 1 < n && out[end + 1]) ++end;
            std::ptrdiff_t a = i, b = end;
            while (a < b && rule.still[a]) out[a++] = false;
            while (b > a && rule.still[b]) out[b--] = false;
            i = end;
        }
        grow(out, tail, kFadeReach);
        // A stretch the level holds: kept where the detector half hears it,
        // where it stands clear of the floor next to a voice (a breath, a
        // click of the lips), or where it stands further over the floor than
        // any bed does (a sound the detector does not take for a voice, yet
        // no pause either).
        std::vector<bool> near(out.size());
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (out[i])
                for (std::ptrdiff_t k = std::max<std::ptrdiff_t>(0, i - kFadeReach); k <= std::min(n - 1, i + kFadeReach); ++k)
                    near[k] = true;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (!byLevel[i] || out[i]) continue;
            std::ptrdiff_t end = i;
            float most = 0;
            bool clear = false, close = false, apart = false;
            for (; end < n && byLevel[end] && !out[end]; ++end) {
                most = std::max(most, chance(end));
                clear = clear || rule.clear[end];
                close = close || near[end];
                apart = apart || rule.apart[end];
            }
            // Next to a voice only what lies within reach of it: over a bed
            // a stretch the level holds can run on for a whole pause.
            if (most >= kLevelSupport || apart)
                for (std::ptrdiff_t k = i; k < end; ++k) out[k] = true;
            else if (clear && close)
                for (std::ptrdiff_t k = i; k < end; ++k) out[k] = near[k];
            i = end - 1;
        }
        // A sound just before a voice that rises out of a floor holding
        // still (a click of the lips, an intake of breath) needs to rise less
        // to be one.
        // The sound's first window, where the floor before it held still.
        auto risesFromStill = [&](std::ptrdiff_t k) -> std::ptrdiff_t {
            const std::ptrdiff_t reach = k - kFadeReach;
            while (k > 0 && k > reach && !rule.still[k - 1] && !out[k - 1]) --k;
            if (k < kStillBefore) return -1;
            for (std::ptrdiff_t j = k - kStillBefore; j < k; ++j)
                if (!rule.still[j] || out[j]) return -1;
            return k;
        };
        for (std::ptrdiff_t i = 1; i < n; ++i) {
            if (!out[i] || out[i - 1]) continue;
            std::ptrdiff_t first = i;
            for (std::ptrdiff_t k = i - 1; k >= std::max<std::ptrdiff_t>(0, i - kFadeReach) && !out[k]; --k)
                if (rule.rising[k])
                    if (const std::ptrdiff_t from = risesFromStill(k); from >= 0) first = std::min(first, from);
            for (std::ptrdiff_t k = first; k < i; ++k) out[k] = true;
        }
    }
    // A word counts where something else gives it a little support, window
    // by window: a recogniser also hears words in music, and stretches a
    // word it heard at a pause's edge over the silence after it.
    // A word counts where something else gives it a little support, window
    // by window: a recogniser also hears words in music, and stretches a
    // word it heard at a pause's edge over the silence after it. With the
    // detector a word needs some of its voice too: under a bed a fifth of the
    // words heard lay in the pauses, all but a few with the detector near 0.
    for (const auto& [from, to] : heard) {
        const auto a = std::clamp(std::ptrdiff_t(std::floor(from / window)), std::ptrdiff_t(0), n);
        const auto b = std::clamp(std::ptrdiff_t(std::ceil(to / window)), std::ptrdiff_t(0), n);
        if (a >= b) continue;
        if (detector) {
            float sum = 0;
            for (std::ptrdiff_t i = a; i < b; ++i) sum += chance(i);
            if (sum < kWordHeard * float(b - a)) continue;
        }
        for (std::ptrdiff_t i = a; i < b; ++i) {
            // Over a bed the level holds everywhere: it supports nothing.
            const bool level = byLevel[i] && (!detector || rule.steady[i] || rule.clear[i]);
            if (level || chance(i) >= kWordSupport) out[i] = true;
        }
    }
    if (!detector) return reachedHidden(out, rule);
    // Under a bed the detector hears a voice fade out and holds a little
    // after it: an end needs no reach into what the level hid.
    ByLevel reach = rule;
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (!reach.steady[i]) reach.after[i] = 0;
    return reachedHidden(out, reach);
}

}  // namespace tovik::Silence
