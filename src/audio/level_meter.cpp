#include "audio/silence.h"

#include "platform/neural/voice_model.h"

#include <cmath>
#include <numbers>

namespace tovik::Silence {

namespace {

// Butterworth high-pass at 200 Hz for 16 kHz as two biquad sections
// (b0, b1, b2, a1, a2), the bilinear transform of each pole pair.
struct Section {
    double b0, b1, b2, a1, a2;
};

Section section(double q) {
    const double w = 2 * std::numbers::pi * 200.0 / levelRate;
    const double alpha = std::sin(w) / (2 * q), a0 = 1 + alpha, b0 = (1 + std::cos(w)) / 2 / a0;
    return {b0, -2 * b0, b0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
}

}  // namespace

void LevelMeter::add(std::span<const float> samples) {
    if (detector_) detector_->add(samples);
    static const Section sections[2] = {section(0.5411961), section(1.3065630)};
    for (float sample : samples) {
        float s = sample;
        if (speechBand_) {
            double x = sample;
            for (int k = 0; k < 2; ++k) {
                const Section& c = sections[k];
                double* z = band_[k];  // x1, x2, y1, y2
                const double y = c.b0 * x + c.b1 * z[0] + c.b2 * z[1] - c.a1 * z[2] - c.a2 * z[3];
                z[1] = z[0];
                z[0] = x;
                z[3] = z[2];
                z[2] = y;
                x = y;
            }
            s = float(x);
        }
        sum_ += s * s;
        if (++count_ == windowSamples) {
            levels_.push_back(10.0f * std::log10(sum_ / float(windowSamples) + 1e-10f));
            sum_ = 0;
            count_ = 0;
        }
    }
}

}  // namespace tovik::Silence
