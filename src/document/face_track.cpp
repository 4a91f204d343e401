#include "document/face_track.h"

#include <algorithm>
#include <cmath>

namespace tovik::Reframe {

namespace {

// A move the viewer notices; smaller ones are detector jitter.
constexpr double kMove = 0.03;
// The closing point is worth a key only if it lands somewhere else.
constexpr double kClosingMove = 0.01;

bool movedMoreThan(const FacePoint& a, const FacePoint& b, double limit) {
    return std::abs(a.x - b.x) > limit || std::abs(a.y - b.y) > limit;
}

}  // namespace

std::optional<std::vector<FacePoint>> smooth(std::span<const FacePoint> points) {
    const size_t n = points.size();
    std::vector<FacePoint> averaged;
    averaged.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        size_t lo = i == 0 ? 0 : i - 1, hi = std::min(i + 1, n - 1);
        double x = 0, y = 0;
        for (size_t k = lo; k <= hi; ++k) x += points[k].x, y += points[k].y;
        double count = double(hi - lo + 1);
        averaged.push_back({points[i].t, x / count, y / count});
    }
    if (averaged.empty()) return std::nullopt;

    std::vector<FacePoint> kept{averaged.front()};
    for (size_t i = 1; i < n; ++i)
        if (movedMoreThan(averaged[i], kept.back(), kMove)) kept.push_back(averaged[i]);
    const FacePoint& last = averaged.back();
    if (last.t > kept.back().t && movedMoreThan(last, kept.back(), kClosingMove)) kept.push_back(last);
    if (kept.size() < 2) return std::nullopt;
    return kept;
}

}  // namespace tovik::Reframe
