#pragma once
// Plays a sound faster or slower without changing its pitch (waveform-
// similarity overlap-add): 20 ms Hann frames laid every 10 ms of output, each
// taken from near its nominal place in the input where it best continues the
// frame before, so voices stay clean at 0.25× to 5×. Streaming: feed input,
// take output; interleaved float samples.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovik::Composer {

class TimeStretch {
public:
    // `ratio` is input seconds per output second (2 plays twice as fast).
    TimeStretch(int channels, int sampleRate, double ratio);

    // Input frames still wanted before `produce` can make more output.
    std::size_t wanted() const;
    // Appends input frames (interleaved).
    void feed(const float* samples, std::size_t frames);
    // Up to `frames` output frames appended to `out`; returns how many.
    std::size_t produce(std::vector<float>& out, std::size_t frames);

private:
    void step();
    std::int64_t bestOffset(std::int64_t nominal) const;
    const float* at(std::int64_t frame) const { return &input_[size_t(frame - inputStart_) * size_t(channels_)]; }

    int channels_;
    double ratio_;
    std::int64_t frame_;   // N
    std::int64_t hop_;     // H = N / 2
    std::int64_t search_;  // ± search around the nominal place
    std::vector<float> window_;
    std::vector<float> input_;       // frames from inputStart_
    std::int64_t inputStart_ = 0;
    std::vector<float> tail_;        // falling half of the last frame
    std::vector<float> ready_;       // finished output not yet taken
    std::size_t readyPos_ = 0;
    std::int64_t steps_ = 0;
    std::int64_t previous_ = 0;      // input place of the last frame
};

}  // namespace tovik::Composer
