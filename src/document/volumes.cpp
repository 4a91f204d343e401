/*
 * Reads stored volumes for the mix, filling in absent ones before `within` limits them.
 */
#include "document/volumes.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

// NaN is tested first because clamping would let it through. Infinities end at a bound: for music,
// +inf gives 1.
double within(double value, double low, double high, double fallback) {
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

}  // namespace

double musicVolume(const Music& music) { return within(music.volume, 0, 1, 0.15); }

double clipVolume(const Clip& clip) { return within(clip.volume.value_or(1), 0, 1, 1); }

double soundVolume(const Overlay& overlay) { return within(overlay.volume.value_or(1), 0, 2, 1); }

double mediaVolume(const Overlay& overlay) { return within(overlay.mediaVolume.value_or(0), 0, 1, 0); }

}  // namespace tovik
