#pragma once
// The range each numeric setting makes sense in, in one table. A stored or
// assigned value outside its range is read as the nearest end, so a hand-
// edited settings file cannot ask for a pad of 1e300 seconds.
#include <string_view>

namespace tovik {

struct NumberRange {
    std::string_view key;
    double least;
    double most;
};

inline constexpr NumberRange kNumberRanges[] = {
    {"pausaMinima", 0.1, 10},       // seconds: the shortest pause cut as silence
    {"folga", 0, 2},                // seconds kept before and after speech
    {"fala/tempoLimite", 1, 3600},  // seconds a transcription server may take per piece
    {"fala/pedidos", 1, 16},        // transcription requests in flight at once
};

// `value` kept within the range of `key` (NaN reads as its least); a key
// without a range leaves the value as it is.
double withinRange(std::string_view key, double value);

}  // namespace tovik
