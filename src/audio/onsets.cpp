/*
 * Finds onsets in three passes: log energy per overlapping frame, its rise from frame to frame,
 * then the peaks of that rise that stand out from their surroundings.
 */
#include "audio/silence.h"

#include <algorithm>
#include <cmath>

namespace tovik::Silence {

std::vector<double> onsets(std::span<const float> samples, double rate) {
    constexpr std::size_t frame = 512, hop = 256;
    std::vector<double> found;
    // The size test keeps the unsigned subtraction in the loop below from wrapping and ensures at
    // least one frame; !(rate > 0) also turns away NaN.
    if (samples.size() <= frame || !(rate > 0) || !std::isfinite(rate)) return found;

    // Energy per frame in bels; a frame must end before the last sample.
    std::vector<float> energy;
    energy.reserve(samples.size() / hop);
    for (std::size_t s = 0; s < samples.size() - frame; s += hop) {
        float sum = 0;
        for (std::size_t i = s; i < s + frame; ++i) sum += samples[i] * samples[i];
        energy.push_back(std::log10(sum * (1.0f / float(frame)) + 1e-9f));
    }
    const std::size_t n = energy.size();

    std::vector<float> flux(n, 0.0f);
    for (std::size_t k = 1; k < n; ++k) flux[k] = std::max(energy[k] - energy[k - 1], 0.0f);

    // Half a second in hops: at 11025 Hz, 5512 / 256 gives 21 frames each side.
    const std::size_t half = std::size_t(std::trunc(std::trunc(rate * 0.5) / double(hop)));
    double last = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t from = k >= half ? k - half : 0, to = std::min(n - 1, k + half);
        float sum = 0;
        for (std::size_t i = from; i <= to; ++i) sum += flux[i];
        const float mean = sum / float(to - from + 1);
        if (!(flux[k] > 1.8f * mean + 0.05f)) continue;
        const std::size_t a = k >= 3 ? k - 3 : 0, b = std::min(n - 1, k + 3);
        // Equal peaks both pass here; the 0.25 s gap then keeps the earlier one.
        if (*std::max_element(flux.begin() + std::ptrdiff_t(a), flux.begin() + std::ptrdiff_t(b) + 1) > flux[k])
            continue;
        const double time = double(hop * k) / rate;
        if (found.empty() || time - last >= 0.25) {
            found.push_back(time);
            last = time;
        }
    }
    return found;
}

}  // namespace tovik::Silence
