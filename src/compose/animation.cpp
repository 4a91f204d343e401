/*
 * Evaluates keyframed animations at a given time. The builders fill an Animation with scalar
 * values, and valueAt reduces a time to a position within one forward pass, then to a fraction of
 * the duration, then to an interval between key times. A timing curve may bend the fraction inside
 * that interval before its two end values are mixed. Evaluation keeps no state, so times can be
 * asked for in any order.
 */
#include "compose/animation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovik::Composer {

namespace {

// One coordinate of the Bézier at parameter s.
double bezier(double a, double b, double s) {
    // The curve's ends are fixed at 0 and 1, so the first term vanishes and the last has no
    // coefficient.
    double u = 1 - s;
    return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
}

AnimationValue mix(const AnimationValue& a, const AnimationValue& b, double u) {
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

}  // namespace

double TimingFunction::operator()(double p) const {
    p = std::clamp(p, 0.0, 1.0);
    // With both control points on the diagonal, x(s) and y(s) are the same function, so y equals
    // p.
    if (x1 == y1 && x2 == y2) return p;  // linear
    // Solve x(s) = p by bisection (x is monotonic for x1, x2 in [0, 1]), then read y(s).
    double lo = 0, hi = 1, s = p;
    // Forty halvings narrow s to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        (bezier(x1, x2, s) < p ? lo : hi) = s;
    }
    return bezier(y1, y2, (lo + hi) / 2);
}

Animation Animation::basic(KeyPath path, double from, double to, double begin, double duration,
                           std::optional<TimingFunction> timing) {
    Animation a;
    a.path = path;
    a.values = {{from, 0}, {to, 0}};
    a.keyTimes = {0, 1};
    if (timing) a.timing = {*timing};
    a.begin = begin;
    a.duration = duration;
    return a;
}

Animation Animation::keyframes(KeyPath path, std::vector<double> values, std::vector<double> keyTimes, double begin,
                               double duration) {
    Animation a;
    a.path = path;
    for (double v : values) a.values.push_back({v, 0});
    a.keyTimes = std::move(keyTimes);
    a.begin = begin;
    a.duration = duration;
    return a;
}

double Animation::activeEnd() const {
    if (fillsForwards) return std::numeric_limits<double>::infinity();
    // A count of zero or less plays once, as in valueAt. Duration 2, count 3 and autoreverse end
    // 12 after the start.
    double cycles = repeatCount > 0 ? double(repeatCount) : 1;
    return start() + cycles * duration * (autoreverses ? 2 : 1);
}

std::optional<AnimationValue> Animation::valueAt(double t) const {
    // The negated test also rejects a NaN duration.
    if (values.empty() || !(duration > 0) || !std::isfinite(t)) return std::nullopt;
    double local = t - start();
    if (local < 0) return std::nullopt;
    const double cycles = repeatCount > 0 ? double(repeatCount) : 1;
    const double cycle = duration * (autoreverses ? 2 : 1);
    const double active = cycles * cycle;
    double within;  // time into the current forward pass, 0 … duration
    if (local >= active) {
        if (!fillsForwards) return std::nullopt;
        // Held at the state the last cycle ended in.
        double rest = std::fmod(active, cycle);
        // Whole cycles leave remainder 0, which would hold the first value; a full cycle holds the
        // last, or the first when autoreversing.
        if (rest == 0) rest = cycle;
        within = autoreverses ? (rest > duration ? 2 * duration - rest : rest) : std::min(rest, duration);
    } else {
        double into = std::fmod(local, cycle);
        within = autoreverses && into > duration ? 2 * duration - into : into;
    }
    double p = std::clamp(within / duration, 0.0, 1.0);
    if (values.size() == 1) return values.front();

    // The interval of the key times that holds p.
    // Missing key times spread the values evenly.
    const size_t n = values.size();
    if (discrete) {
        // Four values at p = 0.5 pick index 2; p = 1 would give 4, hence the cap.
        if (keyTimes.size() < n) return values[std::min(size_t(p * double(n)), n - 1)];
        size_t i = 0;
        while (i + 1 < n && p >= keyTimes[i + 1]) ++i;
        return values[i];
    }
    const bool given = keyTimes.size() >= n;
    // A single value has already returned, so n - 1 is not zero.
    auto timeAt = [&](size_t i) { return given ? keyTimes[i] : double(i) / double(n - 1); };
    if (p <= timeAt(0)) return values.front();
    if (p >= timeAt(n - 1)) return values.back();
    size_t i = 0;
    while (i + 2 < n && p >= timeAt(i + 1)) ++i;
    double span = timeAt(i + 1) - timeAt(i);
    double u = span > 0 ? std::clamp((p - timeAt(i)) / span, 0.0, 1.0) : 1;
    // Intervals beyond the last curve reuse it, so one curve can serve them all.
    if (!timing.empty()) u = timing[std::min(i, timing.size() - 1)](u);
    return mix(values[i], values[i + 1], u);
}

}  // namespace tovik::Composer
