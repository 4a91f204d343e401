#pragma once
// SubRip caption text: numbered blocks of a time line and the caption text.
#include <string>

namespace tovik {

// A SubRip time "HH:MM:SS,mmm" of `seconds`, rounded to the nearest
// millisecond with halves away from zero; hours keep counting past 99.
// Negative and NaN times read as 0.
std::string subRipStamp(double seconds);

}  // namespace tovik
