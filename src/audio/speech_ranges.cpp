#include "audio/silence.h"

#include <algorithm>

namespace tovik::Silence {

namespace {

std::vector<std::pair<double, double>> rangesOf(const std::vector<bool>& speaking, double minSilence, double pad) {
    std::vector<std::pair<double, double>> ranges;
    // A pad wider than half a pause makes neighbours meet: they become one.
    auto keep = [&ranges](double from, double to) {
        if (!ranges.empty() && from <= ranges.back().second)
            ranges.back().second = std::max(ranges.back().second, to);
        else
            ranges.emplace_back(from, to);
    };
    if (speaking.empty()) return ranges;
    const std::size_t n = speaking.size();
    const double total = double(n) * window;
    double cursor = 0;

    // Times are index × 0.02 with the pad added or taken once; nothing is
    // snapped back to the level grid, so results equal the definition bit for bit.
    std::size_t j = 0;
    while (j < n) {
        if (speaking[j]) {
            ++j;
            continue;
        }
        std::size_t i = j + 1;
        while (i < n && !speaking[i]) ++i;
        const double speechEnd = j == 0 ? 0.0 : double(j) * window + pad;
        const double nextStart = i == n ? total : double(i) * window - pad;
        if (double(i - j) * window >= minSilence) {
            if (cursor < speechEnd) keep(cursor, speechEnd);
            cursor = nextStart;
        }
        j = i;
    }
    if (cursor < total) keep(cursor, total);
    return ranges;
}

}  // namespace

std::vector<std::pair<double, double>> speech(const std::vector<float>& levels, double minSilence, double pad) {
    return rangesOf(voiced(levels), minSilence, pad);
}

std::vector<std::pair<double, double>> speech(const Sound& sound, double minSilence, double pad, const Heard& heard) {
    return rangesOf(voiced(sound, heard), minSilence, pad);
}

}  // namespace tovik::Silence
