#include "audio/transcribe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace tovik {
namespace {

constexpr int kPieceRate = 16000;

// Tone for each positive length, silence for each negative one (seconds).
std::vector<float> spoken(std::initializer_list<double> parts) {
    std::vector<float> samples;
    for (double part : parts) {
        const auto n = std::size_t(std::lround(std::abs(part) * kPieceRate));
        for (std::size_t i = 0; i < n; ++i)
            samples.push_back(part > 0 ? float(0.3 * std::sin(2 * M_PI * 180 * double(i) / kPieceRate)) : 0.0f);
    }
    return samples;
}

std::vector<double> pieceCuts(const std::vector<speech::Piece>& pieces, std::size_t total, double longest) {
    std::vector<double> cuts;
    EXPECT_FALSE(pieces.empty());
    if (pieces.empty()) return cuts;
    EXPECT_EQ(pieces.front().begin, 0u);
    EXPECT_EQ(pieces.back().end, total);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LT(pieces[i].begin, pieces[i].end);
        EXPECT_LE(double(pieces[i].end - pieces[i].begin) / kPieceRate, longest + 1e-9);
        if (i > 0) {
            EXPECT_EQ(pieces[i].begin, pieces[i - 1].end);
            cuts.push_back(double(pieces[i].begin) / kPieceRate);
        }
    }
    return cuts;
}

TEST(TranscriptionPieces, cutsFallInTheMiddleOfPausesNearTheTarget) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        double target, longest;
        std::vector<double> cuts;
    };
    const Case cases[] = {
        // 3 s phrases, 0.5 s pauses: the last pause before 7 s each time.
        {"phrases", spoken({3, -0.5, 3, -0.5, 3, -0.5, 3, -0.5, 3, -0.5, 3}), 7, 20, {6.75, 13.75}},
        // The only pause is past the target but within the longest.
        {"late pause", spoken({12, -0.6, 5}), 5, 20, {12.3}},
        // A pause too early (under half the target) loses to a later one.
        {"early pause", spoken({1, -0.5, 9, -0.5, 4}), 8, 20, {10.75}},
        // Shorter than the target: one piece.
        {"short", spoken({2, -0.5, 2}), 8, 20, {}},
        // Breaths shorter than a pause are never cut in.
        {"breaths", spoken({4, -0.1, 4, -0.1, 4, -0.8, 2}), 5, 20, {12.6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pieces = Transcribe::pieces(c.samples, c.target, c.longest);
        auto cuts = pieceCuts(pieces, c.samples.size(), c.longest);
        ASSERT_EQ(cuts.size(), c.cuts.size()) << ::testing::PrintToString(cuts);
        for (std::size_t i = 0; i < cuts.size(); ++i) EXPECT_NEAR(cuts[i], c.cuts[i], 0.021) << i;
    }
}

TEST(TranscriptionPieces, speechWithoutAPauseIsCutInItsQuietestStretchWithinTheLongest) {
    // 30 s of tone with a softer 0.2 s at 14 s: no pause, yet no piece over 20 s.
    auto samples = spoken({30});
    for (std::size_t i = 14 * kPieceRate; i < std::size_t(14.2 * kPieceRate); ++i) samples[i] *= 0.2f;
    auto cuts = pieceCuts(Transcribe::pieces(samples, 8, 20), samples.size(), 20);
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_NEAR(cuts[0], 14.1, 0.1);

    EXPECT_TRUE(Transcribe::pieces({}, 8, 20).empty());
    EXPECT_EQ(Transcribe::pieces(std::vector<float>(100), 8, 20), (std::vector<speech::Piece>{{0, 100}}));
}

TEST(TranscriptionPieces, theInsideOfLongPausesIsLeftOutWhenAsked) {
    struct Case {
        const char* name;
        std::vector<float> samples;
        double target;
        std::vector<std::pair<double, double>> pieces;  // seconds
    };
    // Speech ranges reach 0.08 s into a pause, and 0.2 s more of it is heard.
    const auto talk = spoken({-1, 3, -2, 3, -0.5, 3, -1});
    const Case cases[] = {
        {"leading, inner and trailing pauses", talk, 20, {{0.72, 4.28}, {5.72, 12.78}}},
        {"a stretch longer than the target is still cut at a pause", talk, 4,
         {{0.72, 4.28}, {5.72, 9.25}, {9.25, 12.78}}},
        {"pauses under 0.6 s are heard", spoken({3, -0.5, 3, -0.4}), 20, {{0, 6.9}}},
        {"silence the levels tell nothing of is heard whole", std::vector<float>(2 * kPieceRate), 20, {{0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<double, double>> pieces;
        for (const auto& p : Transcribe::pieces(c.samples, c.target, 20, true))
            pieces.emplace_back(double(p.begin) / kPieceRate, double(p.end) / kPieceRate);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << ::testing::PrintToString(pieces);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(pieces[i].first, c.pieces[i].first, 0.021) << i;
            EXPECT_NEAR(pieces[i].second, c.pieces[i].second, 0.021) << i;
        }
    }
}

TEST(TranscriptionPieces, twoPiecesPerWorkerWithinEightSecondsAndTheLongest) {
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(600, 8, 20), 20);
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(160, 8, 20), 10);
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(30, 8, 20), 8);
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(600, 2, 600), 150);
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(30, 0, 600), 15);
    EXPECT_DOUBLE_EQ(Transcribe::pieceTarget(30, 8, 2), 2);
}

}  // namespace
}  // namespace tovik
