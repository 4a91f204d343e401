/*
 * Checks the mapping between source seconds, which count inside a video file, and timeline
 * seconds, which count through the clips in playing order. A clip maps its own range with `offset`
 * and `source`, either at one speed or through the pieces of a curve; the project adds the lengths
 * of the clips before it and picks the clip that plays. Clip ranges include their start and
 * exclude their end, which decides the results at cuts. Clips that cannot play count as zero
 * length, so bad values must not spread into the totals.
 */
#include "document/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tovik {
namespace {

// An absent speed plays at rate 1, an absent curve leaves the speed in charge, and an absent file
// means the main video.
Clip clip(double start, double end, std::optional<double> speed = std::nullopt,
          std::optional<SpeedCurve> curve = std::nullopt, std::optional<Url> file = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed, c.curve = curve, c.file = file;
    return c;
}

// A = 10 to 20 at speed 2, then B = 5 to 8, both of the main video.
Project twoClips() {
    // A lasts 10 / 2 = 5 s and fills 0 to 5 on the timeline; B fills 5 to 8. B comes earlier in
    // the source, so the two orders differ.
    Project p;
    p.clips = {clip(10, 20, 2), clip(5, 8)};
    return p;
}

TEST(TimeMapping, curveSpeedsAreTheRatesAtTheCentreOfEachTwelfth) {
    // The bullet row shows the shape: it falls by 0.46875 for each twelfth, holds 0.25 over the
    // middle two and rises again as a mirror image. The table has six decimals, hence the
    // tolerance of 5e-7.
    struct Case {
        SpeedCurve curve;
        std::vector<double> rates;
    } cases[] = {
        {SpeedCurve::montage, {1.416667, 2.25, 2.9, 1.9, 0.9, 1.3, 2.3, 2.7, 1.7, 0.7, 0.9375, 1.3125}},
        {SpeedCurve::hero, {1.5, 1.5, 1.5, 1.5, 1.3, 0.633333, 0.633333, 1.3, 1.5, 1.5, 1.5, 1.5}},
        {SpeedCurve::bullet,
         {2.265625, 1.796875, 1.328125, 0.859375, 0.390625, 0.25, 0.25, 0.390625, 0.859375, 1.328125, 1.796875,
          2.265625}},
        {SpeedCurve::jumpCut, {1, 1, 1, 1, 1, 2.916667, 2.916667, 1, 1, 1, 1, 1}},
        {SpeedCurve::flashIn, {4.52381, 3.571429, 2.619048, 1.666667, 1, 1, 1, 1, 1, 1, 1, 1}},
        {SpeedCurve::flashOut, {1, 1, 1, 1, 1, 1, 1, 1, 1.666667, 2.619048, 3.571429, 4.52381}},
    };
    for (const auto& c : cases) {
        const auto& rates = speeds(c.curve);
        ASSERT_EQ(rates.size(), 12u) << rawValue(c.curve);
        for (size_t k = 0; k < 12; ++k) EXPECT_NEAR(rates[k], c.rates[k], 5e-7) << rawValue(c.curve) << " " << k;
    }
}

TEST(TimeMapping, twelveSecondCurvedClipsLastTheirKnownLengths) {
    // Each twelfth of a 12 s clip is 1 s of source and lasts 1 / rate, so the length is the sum of
    // those. For jumpCut: ten pieces at rate 1 and two at 2.916667 give 10 + 2 / 2.916667 =
    // 10.685714 s.
    struct Case {
        SpeedCurve curve;
        double duration;
    } cases[] = {
        {SpeedCurve::montage, 8.552343}, {SpeedCurve::hero, 10.029690},   {SpeedCurve::bullet, 18.948957},
        {SpeedCurve::jumpCut, 10.685714}, {SpeedCurve::flashIn, 9.482871}, {SpeedCurve::flashOut, 9.482871},
    };
    for (const auto& c : cases) {
        Clip twelve = clip(0, 12, std::nullopt, c.curve);
        EXPECT_NEAR(twelve.duration(), c.duration, 5e-7) << rawValue(c.curve);
        // The mean rate is source length over playing length, not the average of the twelve rates.
        EXPECT_NEAR(twelve.meanRate(), 12 / c.duration, 1e-6) << rawValue(c.curve);
        auto pieces = twelve.pieces();
        // The pieces must cover the clip from start to end, each beginning where the one before
        // stops, or source time would be skipped or played twice.
        ASSERT_EQ(pieces.size(), 12u);
        EXPECT_EQ(pieces.front().start, 0);
        EXPECT_DOUBLE_EQ(pieces.back().end, 12);
        EXPECT_DOUBLE_EQ(pieces[3].end, pieces[4].start);
    }
}

TEST(TimeMapping, aCurveReplacesTheSpeed) {
    // The speed of 4 is ignored, not multiplied in: that would give about 4.74 s. Piece 5 is one
    // of the two slowest.
    Clip c = clip(0, 12, 4, SpeedCurve::bullet);
    EXPECT_NEAR(c.duration(), 18.948957, 5e-7);
    EXPECT_EQ(c.pieces()[5].rate, 0.25);
}

TEST(TimeMapping, aClipWithoutCurveIsOnePieceAtItsSpeed) {
    EXPECT_EQ(clip(2, 8, 2).pieces(), (std::vector<Clip::Piece>{{2, 8, 2}}));
    EXPECT_EQ(clip(2, 8).pieces(), (std::vector<Clip::Piece>{{2, 8, 1}}));
    EXPECT_EQ(clip(2, 8, 2).duration(), 3);
    EXPECT_EQ(clip(2, 8, 2).meanRate(), 2);
}

TEST(TimeMapping, aConstantSpeedClipMapsBeyondItsRange) {
    // Neither direction is limited here: source 8 gives (8 − 10) / 2 = −1, and offset 7 gives 10 +
    // 7 × 2 = 24. A caller that needs the clip's own range has to check it.
    Clip c = clip(10, 20, 2);
    EXPECT_EQ(c.offset(8), -1);
    EXPECT_EQ(c.offset(24), 7);
    EXPECT_EQ(c.source(-1), 8);
    EXPECT_EQ(c.source(7), 24);
}

TEST(TimeMapping, aCurvedClipIsLimitedToItsRange) {
    Clip c = clip(0, 12, std::nullopt, SpeedCurve::hero);
    // `offset` is held between 0 and the clip's length. `source` stops at the clip's end but goes
    // on before its start.
    EXPECT_EQ(c.offset(-3), 0);
    EXPECT_NEAR(c.offset(15), c.duration(), 1e-12);
    EXPECT_EQ(c.source(c.duration() + 1), 12);
    EXPECT_DOUBLE_EQ(c.source(-1), -1.5);  // before the start, at the first piece's rate
    EXPECT_DOUBLE_EQ(c.offset(1.5), 1);    // inside the first piece, rate 1.5
}

TEST(TimeMapping, aProjectWithoutClipsHasNoTimeline) {
    Project p;
    // A main video alone makes no timeline; only clips do, so even `files` leaves it out.
    p.source = Url::file("/v/fala.mov");
    EXPECT_EQ(p.duration(), 0);
    EXPECT_TRUE(p.cutTimes().empty());
    EXPECT_TRUE(p.files().empty());
    EXPECT_EQ(p.sourceTime(0), std::nullopt);
    EXPECT_EQ(p.timelineTime(0, std::nullopt), std::nullopt);
    EXPECT_EQ(p.timelineRange(0, 10, std::nullopt), std::nullopt);
}

TEST(TimeMapping, twoClipsMapBothWays) {
    Project p = twoClips();
    EXPECT_EQ(p.clips[0].duration(), 5);
    EXPECT_EQ(p.clips[1].duration(), 3);
    EXPECT_EQ(p.duration(), 8);
    EXPECT_EQ(p.cutTimes(), (std::vector<double>{0, 5}));

    // At 5 s the later clip wins, since A excludes its end; 8 s is the end of the timeline and
    // gives nothing. A time before 0 is held at the first clip's start, source 10.
    struct ToSource {
        double timeline;
        std::optional<double> source;
    } toSource[] = {{2, 14}, {5, 5}, {8, std::nullopt}, {-1, 10}, {7.5, 7.5}, {4.999, 19.998}};
    for (const auto& c : toSource) {
        auto got = p.sourceTime(c.timeline);
        ASSERT_EQ(got.has_value(), c.source.has_value()) << c.timeline;
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->time, *c.source) << c.timeline;
        EXPECT_EQ(got->file, std::nullopt);
    }

