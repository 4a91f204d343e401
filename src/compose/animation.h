#pragma once
// Keyframe animations of overlay layers on the composition clock, with the
// timing rules the layer builders rely on:
// - before its begin time and after its active time an animation has no
//   effect, unless it fills forwards (then it holds its last value);
// - the active time is duration × repeat count (once when the count is 0),
//   doubled when it autoreverses; a fractional count stops part-way;
// - a keyframe animation without timing functions moves linearly;
// - an additive animation adds its value to what lies beneath it.
// Times are timeline seconds.
#include "compose/time_base.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

// A begin time of exactly 0 reads as "now" to a player's clock; builders
// write this marker instead, which means the start of the composition.
inline constexpr double kBeginTimeAtZero = 1e-100;
// `t` on the composition's tick, or the marker when that is 0. Frames are
// drawn at ticks: an item that begins at the playhead (its start found back
// from a source moment, a hair either side of it) begins on the playhead's
// own tick, not in the middle of it.
inline double beginTime(double t) {
    const double at = seconds(ticks(t));
    return at == 0 ? kBeginTimeAtZero : at;
}

// What an animation drives.
enum class KeyPath {
    opacity,
    positionX,
    positionY,
    scale,         // x and y together
    scaleX,
    scaleY,
    rotationZ,     // radians, counter-clockwise in layer space (y up)
    translation,   // (x, y)
    translationX,
    translationY,
    strokeEnd,     // how much of a shape's line is drawn, 0 to 1
};

// One animated value: a number, or a pair for `translation`.
struct AnimationValue {
    double x = 0;
    double y = 0;
    friend bool operator==(const AnimationValue&, const AnimationValue&) = default;
};

// A cubic Bézier easing from (0, 0) to (1, 1).
struct TimingFunction {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;

    static TimingFunction linear() { return {0, 0, 1, 1}; }
    static TimingFunction easeIn() { return {0.42, 0, 1, 1}; }
    static TimingFunction easeOut() { return {0, 0, 0.58, 1}; }
    static TimingFunction easeInEaseOut() { return {0.42, 0, 0.58, 1}; }
    // The eased progress at progress `p` in [0, 1].
    double operator()(double p) const;
    friend bool operator==(const TimingFunction&, const TimingFunction&) = default;
};

struct Animation {
    KeyPath path = KeyPath::opacity;
    // A basic animation has two values (from, to) at key times 0 and 1.
    std::vector<AnimationValue> values;
    std::vector<double> keyTimes;
    // One per interval, or one for all, or none (linear).
    std::vector<TimingFunction> timing;
    double begin = kBeginTimeAtZero;
    double duration = 0;
    float repeatCount = 0;
    bool autoreverses = false;
    bool fillsForwards = false;
    bool additive = false;
    // Jumps from value to value instead of moving between them; without key
    // times each value holds for an equal share of the duration.
    bool discrete = false;
    bool removedOnCompletion = false;
    std::string key;  // empty: added without a key
    // Part of an item's way in: a paused picture of the item being edited
    // leaves it out, so the item shows as it stands once in.
    bool entrance = false;

    // From → to over [begin, begin + duration).
    static Animation basic(KeyPath path, double from, double to, double begin, double duration,
                           std::optional<TimingFunction> timing = std::nullopt);
    // Values at key times over [begin, begin + duration), no timing functions.
    static Animation keyframes(KeyPath path, std::vector<double> values, std::vector<double> keyTimes, double begin,
                               double duration);

    // The begin time on the timeline (the zero marker read as 0).
    double start() const { return begin == kBeginTimeAtZero ? 0 : begin; }
    // The time at which the animation stops acting (infinite when it fills forwards).
    double activeEnd() const;
    // Its value at timeline time `t`, or nothing when it has no effect then.
    std::optional<AnimationValue> valueAt(double t) const;
};

}  // namespace tovik::Composer
