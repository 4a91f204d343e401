#include "audio/silence.h"

#include <gtest/gtest.h>

#include <vector>

namespace tovik {
namespace {

constexpr double kRate = 11025;

// Silence with 64-sample full-scale clicks starting at the given samples.
std::vector<float> clicks(std::size_t length, const std::vector<std::size_t>& at) {
    std::vector<float> samples(length, 0.0f);
    for (std::size_t start : at)
        for (std::size_t i = start; i < std::min(length, start + 64); ++i) samples[i] = (i % 2) ? 1.0f : -1.0f;
    return samples;
}

TEST(SilenceOnsets, nothingIn512SamplesOrFewerOrInSilence) {
    EXPECT_TRUE(Silence::onsets(clicks(512, {300}), kRate).empty());
    EXPECT_TRUE(Silence::onsets(std::vector<float>(44100, 0.0f), kRate).empty());
}

TEST(SilenceOnsets, aClickIsAnOnsetAtTheFirstFrameThatHoldsIt) {
    auto found = Silence::onsets(clicks(11025, {1000}), kRate);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_DOUBLE_EQ(found[0], 512 / kRate);  // frame 2 (512..1023) is the first rise
}

TEST(SilenceOnsets, aClickInFrameZeroIsNoOnset) {
    EXPECT_TRUE(Silence::onsets(clicks(11025, {100}), kRate).empty());
}

TEST(SilenceOnsets, onsetsCloserThanAQuarterSecondAreDropped) {
    // A click every 0.1 s: only every third survives, about 0.3 s apart.
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < 30; ++i) at.push_back(std::size_t(i * 0.1 * kRate));
    auto found = Silence::onsets(clicks(std::size_t(3.1 * kRate), at), kRate);
    ASSERT_GE(found.size(), 8u);
    for (std::size_t i = 1; i < found.size(); ++i) {
        EXPECT_GE(found[i] - found[i - 1], 0.25);
        EXPECT_NEAR(found[i] - found[i - 1], 0.3, 0.03);
    }
}

}  // namespace
}  // namespace tovik