    // 20 and 8 are the ends of A and B and play nowhere; 9 lies in neither clip. 6 is 1 s into B,
    // so 5 + 1 = 6.
    struct ToTimeline {
        double source;
        std::optional<double> timeline;
    } toTimeline[] = {{15, 2.5}, {6, 6}, {20, std::nullopt}, {10, 0}, {8, std::nullopt}, {9, std::nullopt}};
    for (const auto& c : toTimeline) EXPECT_EQ(p.timelineTime(c.source, std::nullopt), c.timeline) << c.source;
}

TEST(TimeMapping, timelineRangeSpansFromTheFirstToTheLastPlayingMoment) {
    Project p = twoClips();
    // 4 to 18 takes all of B (5 to 8 s) and A up to 18 (0 to 4 s). The answer is one span over
    // both, whichever comes first in the source.
    EXPECT_EQ(p.timelineRange(4, 18, std::nullopt), (std::pair{0.0, 8.0}));
    EXPECT_EQ(p.timelineRange(12, 14, std::nullopt), (std::pair{1.0, 2.0}));
    // Touching a clip's end is not playing it, and a range whose end comes before its start gives
    // nothing.
    EXPECT_EQ(p.timelineRange(20, 30, std::nullopt), std::nullopt);
    EXPECT_EQ(p.timelineRange(0, 5, std::nullopt), std::nullopt);  // touches B's start only
    EXPECT_EQ(p.timelineRange(18, 12, std::nullopt), std::nullopt);
}

