#pragma once
// The values of the option rows every overlay section shares: what an
// absent field shows, how a slider's value is stored (the default as
// absent), and the labels the rows print with a decimal comma.
#include "document/stored_form.h"

#include <optional>
#include <string>

namespace tovik::overlay_forms {

inline constexpr double inTimeShown = 0.35;   // an absent entrance duration
inline constexpr double outTimeShown = 0.3;   // an absent exit duration
inline constexpr double durationMinimum = 0.1;
inline constexpr double durationMaximum = 1.5;
inline constexpr double opacityMinimum = 0.1;  // an overlay edited here never vanishes

// Within 0.01 of the default: absent.
inline std::optional<double> storedInTime(double seconds) { return stored::absentNear(seconds, inTimeShown, 0.01); }
inline std::optional<double> storedOutTime(double seconds) { return stored::absentNear(seconds, outTimeShown, 0.01); }
// 0.995 or more draws fully opaque: absent.
inline std::optional<double> storedOpacity(double opacity) { return stored::absentFrom(opacity, 0.995); }

// "Entrada: 0,4 s": `prefix`, one decimal with a comma, " s".
std::string secondsLabel(const std::string& prefix, double seconds);
// "Girar 1°": whole degrees, halves away from zero.
std::string rotationLabel(double degrees);

}  // namespace tovik::overlay_forms
