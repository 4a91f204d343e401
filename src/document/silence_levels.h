#pragma once
// Pure work on audio level series: one level in dB per 20 ms window, index n
// covering n × 0.02 s to (n + 1) × 0.02 s of its file. The speech engine
// measures the series; the document and the engines read them.
#include <vector>

namespace tovik::Silence {

// Length of one level window in seconds.
inline constexpr double window = 0.02;

// The adaptive silence level in dB of a series: 14 dB over its quiet tenth or
// 16 dB under its loud tenth, whichever is higher, kept within −50 to −28.
// −28 for an empty series; NaN levels are left out.
float threshold(const std::vector<float>& levels);

// Per window, whether it holds speech, judged against the noise floor around
// it (the quiet tenth of the 3 s about it) rather than one level for the whole
// series, so a floor that changes, a hum or a music bed does not hide the quiet
// parts of speech. Speech is a stretch that rises well over the floor somewhere
// and reaches out, on both sides, for as long as its level stays above the
// floor (a soft onset, a fading last syllable). Where the floor is too high to
// see a fading edge through (music), the stretch reaches a little further.
// Over a stretch with no contrast at all (a steady tone, silence) a window is
// speech when it reaches `threshold`. NaN reads as digital silence.
//
//   levels  ▁▁▂▅▇▇▆▇▅▃▂▁▁▁▁
//   voiced    ^^^^^^^^^^^      (from where it leaves the floor to where it returns)
std::vector<bool> voiced(const std::vector<float>& levels);

}  // namespace tovik::Silence