// A hook copy of source 6–8 opens the video, then the whole of 0–10 with
// 3–4 cut out: a moment of the hook plays twice, a range cut inside plays
// as one stretch.
TEST(TimeMapping, aMomentPlayedTwiceHasBothPlacesAndARangeOneStretchEachTime) {
    Project p;
    // On the timeline these fill 0 to 2, 2 to 5 and 5 to 11.
    p.clips = {clip(6, 8), clip(0, 3), clip(4, 10)};
    EXPECT_EQ(p.timelineTimes(7, std::nullopt), (std::vector<double>{1, 8}));
    EXPECT_EQ(p.timelineTimes(2, std::nullopt), (std::vector<double>{4}));
    EXPECT_TRUE(p.timelineTimes(3.5, std::nullopt).empty());
    using Runs = std::vector<std::pair<double, double>>;
    // The hook plays 6 to 7 at 0 to 1 s, the third clip plays 5 to 7 at 6 to 8 s. Runs stay apart
    // here, where `timelineRange` would join them into 0 to 8.
    EXPECT_EQ(p.timelineRuns(5, 7, std::nullopt), (Runs{{0, 1}, {6, 8}}));
    EXPECT_EQ(p.timelineRuns(2, 5, std::nullopt), (Runs{{4, 6}}));  // across the cut: one
    EXPECT_EQ(p.timelineRuns(7, 9, std::nullopt), (Runs{{1, 2}, {8, 10}}));
    EXPECT_TRUE(p.timelineRuns(3.2, 3.8, std::nullopt).empty());
    EXPECT_TRUE(p.timelineRuns(5, 4, std::nullopt).empty());
}

TEST(TimeMapping, anAbsentFileIsTheMainVideo) {
    Url v = Url::file("/v/fala.mov"), u = Url::file("/v/outra.mov");
    Project p;
    p.source = v;
    // Both clips have the same source times, so only the file tells them apart: 3 s of the second
    // plays at 10 + 3 = 13 s.
    p.clips = {clip(0, 10), clip(0, 10, std::nullopt, std::nullopt, u)};
    EXPECT_EQ(p.timelineTime(3, v), 3);
    EXPECT_EQ(p.timelineTime(3, std::nullopt), 3);
    EXPECT_EQ(p.timelineTime(3, u), 13);
    EXPECT_EQ(p.timelineRange(3, 4, u), (std::pair{13.0, 14.0}));
    EXPECT_EQ(p.sourceTime(13)->file, u);

    // With no main video set, a named file no longer matches a clip without one, while an absent
    // file still does.
    p.source = std::nullopt;
    EXPECT_EQ(p.timelineTime(3, v), std::nullopt);
    EXPECT_EQ(p.timelineTime(3, std::nullopt), 3);
}

