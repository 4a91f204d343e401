/*
 * Edits a track through the helpers and the track's own methods, then compares the whole row of
 * segments as spans. A span gives the start and end on the track and then in the source, in
 * seconds, with -1 for both source values where the track is empty. Segments follow one another
 * without holes, so a gap is a segment of its own, and a change in one segment's length moves all
 * that come after it.
 */
#include "compose/track_helpers.h"

#include "compose/compose_fixture.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

Track withMedia(double seconds) {
    Track t(1, MediaKind::video);
    if (seconds > 0) t.insert({0, ticks(seconds)}, 0, 0);
    return t;
}

TEST(TrackInsert, ontoAnEmptyTrackLeavesEmptyTimeBeforeTheMedia) {
    Track t = withMedia(0);
    insert({ticks(1), ticks(2)}, 0, t, ticks(4.0));
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 4, -1, -1}, {4, 6, 1, 3}}));
}

TEST(TrackInsert, withinAMillisecondOfTheEndJustFollows) {
    Track t = withMedia(4);
    // 4.0005 s is 2400.3 ticks and rounds to 2400, exactly where the track ends, so no sliver of
    // empty time comes between the two segments.
    insert({0, ticks(1)}, 0, t, ticks(4.0005));
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 4, 0, 4}, {4, 5, 0, 1}}));
}

TEST(TrackSpeed, doubleSpeedHalvesTheSlotAndMovesWhatFollows) {
    Track t = withMedia(1);
    t.insert({ticks(10), ticks(6)}, 0, ticks(1));
    t.insert({0, ticks(2)}, 0, ticks(7));
    Clip c = clip(10, 16);
    c.speed = 2;
    // The clip's 6 s of source fill the slot from 1 to 7. At double speed the slot ends at 4, and
    // the segment that began at 7 follows to 4 while its own speed stays the same.
    speed(t, c, 1.0);
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 1, 0, 1}, {1, 4, 10, 16}, {4, 6, 0, 2}}));
}

TEST(TrackSpeed, speedOneWithoutCurveLeavesTheTrackAlone) {
    Track t = withMedia(6);
    Clip c = clip(0, 6);
    c.speed = 1;
    speed(t, c, 0.0);
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 6, 0, 6}}));
}

TEST(TrackSpeed, aCurveRescalesTwelvePiecesAndTheSlotMatchesTheClipDuration) {
    for (SpeedCurve curve : {SpeedCurve::montage, SpeedCurve::hero, SpeedCurve::bullet, SpeedCurve::flashIn}) {
        Track t = withMedia(0);
        Clip c = clip(3, 9.7);
        c.curve = curve;
        // The length is the difference of two rounded times, 5820 - 1800 = 4020 ticks, so the
        // source range ends on the tick of 9.7 s.
        t.insert({ticks(3), ticks(9.7) - ticks(3)}, 0, 0);
        speed(t, c, 0.0);
        // This is exact, while single pieces below may be off by a tick: rounding must not add up
        // over the twelve pieces.
        EXPECT_EQ(t.end(), ticks(c.duration())) << rawValue(curve);
        ASSERT_EQ(t.segments().size(), 12u) << rawValue(curve);
        std::vector<Clip::Piece> pieces = c.pieces();
        for (size_t i = 0; i < 12; ++i) {
            const Segment& s = t.segments()[i];
            // Each piece plays its twelfth of the source at its own rate (within rounding).
            EXPECT_NEAR(seconds(s.source->range.start), pieces[i].start, 1.0 / 600);
            EXPECT_NEAR(seconds(s.target.duration), (pieces[i].end - pieces[i].start) / pieces[i].rate, 1.0 / 600);
        }
    }
}

TEST(TrackFill, fillsAGapInChunksOfTenSecondsAndIgnoresTwoMilliseconds) {
    Track t(1, MediaKind::audio);
    fill(t, 7, ticks(25));
    // Every chunk starts again at source time 0, and the last is cut to the 5 s that remain.
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 10, 0, 10}, {10, 20, 0, 10}, {20, 25, 0, 5}}));
    fill(t, 7, ticks(25.002));
    EXPECT_EQ(t.end(), ticks(25));
}

TEST(Track, splittingAScaledSegmentKeepsItsSourceInProportion) {
    Track t = withMedia(0);
    t.insert({ticks(2), ticks(4)}, 0, 0);
    t.scale({0, ticks(4)}, ticks(2));  // plays 4 s of source in 2 s
    // Taking away the second half leaves 1 s of track, which still plays 2 s of source, from 2 to
    // 4. Halfway through it the source is therefore at 3.
    t.remove({ticks(1), ticks(1)});
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 1, 2, 4}}));
    EXPECT_DOUBLE_EQ(t.segmentAt(ticks(0.5))->sourceSeconds(ticks(0.5)), 3);
}

TEST(Track, insertingInsideATrackPushesTheRestLater) {
    Track t = withMedia(4);
    t.insertEmpty({ticks(1), ticks(2)});
    EXPECT_EQ(spans(t), (std::vector<Span>{{0, 1, 0, 1}, {1, 3, -1, -1}, {3, 6, 1, 4}}));
    // Empty time has a segment without a source, while a time at or past the end has no segment at
    // all.
    EXPECT_EQ(t.segmentAt(ticks(2)) -> source, std::nullopt);
    EXPECT_EQ(t.segmentAt(ticks(6)), nullptr);
}

}  // namespace
}  // namespace tovik::compose_test
