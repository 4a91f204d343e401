#pragma once
// Brings mono sound at a whole multiple of 16 kHz down to 16 kHz for the
// level meter, in place of a general resampler: a linear-phase low-pass
// (Kaiser-windowed sinc, cut at 0.97 of 8 kHz) evaluated only at the kept
// samples, one polyphase branch at a time, so the inner loops are plain
// multiply-adds over contiguous floats.
//
// Output sample n is centred on input sample factor·n. Before the first
// input the sound is taken as silence unless the caller primes the filter
// with `halfLength()` samples read from just before its start; after the
// last, `finish` supplies silence.
#include "audio/silence.h"

#include <span>
#include <vector>

namespace tovik::Silence {

class LevelDecimator {
public:
    // `factor` input samples per 16 kHz sample (1 passes samples through).
    // `primed`: the first halfLength() samples given are history only.
    LevelDecimator(int factor, bool primed);

    int factor() const noexcept { return factor_; }
    // Input samples the filter reaches on each side of its centre.
    int halfLength() const noexcept { return half_; }

    void add(std::span<const float> samples, LevelMeter& meter);
    // Flushes the last samples (the ones whose filter runs past the end).
    void finish(LevelMeter& meter);

private:
    int factor_;
    int half_;
    std::vector<float> taps_;    // 2·half_ + 1, symmetric, summing to 1
    std::vector<float> input_;   // input_[0] is the first sample the next output reaches
    std::vector<float> branches_;      // branch j's taps at branchTaps_·j, zero past its reach
    std::vector<std::size_t> reach_;   // largest q of each branch
    std::size_t branchTaps_ = 1;
    std::vector<float> phase_;         // the input split by branch, reused
    std::vector<float> output_;  // reused
};

}  // namespace tovik::Silence
