#include "document/project.h"

#include <algorithm>
#include <cmath>

namespace tovik {

Size Project::size() const {
    switch (format.value_or(Format::vertical)) {
    case Format::square: return {1080, 1080};
    case Format::portrait: return {1080, 1350};
    case Format::horizontal: return {1920, 1080};
    case Format::vertical: break;
    }
    return {1080, 1920};
}

namespace {

// Quarter turns reduced to 0…3; -1 is the same turn as 3.
int quarterTurns(const std::optional<int>& turns) {
    int q = turns.value_or(0) % 4;
    return q < 0 ? q + 4 : q;
}

}  // namespace

AffineTransform Clip::oriented(const AffineTransform& t) const {
    // Exact quarter-turn matrices: cos(π/2) in doubles is 6e-17, which would
    // make equal placements compare unequal and leave sub-pixel slivers.
    static constexpr AffineTransform turnsTable[4] = {
        {1, 0, 0, 1, 0, 0}, {0, 1, -1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, -1, 1, 0, 0, 0}};
    AffineTransform out = t.concatenating(turnsTable[quarterTurns(turns)]);
    if (flip.value_or(false)) out = out.concatenating(AffineTransform::scale(-1, 1));
    return out;
}

Point Clip::orient(Point p) const {
    Point r;
    switch (quarterTurns(turns)) {
    case 0: r = p; break;
    case 1: r = {1 - p.y, p.x}; break;
    case 2: r = {1 - p.x, 1 - p.y}; break;
    default: r = {p.y, 1 - p.x}; break;
    }
    if (flip.value_or(false)) r.x = 1 - r.x;
    return r;
}

Point Clip::unorient(Point p) const {
    if (flip.value_or(false)) p.x = 1 - p.x;
    switch (quarterTurns(turns)) {
    case 0: return p;
    case 1: return {p.y, 1 - p.x};
    case 2: return {1 - p.x, 1 - p.y};
    default: return {1 - p.y, p.x};
    }
}

Clip::Position Clip::position(double at) const {
    if (!track || track->empty()) return {x, y};
    const auto& samples = *track;
    const FacePoint& first = samples.front();
    const FacePoint& last = samples.back();
    // `!(at > …)` also sends a NaN time to the first sample instead of
    // interpolating with it.
    if (!(at > first.t)) return {first.x, first.y};
    if (at >= last.t) return {last.x, last.y};
    // Samples rise in t, so the first later than `at` is found by halving.
    auto next = std::upper_bound(samples.begin() + 1, samples.end(), at,
                                 [](double time, const FacePoint& s) { return time < s.t; });
    const FacePoint& b = *next;
    const FacePoint& a = *(next - 1);
    double span = b.t - a.t;
    if (!(span > 0)) return {b.x, b.y};  // only a track out of order gets here
    double u = (at - a.t) / span;
    return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
}

}  // namespace tovik
