#pragma once
// How an option's value is written into the document when the file keeps
// the default as a missing key. Each control states one of these rules
// instead of re-coding the comparison, so the captions panel, the library
// and the inspector store the same value the same way.
#include <cmath>
#include <optional>

namespace tovik::stored {

// Absent when `value` lies closer to `standard` than `tolerance` (a slider
// left near the default, which draws the same, stores nothing).
inline std::optional<double> absentNear(double value, double standard, double tolerance) {
    if (!std::isfinite(value) || std::abs(value - standard) < tolerance) return std::nullopt;
    return value;
}

// Absent at `threshold` or above it (a weight at the heaviest, the default).
template <class T>
std::optional<T> absentFrom(T value, T threshold) {
    if (value >= threshold) return std::nullopt;
    return value;
}

// Absent when equal to the value an absent field reads as.
template <class T>
std::optional<T> absentAt(const T& value, const T& standard) {
    if (value == standard) return std::nullopt;
    return value;
}

// Always written as it is (a field that is never absent).
template <class T>
T always(T value) {
    return value;
}

// On is written as true, off as absent (an option whose absence means off).
inline std::optional<bool> trueOrAbsent(bool on) {
    if (on) return true;
    return std::nullopt;
}

// On is written as absent, off as false (an option whose absence means on).
inline std::optional<bool> absentOrFalse(bool on) {
    if (on) return std::nullopt;
    return false;
}

}  // namespace tovik::stored
