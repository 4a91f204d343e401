#include "audio/silence.h"

#include <cmath>

namespace tovik::Silence {

void LevelMeter::add(std::span<const float> samples) {
    for (float s : samples) {
        sum_ += s * s;
        if (++count_ == windowSamples) {
            levels_.push_back(10.0f * std::log10(sum_ / float(windowSamples) + 1e-10f));
            sum_ = 0;
            count_ = 0;
        }
    }
}

}  // namespace tovik::Silence
