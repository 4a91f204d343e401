#include "audio/silence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tovik {
namespace {

using Ranges = std::vector<std::pair<double, double>>;

std::vector<float> run(std::initializer_list<std::pair<int, float>> parts) {
    std::vector<float> levels;
    for (auto [count, level] : parts) levels.insert(levels.end(), std::size_t(count), level);
    return levels;
}

void expectRanges(const Ranges& got, const Ranges& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << "range " << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << "range " << i;
    }
}

TEST(SilenceLevels, aWindowIs320SamplesAndAnUnfinishedOneIsDropped) {
    Silence::LevelMeter meter;
    meter.add(std::vector<float>(330, 0.5f));
    ASSERT_EQ(meter.levels().size(), 1u);
    EXPECT_NEAR(meter.levels()[0], -6.0206f, 1e-3f);  // 10·log10(0.25)
}

TEST(SilenceLevels, digitalSilenceReadsMinus100AndAFullScaleSquareZero) {
    Silence::LevelMeter meter;
    meter.add(std::vector<float>(320, 0.0f));
    std::vector<float> square(320);
    for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 20) % 2 ? 1.0f : -1.0f;
    meter.add(square);
    ASSERT_EQ(meter.levels().size(), 2u);
    EXPECT_FLOAT_EQ(meter.levels()[0], -100.0f);
    EXPECT_NEAR(meter.levels()[1], 0.0f, 1e-6f);
}

TEST(SilenceLevels, aWindowCarriesAcrossChunksOfAnySize) {
    std::vector<float> samples(16000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 97) / 97.0f - 0.5f;
    Silence::LevelMeter whole, pieces;
    whole.add(samples);
    for (std::size_t at = 0; at < samples.size(); at += 77)
        pieces.add(std::span(samples).subspan(at, std::min<std::size_t>(77, samples.size() - at)));
    EXPECT_EQ(whole.levels().size(), 50u);
    EXPECT_EQ(pieces.levels(), whole.levels());
}

TEST(SilenceThreshold, usesTheTenthAndNinetiethPercentileWithinItsClamps) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        float threshold;
    };
    std::vector<float> ten{-90, -60, -55, -50, -45, -40, -35, -30, -25, -10};
    const Case cases[] = {
        {"empty", {}, -28},
        {"one level is both percentiles", {-40}, -28},  // max(−26, −56) clamped
        {"ten levels, clamped from −26", ten, -28},
        {"all −100 gives −86, clamped to −50", std::vector<float>(40, -100), -50},
        {"percentiles giving −20 are clamped to −28", run({{20, -34}, {80, -10}}), -28},
        {"within the clamps", run({{20, -80}, {80, -20}}), -36},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(Silence::threshold(c.levels), c.threshold) << c.name;
    // Of ten levels the second and the tenth smallest count.
    std::vector<float> low{-99, -98, -97, -96, -95, -94, -93, -92, -91, -30};
    EXPECT_FLOAT_EQ(Silence::threshold(low), -46);  // max(−98 + 14, −30 − 16)
}

