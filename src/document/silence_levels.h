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

}  // namespace tovik::Silence
