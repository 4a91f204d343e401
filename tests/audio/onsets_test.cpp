#include "audio/silence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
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

// A steady level per 256-sample hop: powers[i] is the mean square of hop i.
// Frame k spans hops k and k+1, so a single loud hop rises in one frame.
std::vector<float> hops(const std::vector<double>& powers) {
    std::vector<float> samples;
    for (double p : powers) samples.insert(samples.end(), 256, float(std::sqrt(p)));
    return samples;
}

// Quiet hops with the given powers at the given hops.
std::vector<float> quietWith(std::size_t length, const std::vector<std::pair<std::size_t, double>>& loud) {
    std::vector<double> powers(length, 0.01);
    for (auto [at, power] : loud) powers[at] = power;
    return hops(powers);
}

double frameTime(std::size_t k) { return double(256 * k) / kRate; }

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

TEST(SilenceOnsets, aLoneRiseMustExceedTheFloorOf0_05Bel) {
    // A step up by 1.3× rises log10(1.15) ≈ 0.061 bel in its first frame; by 1.25×, 0.051.
    struct Case {
        double gain;
        std::vector<double> found;
    } cases[] = {{1.3, {frameTime(99)}}, {1.25, {}}};
    for (const Case& c : cases) {
        std::vector<double> powers(200, 0.01);
        for (std::size_t i = 100; i < 200; ++i) powers[i] = 0.01 * c.gain;
        EXPECT_EQ(Silence::onsets(hops(powers), kRate), c.found) << c.gain;
    }
}

TEST(SilenceOnsets, aRiseMustStandOutOfItsNeighboursMean) {
    // A loud hop every third one: each rise is 1.8 × the mean of its second
    // plus 0.05 only when it exceeds about 0.134 bel (a hop of 1.767×: 0.141; of 1.686×: 0.128).
    for (auto [gain, regular] : {std::pair{1.767, true}, {1.686, false}}) {
        std::vector<double> powers(300, 0.01);
        for (std::size_t i = 0; i < powers.size(); i += 3) powers[i] = 0.01 * gain;
        int inTheMiddle = 0;  // the edges see fewer neighbours
        for (double t : Silence::onsets(hops(powers), kRate)) inTheMiddle += t > 1.5 && t < 5.5;
        EXPECT_EQ(inTheMiddle > 0, regular) << gain;
    }
}

TEST(SilenceOnsets, aLouderRiseWithinThreeFramesWins) {
    // Hop 100 rises in frame 99; a louder hop 3 later (frame 102) hides it,
    // 4 later it does not, and is then itself too close to count.
    EXPECT_EQ(Silence::onsets(quietWith(200, {{100, 0.2}, {103, 1}}), kRate), std::vector<double>{frameTime(102)});
    EXPECT_EQ(Silence::onsets(quietWith(200, {{100, 0.2}, {104, 1}}), kRate), std::vector<double>{frameTime(99)});
}

TEST(SilenceOnsets, theMeanReachesHalfASecondEachSide) {
    // A faint rise (0.1 bel) is drowned by a loud one 21 frames (0.49 s) away,
    // not by one 22 frames away.
    EXPECT_EQ(Silence::onsets(quietWith(200, {{100, 0.01518}, {121, 1}}), kRate),
              std::vector<double>{frameTime(120)});
    EXPECT_EQ(Silence::onsets(quietWith(200, {{100, 0.01518}, {122, 1}}), kRate),
              (std::vector<double>{frameTime(99), frameTime(121)}));
}

}  // namespace
}  // namespace tovik
