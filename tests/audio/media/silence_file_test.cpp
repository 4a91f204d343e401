#include "audio/silence.h"
#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <sched.h>

namespace tovik {
namespace {

using testing::MediaFolder;

class SilenceFile : public MediaFolder {};

TEST_F(SilenceFile, toneSilenceToneGivesTwoSpeechRanges) {
    // One second of tone, one of silence, one of tone, as AAC in 48 kHz stereo.
    auto file = make("fala.m4a", {"sine=frequency=440:sample_rate=48000:duration=3"},
                     {"-af", "volume=enable='between(t,1,2)':volume=0", "-ac", "2", "-c:a", "aac"});
    auto levels = Silence::levels(file);
    EXPECT_NEAR(double(levels.size()), 150, 1);
    auto ranges = Silence::speech(levels, 0.4, 0.0);
    // Within one level window; the encoder smears each edge a little.
    const double window = 0.02 + 1e-9;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_NEAR(ranges[0].first, 0.0, window);
    EXPECT_NEAR(ranges[0].second, 1.0, window);
    EXPECT_NEAR(ranges[1].first, 2.0, window);
    EXPECT_NEAR(ranges[1].second, 3.0, window);
}

TEST_F(SilenceFile, aLevelOfAToneIsItsPowerInDecibels) {
    // lavfi's sine has an amplitude of 1/8: a mean square of 1/128, −21.07 dB.
    auto file = make("tom.wav", {"sine=frequency=1000:sample_rate=16000:duration=1"});
    auto levels = Silence::levels(file);
    ASSERT_EQ(levels.size(), 50u);
    for (float level : levels) EXPECT_NEAR(level, -21.07f, 0.1f);
}

TEST_F(SilenceFile, everyRateReadsAsSixteenKilohertz) {
    // Rates that are multiples of 16 kHz are brought down by our own filter,
    // the others by the reader; speech frequencies keep their level and a
    // tone well above 8 kHz is not heard at 16 kHz.
    struct Case {
        int rate, frequency;
        float level;
    } cases[] = {{32000, 1000, -21.07f}, {44100, 1000, -21.07f}, {48000, 1000, -21.07f}, {96000, 1000, -21.07f},
                 {48000, 5000, -21.07f}, {48000, 12000, -100}, {96000, 12000, -100}};
    for (const Case& c : cases) {
        const std::string rate = std::to_string(c.rate), frequency = std::to_string(c.frequency);
        auto file = make("tom" + rate + "_" + frequency + ".wav",
                         {"sine=frequency=" + frequency + ":sample_rate=" + rate + ":duration=0.5"});
        auto levels = Silence::levels(file);
        ASSERT_EQ(levels.size(), 25u) << rate;
        // The first and last windows hold the filter's edges.
        for (std::size_t i = 1; i + 1 < levels.size(); ++i)
            if (c.level > -100)
                EXPECT_NEAR(levels[i], c.level, 0.1f) << rate << " Hz, " << frequency << " Hz tone, window " << i;
            else
                EXPECT_LT(levels[i], -60) << rate << " Hz, " << frequency << " Hz tone, window " << i;
    }
}

TEST_F(SilenceFile, aLongSoundReadInStretchesHasTheLevelsOfOnePass) {
    // 65 s whose loudness changes within every second: a stretch that began
    // a window early or late would show at once.
    auto file = make("longo.m4a",
                     {"aevalsrc=exprs='sin(2*PI*300*t)*(0.05+0.9*mod(t,1))':sample_rate=48000:duration=65"},
                     {"-ac", "2", "-c:a", "aac"});
    Silence::LevelMeter onePass(true);
    onePass.add(media::readAudio(file, {16000, 1}));
    auto levels = Silence::levels(file);
    ASSERT_EQ(levels.size(), onePass.levels().size());
    float worst = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) worst = std::max(worst, std::abs(levels[i] - onePass.levels()[i]));
    EXPECT_LT(worst, 0.1f);
}

TEST_F(SilenceFile, aLongSoundIsMeasuredAlikeOnOneProcessorAndOnMany) {
    // The same 65 s, levels and the voice detector's judgement, read with
    // one usable processor and with all: the pieces, and so every number,
    // are the same; the detector's chunks lie where one pass lays them.
    auto file = make("varios.m4a",
                     {"aevalsrc=exprs='sin(2*PI*180*t)*(0.05+0.6*mod(t,1.7))*gt(mod(t,3.3),0.6)'"
                      ":sample_rate=48000:duration=65"},
                     {"-ac", "2", "-c:a", "aac"});
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const Silence::Sound alone = Silence::sound(file);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    const Silence::Sound many = Silence::sound(file);
    ASSERT_FALSE(alone.levels.empty());
    EXPECT_EQ(alone.levels, many.levels);
    EXPECT_EQ(alone.voice, many.voice);
}

TEST_F(SilenceFile, theSpeechRangesOfALongSoundReadInPiecesAreThoseOfTheResampledSound) {
    // 65 s of words and pauses of 0.3 to 0.9 s, read in pieces through our
    // filter, against one pass of the general resampler: the same ranges,
    // each edge within one window.
    auto file = make("pausas.m4a",
                     {"aevalsrc=exprs='sin(2*PI*220*t)*(0.1+0.4*mod(t,1.3))*gt(mod(t,4.1),0.3+0.15*mod(floor(t/4.1),5))'"
                      ":sample_rate=48000:duration=65"},
                     {"-ac", "2", "-c:a", "aac"});
    Silence::LevelMeter onePass(true);
    onePass.add(media::readAudio(file, {16000, 1}));
    const auto expected = Silence::speech(onePass.levels(), 0.25, 0.05);
    const auto ranges = Silence::speech(Silence::levels(file), 0.25, 0.05);
    ASSERT_GT(expected.size(), 10u);
    ASSERT_EQ(ranges.size(), expected.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_NEAR(ranges[i].first, expected[i].first, 0.02 + 1e-9) << i;
        EXPECT_NEAR(ranges[i].second, expected[i].second, 0.02 + 1e-9) << i;
    }
}

TEST_F(SilenceFile, speechOverAHumOrAMusicBedKeepsItsEdgesAndItsPausesGo) {
    // A tone with the rhythm of syllables stands in for speech: a phrase at
    // −16 dBFS from 0.5 to 2 s and a quieter one from 3 to 4.5 s that fades
    // out over its last 0.5 s (within 35 dB of its loudest until 4.46 s).
    struct Case {
        const char* name;
        double quiet;       // amplitude of the quieter phrase
        std::string floor;  // the sound under the speech
    };
    const std::string music = "(0.5+0.5*exp(-5*mod(t,0.5)))*(0.05*sin(2*PI*110*t)+0.025*sin(2*PI*220*t)"
                              "+0.02*sin(2*PI*277*t)+0.017*sin(2*PI*330*t)+0.007*sin(2*PI*3000*t))";
    const Case cases[] = {
        {"a 50 Hz hum at −40 dBFS under speech at −31 dBFS", 0.04, "0.0141*sin(2*PI*50*t)"},
        {"a music bed at −30 dBFS under speech 10 dB quieter", 0.07, music},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string speech = "(0.22*between(t,0.5,2)+" + std::to_string(c.quiet) +
                                   "*between(t,3,4.5)*min(1,(4.5-t)/0.5))*(0.75+0.25*sin(2*PI*4*t))"
                                   "*(0.8*sin(2*PI*1000*t)+0.4*sin(2*PI*2300*t))";
        auto file = make(std::string(c.quiet < 0.05 ? "zumbido" : "musica") + ".wav",
                         {"aevalsrc=exprs='" + speech + "+" + c.floor + "':sample_rate=48000:duration=5.5"});
        const auto ranges = Silence::speech(Silence::levels(file), 0.4, 0);
        auto held = [&](double a, double b) {
            for (auto [from, to] : ranges)
                if (from <= a + 0.02 && to >= b - 0.02) return true;
            return false;
        };
        EXPECT_TRUE(held(0.5, 2.0));
        EXPECT_TRUE(held(3.0, 4.46));
        double pauseKept = 0;
        for (auto [from, to] : ranges) pauseKept += std::max(0.0, std::min(to, 3.0) - std::max(from, 2.0));
        EXPECT_LE(pauseKept, 0.6);
    }
}

TEST_F(SilenceFile, aVideoWithoutSoundFails) {
    auto file = make("mudo.mp4", {"color=c=black:size=64x64:duration=1"}, {"-an", "-c:v", "libx264"});
    try {
        Silence::levels(file);
        FAIL() << "levels of a silent movie";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "O vídeo não tem áudio");
    }
}

TEST_F(SilenceFile, aSoundShorterThanAWindowHasNoLevels) {
    auto file = make("curto.wav", {"sine=frequency=440:sample_rate=16000:duration=0.015"});
    auto levels = Silence::levels(file);
    EXPECT_TRUE(levels.empty());
    EXPECT_FLOAT_EQ(Silence::threshold(levels), -28);
    EXPECT_TRUE(Silence::speech(levels, 0.4, 0.1).empty());
}

}  // namespace
}  // namespace tovik