TEST(TimeMapping, theEarliestClipPlayingASourceTimeWins) {
    Project p;
    // Source 5 to 7 plays twice: at 0 to 2 s and again inside the second clip, which starts at 2
    // s. For 6 the first place, 1 s, is the answer.
    p.clips = {clip(5, 7), clip(0, 10)};
    EXPECT_EQ(p.timelineTime(6, std::nullopt), 1);
    EXPECT_EQ(p.timelineTime(7, std::nullopt), 9);  // the copy's end belongs to the later clip
}

TEST(TimeMapping, filesListsEachMediaFileOnceInOrderOfFirstUse) {
    Url v = Url::file("/v/fala.mov"), u = Url::file("/v/outra.mov");
    Project p;
    p.source = v;
    p.clips = {clip(0, 1, std::nullopt, std::nullopt, u), clip(0, 1), clip(1, 2, std::nullopt, std::nullopt, u)};
    EXPECT_EQ(p.files(), (std::vector<Url>{u, v}));
    // The clip without a file now stands for no known video and adds nothing to the list.
    p.source = std::nullopt;
    EXPECT_EQ(p.files(), (std::vector<Url>{u}));
}

TEST(TimeMapping, aSpeedThatCannotPlayReadsAsOneWithoutRewritingTheClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // These would divide by zero, run backwards or spread NaN through the project's length, so
    // they are read as 1: the first clip lasts 4 s and the second starts there.
    for (double speed : {0.0, -2.0, nan, inf, -inf}) {
        Project p;
        p.clips = {clip(2, 6, speed), clip(0, 1)};
        EXPECT_EQ(p.clips[0].duration(), 4) << speed;
        EXPECT_EQ(p.clips[0].meanRate(), 1) << speed;
        EXPECT_EQ(p.clips[0].pieces().front().rate, 1) << speed;
        EXPECT_EQ(p.duration(), 5) << speed;
        EXPECT_EQ(p.timelineTime(3, std::nullopt), 1) << speed;
        EXPECT_EQ(p.sourceTime(1)->time, 3) << speed;
        EXPECT_EQ(p.sourceTime(4.5)->time, 0.5) << speed;
        EXPECT_EQ(p.timelineRange(0, 10, std::nullopt), (std::pair{0.0, 5.0})) << speed;
        // NaN is not equal to itself, so the check that the stored speed is untouched needs its
        // own branch.
        if (std::isnan(speed))
            EXPECT_TRUE(std::isnan(*p.clips[0].speed));
        else
            EXPECT_EQ(p.clips[0].speed, speed);
    }
}

TEST(TimeMapping, aClipThatEndsAtOrBeforeItsStartHasZeroLength) {
    // Runs with and without a curve, because the two take different ways to the length. An end of
    // 1 would otherwise give a negative length and pull the later clips back.
    for (std::optional<SpeedCurve> curve : {std::optional<SpeedCurve>{}, std::optional{SpeedCurve::bullet}}) {
        for (double end : {3.0, 1.0}) {
            Project p;
            p.clips = {clip(0, 2), clip(3, end, 2, curve), clip(5, 6)};
            const Clip& empty = p.clips[1];
            EXPECT_EQ(empty.duration(), 0);
            EXPECT_EQ(empty.meanRate(), 0);
            for (const auto& piece : empty.pieces()) EXPECT_EQ(piece.end, piece.start);
            EXPECT_EQ(p.duration(), 3);
            // The empty clip keeps its entry, at the same 2 s where the next clip starts, so cut
            // times still match clips by index.
            EXPECT_EQ(p.cutTimes(), (std::vector<double>{0, 2, 2}));
            EXPECT_EQ(p.sourceTime(2)->time, 5);  // the empty clip plays nothing
            EXPECT_EQ(p.timelineTime(3, std::nullopt), std::nullopt);
            EXPECT_EQ(p.timelineTime(2.5, std::nullopt), std::nullopt);
            EXPECT_EQ(p.timelineRange(2.5, 3.5, std::nullopt), std::nullopt);
            EXPECT_EQ(p.timelineRange(0, 10, std::nullopt), (std::pair{0.0, 3.0}));
            // A zero length must not turn into 0 / 0 when the clip itself is asked.
            EXPECT_FALSE(std::isnan(empty.source(1)));
            EXPECT_FALSE(std::isnan(empty.offset(4)));
        }
    }
}

