/*
 * Checks two helpers of the speech engines on literal or synthesised input, so no model or
 * recording is needed: the cutting of long audio into pieces of bounded length, and the turning of
 * a decoder's token into a word or into nothing.
 */
#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/utterances.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik {
namespace {

TEST(SpeechUtterances, piecesCoverTheAudioAndEndInItsQuietestStretch) {
    const int rate = 16000;
    // 50 s of tone with a 0.3 s gap at 14 s and another at 31 s.
    std::vector<float> samples(50 * rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double t = double(i) / rate;
        bool gap = (t >= 14.0 && t < 14.3) || (t >= 31.0 && t < 31.3);
        samples[i] = gap ? 0.0f : float(0.3 * std::sin(2 * M_PI * 220 * t));
    }
    auto pieces = speech::utterances(samples, rate, 20);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces.front().begin, 0u);
    EXPECT_EQ(pieces.back().end, samples.size());
    for (std::size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].begin, pieces[i - 1].end);
    for (const auto& p : pieces) EXPECT_LE(p.end - p.begin, std::size_t(20 * rate));
    // The first piece may reach 20 s, so the gap at 14 s is within range; its middle is 14.15. The
    // next may reach 34.15 s, which takes in the gap at 31 s. The 18.85 s left fit in one piece,
    // hence three.
    EXPECT_NEAR(double(pieces[0].end) / rate, 14.15, 0.1);
    EXPECT_NEAR(double(pieces[1].end) / rate, 31.15, 0.1);

    EXPECT_TRUE(speech::utterances({}, rate, 20).empty());
    // 100 samples last 6.25 ms, yet they come back as one piece and are not dropped.
    EXPECT_EQ(speech::utterances(std::vector<float>(100), rate, 20), (std::vector<speech::Piece>{{0, 100}}));
}

TEST(SpeechPocketsphinxWords, silenceAndNoiseMarksAreDroppedAndAlternatesStripped) {
    struct Case {
        const char* token;
        std::optional<std::string> word;
    };
    // A number in brackets is stripped only when a word stands before it, so "(2)" alone stays
    // whole.
    const Case cases[] = {
        {"<s>", std::nullopt},  {"</s>", std::nullopt},       {"<sil>", std::nullopt},
        {"[NOISE]", std::nullopt}, {"++BREATH++", std::nullopt}, {"", std::nullopt},
        {"forward", "forward"}, {"read(2)", "read"},            {"the(12)", "the"},
        {"(2)", "(2)"},         {"r&b", "r&b"},
    };
    for (const auto& c : cases) EXPECT_EQ(speech::pocketsphinxWord(c.token), c.word) << c.token;
}

}  // namespace
}  // namespace tovik
