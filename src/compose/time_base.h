#pragma once
// Composition time: integer ticks at 600 per second, so cuts, ramps and
// segment edges compare exactly. The document keeps seconds as doubles; these
// are the only conversions between the two, and the only frame rounding.
#include <cstdint>

namespace tovik::Composer {

using Ticks = std::int64_t;
inline constexpr Ticks kTimescale = 600;

// The largest tick count either way: far beyond any video, small enough that
// sums of ranges and products with a frame rate's terms stay in 64 bits.
inline constexpr Ticks kMaxTicks = Ticks(1) << 42;

// Seconds to the nearest tick (halves away from zero), saturating at
// ±kMaxTicks; not-finite reads as 0.
Ticks ticks(double seconds);
// Ticks to seconds.
double seconds(Ticks t);

// A frame rate as a fraction (30/1, 30000/1001).
struct FrameRate {
    std::int64_t num = 30;
    std::int64_t den = 1;
    double value() const { return double(num) / double(den); }
    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

// The first tick at or after the exact start of frame `n`; so frameAt(frameTime(n)) == n.
Ticks frameTime(std::int64_t n, FrameRate rate);
// The frame showing at tick `t`: the last one whose exact start is at or before it.
std::int64_t frameAt(Ticks t, FrameRate rate);
// How many frames start before `t` (the frame count of a movie `t` long).
std::int64_t framesBefore(Ticks t, FrameRate rate);

// A half-open range [start, start + duration) of ticks.
struct TimeRange {
    Ticks start = 0;
    Ticks duration = 0;

    static TimeRange between(Ticks from, Ticks to) { return {from, to - from}; }
    Ticks end() const { return start + duration; }
    bool empty() const { return duration <= 0; }
    bool contains(Ticks t) const { return start <= t && t < end(); }
    // The common part; an empty range at the later start when they do not meet.
    TimeRange intersection(const TimeRange& other) const;
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

}  // namespace tovik::Composer