TEST(TimeMapping, aClipWithTimesNoVideoHoldsHasZeroLength) {
    const double inf = std::numeric_limits<double>::infinity();
    // Doubles near 1e17 are 16 apart, so 1e17 + 5 is 1e17 again and that range is empty. The last
    // pair lies just past the limit of 86400, which a clip may reach but not pass.
    const std::pair<double, double> ranges[] = {{0, 6e14}, {1e17, 1e17 + 5}, {-1e17, 1}, {0, inf}, {86400.5, 86401}};
    for (auto [start, end] : ranges) {
        Project p;
        p.clips = {clip(0, 2), clip(start, end), clip(5, 6)};
        const Clip& far = p.clips[1];
        EXPECT_FALSE(far.plays()) << start << " " << end;
        EXPECT_EQ(far.duration(), 0);
        EXPECT_EQ(p.duration(), 3);
        EXPECT_EQ(p.sourceTime(2)->time, 5);
        EXPECT_EQ(p.timelineTime(1, std::nullopt), 1);
        // The ranges from 0 to 6e14 and to infinity do contain source 10, but a clip that does not
        // play must not answer for it.
        EXPECT_EQ(p.timelineTime(10, std::nullopt), std::nullopt);
        EXPECT_EQ(p.timelineTime(1e16, std::nullopt), std::nullopt);
        EXPECT_TRUE(std::isfinite(far.offset(1e16)));
        EXPECT_FALSE(std::isnan(far.source(3)));
    }
    EXPECT_TRUE(clip(86399, 86400).plays());
}

TEST(TimeMapping, aNanTimeMapsToNothingOrTheClipStart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Project p = twoClips();
    // Comparisons with NaN are false, so a NaN must be turned away and not fall through to some
    // clip. The project gives nothing; a clip, which has to return a number, gives its start.
    EXPECT_EQ(p.sourceTime(nan), std::nullopt);
    EXPECT_EQ(p.timelineTime(nan, std::nullopt), std::nullopt);
    EXPECT_EQ(p.timelineRange(nan, 12, std::nullopt), std::nullopt);
    EXPECT_EQ(p.clips[0].offset(nan), 0);
    EXPECT_EQ(p.clips[0].source(nan), 10);
}

// Random clip lists with speeds and curves: every played source time comes
// back from the timeline within a millisecond.
TEST(TimeMapping, sourceTimesRoundTripThroughTheTimeline) {
    // The fixed seed starts the same engine sequence on each run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::optional<Url> files[] = {std::nullopt, Url::file("/v/b.mov"), Url::file("/v/c.mov")};
    int checked = 0;
    for (int round = 0; round < 40; ++round) {
        Project p;
        if (round % 2 == 0) p.source = Url::file("/v/fala.mov");
        int count = 1 + static_cast<int>(unit(rng) * 30);
        for (int i = 0; i < count; ++i) {
            double start = unit(rng) * 100;
            double length = 0.1 + unit(rng) * 20;
            std::optional<double> speed;
            if (unit(rng) < 0.6) speed = 0.25 + unit(rng) * 3.75;
            std::optional<SpeedCurve> curve;
            // The cast needs the six curves to have the values 0 to 5.
            if (unit(rng) < 0.35) curve = static_cast<SpeedCurve>(static_cast<int>(unit(rng) * 6));
            p.clips.push_back(clip(start, start + length, speed, curve, files[static_cast<int>(unit(rng) * 3)]));
        }
        for (int q = 0; q < 100; ++q) {
            // `unit` stays below 1, so the index stays below `count`.
            const Clip& c = p.clips[static_cast<size_t>(unit(rng) * count)];
            double x = c.start + unit(rng) * (c.end - c.start);
            // Clips may overlap in the source, so this can be a moment in an earlier clip than c.
            // Only the source time and file are compared on the way back, not the clip.
            auto t = p.timelineTime(x, c.file);
            ASSERT_TRUE(t) << x;
            auto back = p.sourceTime(*t);
            ASSERT_TRUE(back) << *t;
            EXPECT_NEAR(back->time, x, 0.001) << "round " << round << " source " << x;
            EXPECT_TRUE(p.same(back->file, c.file));
            ++checked;
        }
    }
    // 40 rounds of 100 queries, which shows that no round was skipped.
    EXPECT_EQ(checked, 4000);
}

}  // namespace
}  // namespace tovik
