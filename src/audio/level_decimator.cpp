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

// out[r] = Σ_b Σ_q taps[b][q] · from[b][r + q] for r < n (branch b's taps
// and samples at branchTaps·b and branchSamples·b), a block of outputs at a
// time held in registers across every tap of every branch: the whole of the
// filter's work, chosen at load time for the widest vectors the processor
// has.
[[gnu::target_clones("avx2", "default")]] void polyphase(float* out, const float* from, std::size_t branchSamples,
                                                         const float* taps, std::size_t branchTaps,
                                                         const std::size_t* reach, std::size_t branches,
                                                         std::size_t n) {
    constexpr std::size_t kBlock = 32;
    std::size_t r = 0;
    for (; r + kBlock <= n; r += kBlock) {
        float sum[kBlock] = {};
        for (std::size_t b = 0; b < branches; ++b) {
            const float* t = taps + b * branchTaps;
            const float* f = from + b * branchSamples + r;
            for (std::size_t q = 0; q <= reach[b]; ++q)
                for (std::size_t i = 0; i < kBlock; ++i) sum[i] += t[q] * f[q + i];
        }
        for (std::size_t i = 0; i < kBlock; ++i) out[r + i] = sum[i];
    }
    for (; r < n; ++r) {
        float sum = 0;
        for (std::size_t b = 0; b < branches; ++b)
            for (std::size_t q = 0; q <= reach[b]; ++q) sum += taps[b * branchTaps + q] * from[b * branchSamples + r + q];
        out[r] = sum;
    }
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
    // Tap k = m·q + j belongs to branch j (every m-th sample from j).
    const auto m = std::size_t(factor_);
    const auto span = std::size_t(2 * half_);
    branchTaps_ = span / m + 1;
    branches_.assign(m * branchTaps_, 0.0f);
    reach_.resize(m);
    for (std::size_t j = 0; j < m; ++j) {
        reach_[j] = (span - std::min(span, j)) / m;
        for (std::size_t q = 0; q <= reach_[j] && j <= span; ++q) branches_[j * branchTaps_ + q] = taps_[m * q + j];
    }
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
    // Outputs r = 0…count−1 reach input_[m·r … m·r + 2·half_]; tap
    // k = m·q + j reads branch j at r + q.
    const std::size_t count = (input_.size() - span - 1) / m + 1;
    const std::size_t length = count + branchTaps_;
    phase_.resize(m * length);
    for (std::size_t j = 0; j < m; ++j) {
        float* to = phase_.data() + j * length;
        for (std::size_t i = 0; i <= count - 1 + reach_[j]; ++i) to[i] = input_[m * i + j];
    }
    output_.resize(count);
    polyphase(output_.data(), phase_.data(), length, branches_.data(), branchTaps_, reach_.data(), m, count);
    input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(count * m));
    meter.add(output_);
}

void LevelDecimator::finish(LevelMeter& meter) {
    if (half_ == 0) return;
    const std::vector<float> silence(std::size_t(half_), 0.0f);
    add(silence, meter);
}

}  // namespace tovik::Silence
