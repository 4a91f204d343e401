#pragma once
// The recorder screen: the mirrored camera picture with the teleprompter
// band over its top, the countdown digits and the recording badge; beside
// it the device pickers, the script with its AI writer, the teleprompter's
// speed and letter size, and the record, rehearse and close buttons.
#include "editor/clock.h"

#include <optional>

namespace tovik::ui {

// How far the script has moved up, in points: the seconds since `rolling`
// times `speed` (points per second); 0 while it stands still. No upper
// bound: the text keeps moving past its end.
double deslocamentoDoRoteiro(std::optional<TimePoint> rolling, TimePoint now, double speed);

// The band's fixed shape.
inline constexpr double kAlturaDaFaixa = 260;
inline constexpr double kTopoDoTexto = 30;
inline constexpr double kMargemDoTexto = 40;

}  // namespace tovik::ui
