#include "compose/time_base.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

Ticks ticks(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    double t = std::clamp(seconds * double(kTimescale), -double(kMaxTicks), double(kMaxTicks));
    return static_cast<Ticks>(std::llround(t));
}

double seconds(Ticks t) { return double(t) / double(kTimescale); }

namespace {

// floor(a / b) for b > 0 with a of either sign.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

Ticks frameTime(std::int64_t n, FrameRate rate) {
    // Exact start n·den/num seconds = n·600·den/num ticks, rounded up.
    std::int64_t top = n * kTimescale * rate.den;
    return -floorDiv(-top, rate.num);
}

std::int64_t frameAt(Ticks t, FrameRate rate) { return floorDiv(t * rate.num, kTimescale * rate.den); }

std::int64_t framesBefore(Ticks t, FrameRate rate) {
    // Frames n with frameTime(n) < t, i.e. exact start n·den/num < t/600.
    return t <= 0 ? 0 : -floorDiv(-(t * rate.num), kTimescale * rate.den);
}

TimeRange TimeRange::intersection(const TimeRange& other) const {
    Ticks from = std::max(start, other.start);
    Ticks to = std::min(end(), other.end());
    return {from, std::max<Ticks>(0, to - from)};
}

}  // namespace tovik::Composer
