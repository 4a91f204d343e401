#include "document/silence_levels.h"

#include <algorithm>
#include <cmath>

namespace tovik::Silence {

float threshold(const std::vector<float>& levels) {
    // NaN would break the ordering the percentiles rely on.
    std::vector<float> sorted;
    sorted.reserve(levels.size());
    for (float level : levels)
        if (!std::isnan(level)) sorted.push_back(level);
    if (sorted.empty()) return -28;
    size_t n = sorted.size();
    // Two order statistics, not a full sort.
    auto p10 = sorted.begin() + static_cast<std::ptrdiff_t>(n / 10);
    auto p90 = sorted.begin() + static_cast<std::ptrdiff_t>(n * 9 / 10);
    std::nth_element(sorted.begin(), p90, sorted.end());
    std::nth_element(sorted.begin(), p10, p90 + 1);
    float t = std::max(*p10 + 14.0f, *p90 - 16.0f);
    return std::clamp(t, -50.0f, -28.0f);
}

}  // namespace tovik::Silence
