#include "audio/level_decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovik::Silence {

namespace {

// Taps per side per output sample: long enough that a level next to a loud
// window gets the same spill-over as a full resampler would give it.
constexpr int kTapsPerSide = 8;
constexpr double kCutoff = 0.97;  // of the output's Nyquist frequency
constexpr double kKaiserBeta = 9;

double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// to[r] += c·from[r]: the whole of the filter's work, chosen at load time
// for the widest vectors the processor has.
[[gnu::target_clones("avx2", "default")]] void multiplyAdd(float* to, const float* from, float c, std::size_t n) {
    for (std::size_t r = 0; r < n; ++r) to[r] += c * from[r];
}

}  // namespace

LevelDecimator::LevelDecimator(int factor, bool primed)
    : factor_(std::max(1, factor)), half_(factor_ == 1 ? 0 : kTapsPerSide * factor_) {
    taps_.resize(std::size_t(2 * half_ + 1));
    const double fc = kCutoff / (2.0 * factor_);  // cycles per input sample
    double sum = 0;
    for (int k = -half_; k <= half_; ++k) {
        const double x = 2 * fc * k;
        const double sinc = k == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double r = half_ == 0 ? 0.0 : double(k) / half_;
        const double w = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / besselI0(kKaiserBeta);
        taps_[std::size_t(k + half_)] = float(sinc * w);
        sum += sinc * w;
    }
    for (float& t : taps_) t = float(t / sum);
    if (!primed) input_.assign(std::size_t(half_), 0.0f);
}

void LevelDecimator::add(std::span<const float> samples, LevelMeter& meter) {
    if (half_ == 0) {
        meter.add(samples);
        return;
    }
    input_.insert(input_.end(), samples.begin(), samples.end());
    const auto m = std::size_t(factor_);
    const auto span = std::size_t(2 * half_);
    if (input_.size() <= span) return;
    // Outputs r = 0…count−1 reach input_[m·r … m·r + 2·half_].
    const std::size_t count = (input_.size() - span - 1) / m + 1;
    output_.assign(count, 0.0f);
    // Tap k = m·q + j reads branch j (every m-th sample from j) at r + q.
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t reach = (span - j) / m;  // largest q of this branch
        phase_.resize(count + reach);
        for (std::size_t i = 0; i < phase_.size(); ++i) phase_[i] = input_[m * i + j];
        for (std::size_t q = 0; q <= reach; ++q) multiplyAdd(output_.data(), phase_.data() + q, taps_[m * q + j], count);
    }
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(count * m));
    meter.add(output_);
}

void LevelDecimator::finish(LevelMeter& meter) {
    if (half_ == 0) return;
    const std::vector<float> silence(std::size_t(half_), 0.0f);
    add(silence, meter);
}

}  // namespace tovik::Silence
