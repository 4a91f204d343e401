#include "compose/time_stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tovik::Composer {
namespace {

// `seconds` of a stereo tone at 48 kHz, stretched by `ratio`, pulled in small reads.
std::vector<float> stretched(double ratio, double frequency, double seconds) {
    const int rate = 48000;
    std::vector<float> input;
    for (int i = 0; i < int(seconds * rate); ++i) {
        float s = float(0.5 * std::sin(2 * std::numbers::pi * frequency * i / rate));
        input.push_back(s), input.push_back(s);
    }
    TimeStretch t(2, rate, ratio);
    std::vector<float> out;
    size_t fed = 0, total = input.size() / 2, wanted = size_t(double(total) / ratio) - 2000;
    while (out.size() / 2 < wanted) {
        if (size_t w = t.wanted()) {
            size_t n = std::min(w, total - fed);
            if (n == 0) break;
            t.feed(input.data() + fed * 2, n);
            fed += n;
        }
        t.produce(out, 700);
    }
    return out;
}

int crossings(const std::vector<float>& s, size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[2 * (i - 1)] < 0) != (s[2 * i] < 0)) ++n;
    return n;
}

TEST(TimeStretch, changesTheLengthButNotThePitchOrTheLevel) {
    for (double ratio : {2.0, 0.5, 1.5, 5.0}) {
        std::vector<float> out = stretched(ratio, 440, 3);
        size_t frames = out.size() / 2;
        ASSERT_GE(frames, size_t(48000 * 3 / ratio) - 2000) << ratio;
        // One second in the middle: 880 zero crossings of a 440 Hz tone.
        size_t mid = frames / 2;
        EXPECT_NEAR(crossings(out, mid - 12000, mid + 12000), 440, 12) << ratio;
        double sum = 0;
        for (size_t i = mid - 12000; i < mid + 12000; ++i) sum += double(out[2 * i]) * out[2 * i];
        EXPECT_NEAR(std::sqrt(sum / 24000), 0.5 / std::sqrt(2.0), 0.04) << ratio;
    }
}

TEST(TimeStretch, startsAtFullLevelWithoutAFadeIn) {
    std::vector<float> out = stretched(2, 100, 1);
    // The first quarter period of a 100 Hz sine rises to its peak untouched.
    EXPECT_NEAR(out[2 * 120], 0.5, 0.01);
}

}  // namespace
}  // namespace tovik::Composer