TEST(SilenceSpeech, theCasesOfThePauseRules) {
    struct Case {
        const char* name;
        std::vector<float> levels;
        double minSilence, pad;
        Ranges ranges;
    };
    const auto talk = run({{50, -20}, {25, -80}, {50, -20}});  // threshold −36, a 0.5 s pause from 1.0 s
    const Case cases[] = {
        {"empty", {}, 0.4, 0.1, {}},
        {"a pause splits and keeps the pad on both sides", talk, 0.4, 0.1, {{0, 1.1}, {1.4, 2.5}}},
        {"a wide pad makes neighbours overlap: they merge", talk, 0.4, 0.3, {{0, 2.5}}},
        {"a pad of 1e300 s is one range, not one per pause",
         run({{50, -20}, {25, -80}, {50, -20}, {25, -80}, {50, -20}}), 0.4, 1e300, {{0, 1e300}}},
        {"a pause shorter than minSilence stays inside", talk, 0.6, 0.1, {{0, 2.5}}},
        {"digital silence as long as minSilence has no speech", std::vector<float>(20, -100), 0.4, 0.1, {}},
        {"digital silence shorter than minSilence is one range", std::vector<float>(19, -100), 0.4, 0.1, {{0, 0.38}}},
        {"nothing below the threshold is one range", std::vector<float>(30, -20), 0.4, 0.1, {{0, 0.6}}},
        {"a leading silence starts the first range pad before speech",
         run({{30, -80}, {50, -20}}), 0.4, 0.1, {{0.5, 1.6}}},
        {"a trailing silence ends the last range pad after speech",
         run({{50, -20}, {30, -80}}), 0.4, 0.1, {{0, 1.1}}},
        {"20 silent levels split at 0.4 s", run({{50, -20}, {20, -80}, {50, -20}}), 0.4, 0.1, {{0, 1.1}, {1.3, 2.4}}},
        {"19 silent levels do not", run({{50, -20}, {19, -80}, {50, -20}}), 0.4, 0.1, {{0, 2.38}}},
        {"18 levels split at 0.35 s", run({{50, -20}, {18, -80}, {50, -20}}), 0.35, 0.1, {{0, 1.1}, {1.26, 2.36}}},
        {"17 levels do not", run({{50, -20}, {17, -80}, {50, -20}}), 0.35, 0.1, {{0, 2.34}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRanges(Silence::speech(c.levels, c.minSilence, c.pad), c.ranges);
    }
}

// Speech whose edges are known: each range must hold its spans whole (within
// a window), and each pause must still go.
struct Known {
    const char* name;
    std::vector<float> levels;
    Ranges speech;  // where the sound is within 35 dB of its loudest level
};

// `count` levels falling (or rising) linearly in dB from `from` to `to`, over `floor`.
std::vector<float> ramp(int count, float from, float to, float floor) {
    std::vector<float> out;
    for (int k = 0; k < count; ++k) {
        const float level = from + (to - from) * float(k) / float(count - 1);
        out.push_back(10 * std::log10(std::pow(10.0f, level / 10) + std::pow(10.0f, floor / 10)));
    }
    return out;
}

std::vector<float> joined(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(SilenceSpeech, edgesReachWhereSpeechLeavesTheFloorAndThePausesStillGo) {
    const Known cases[] = {
        // 1 s at −15 dB fading by 55 dB over 0.44 s: within 35 dB for its first 0.28 s.
        {"a fading tail over digital silence",
         joined({run({{50, -15}}), ramp(22, -15, -70, -100), run({{60, -100}, {50, -15}})}),
         {{0, 1.28}, {2.64, 3.64}}},
        {"a fading tail over room tone at −50 dB",
         joined({run({{50, -15}}), ramp(22, -15, -70, -50), run({{60, -50}, {50, -15}})}),
         {{0, 1.28}, {2.64, 3.64}}},
        // An onset on s, f or h: 0.3 s rising from −55 dB before the vowel.
        {"a quiet onset over room tone at −60 dB",
         joined({run({{60, -60}}), ramp(15, -55, -20, -60), run({{40, -20}, {40, -60}})}), {{1.2, 2.3}}},
        {"a phrase 30 dB under the others", run({{50, -15}, {40, -100}, {50, -45}, {40, -100}, {50, -15}}),
         {{0, 1.0}, {1.8, 2.8}, {3.6, 4.6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Ranges got = Silence::speech(c.levels, 0.4, 0);
        ASSERT_EQ(got.size(), c.speech.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_LE(got[i].first, c.speech[i].first + 1e-9) << "range " << i;
            EXPECT_GE(got[i].second, c.speech[i].second - 0.02) << "range " << i;
            // The pause after it goes, but for a little.
            if (i + 1 < got.size()) {
                EXPECT_LT(got[i].second, c.speech[i].second + 0.2) << "range " << i;
            }
        }
    }
}

TEST(SilenceSpeech, aPadLargerThanMinSilenceReachesBeyondTheAudio) {
    // A leading 0.4 s pause with a 0.5 s pad starts speech before 0.
    expectRanges(Silence::speech(run({{20, -80}, {50, -20}}), 0.4, 0.5), {{-0.1, 1.4}});
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// Two seconds of a voice, three of a bed that moves (it never holds still
// as room tone does), two of the voice again; the detector's judgement of
// each window beside.
Silence::Sound overABed(float middleVoice) {
    Silence::Sound s;
    for (int i = 0; i < 350; ++i) {
        const bool voice = i < 100 || i >= 250;
        s.levels.push_back(voice ? -12.0f : (i % 3 ? -30.0f : -42.0f));
        s.voice.push_back(voice ? 0.98f : (i >= 160 && i < 190 ? middleVoice : 0.01f));
    }
    return s;
}

TEST(SilenceSignals, aWordHeardWhereTheDetectorHalfHearsAVoiceKeepsItsPause) {
    // The detector alone hears nothing sure in the bed; a word heard at
    // 3.2–3.8 s where it half hears a voice is kept, and one heard where it
    // hardly leans to one or hears nothing (a recogniser's word in the music)
    // is not.
    struct Case {
        const char* name;
        float middleVoice;
        Silence::Heard heard;
        bool keeps;
    };
    const Case cases[] = {
        {"no word", 0.3f, {}, false},
        {"a word the detector half hears", 0.3f, {{3.2, 3.8}}, true},
        {"a word the detector hardly leans to", 0.12f, {{3.2, 3.8}}, false},
        {"a word in the music alone", 0.01f, {{3.2, 3.8}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ranges kept = Silence::speech(overABed(c.middleVoice), 0.4, 0.1, c.heard);
        bool middle = false;
        for (auto [a, b] : kept) middle = middle || (a <= 3.3 && b >= 3.7);
        EXPECT_EQ(middle, c.keeps);
        // The pauses on both sides of the middle go either way.
        for (auto [a, b] : kept) EXPECT_FALSE(a < 2.6 && b > 2.9) << a << "–" << b;
    }
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

// A floor held still at -43 dB (a hum), a voice at 2–3 s, and a short sound
// 0.2 s before it that rises `rise` dB out of the floor; or, with `beats`, a
// bed that rises that much every 0.5 s.
Silence::Sound clickBeforeAVoice(float rise, bool beats) {
    Silence::Sound s;
    for (int i = 0; i < 200; ++i) {
        const bool voice = i >= 100 && i < 150;
        const bool click = beats ? i % 25 < 3 : (i >= 87 && i < 90);
        s.levels.push_back(voice ? -14.0f : click ? -43.0f + rise : -43.0f + 0.3f * float(i % 3));
        s.voice.push_back(voice ? 0.98f : 0.01f);
    }
    return s;
}

TEST(SilenceSignals, aSoundRisingOutOfAStillFloorJustBeforeAVoiceIsKept) {
    // A click of the lips 6 dB over a hum is too little for a sound of its
    // own, but right before a voice it is one; a bed that rises as much on
    // every beat is not held still, so its beats are not.
    struct Case {
        const char* name;
        float rise;
        bool beats;
        bool kept;
    };
    const Case cases[] = {
        {"a click 6 dB over the hum", 6, false, true},
        {"the hum alone", 0, false, false},
        {"a beat every 0.5 s", 6, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<bool> voiced = Silence::voiced(clickBeforeAVoice(c.rise, c.beats));
        ASSERT_EQ(voiced.size(), 200u);
        EXPECT_EQ(voiced[87] && voiced[88] && voiced[89], c.kept);
        EXPECT_TRUE(voiced[100] && voiced[149]);
    }
}

}  // namespace
}  // namespace tovik
