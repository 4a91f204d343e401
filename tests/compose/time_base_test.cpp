/*
 * Pins down the rounding between seconds, ticks of 1/600 s and frame numbers. Seconds go to the
 * nearest tick, a frame starts at the first whole tick not before its exact time, and a tick
 * belongs to the last frame that has started. The last two must stay paired, or a frame number
 * turned into a time and back would come out one off.
 */
#include "compose/time_base.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik::Composer {
namespace {

TEST(TimeBase, secondsRoundToTheNearestTickAndBack) {
    struct Case {
        double seconds;
        // 0.0008 s is 0.48 ticks and goes to 0, while 0.00084 s is 0.504 ticks and goes to 1.
        Ticks ticks;
    } cases[] = {{0, 0}, {1, 600}, {0.0008, 0}, {0.00084, 1}, {-0.5, -300}, {2.0005, 1200}, {1.0 / 3, 200}};
    for (auto c : cases) EXPECT_EQ(ticks(c.seconds), c.ticks) << c.seconds;
    EXPECT_EQ(ticks(std::numeric_limits<double>::quiet_NaN()), 0);
    // Times no video holds saturate instead of overflowing.
    EXPECT_EQ(ticks(1e17), kMaxTicks);
    EXPECT_EQ(ticks(-1e300), -kMaxTicks);
    EXPECT_DOUBLE_EQ(seconds(900), 1.5);
}

TEST(TimeBase, frameRoundingAtNtscRateLandsEachFrameOnItsOwnTick) {
    const FrameRate ntsc{30000, 1001};  // a frame lasts 20.02 ticks
    struct Case {
        std::int64_t frame;
        Ticks time;
    } cases[] = {{0, 0}, {1, 21}, {2, 41}, {49, 981}, {50, 1001}, {29970, 600000}};
    for (auto c : cases) {
        EXPECT_EQ(frameTime(c.frame, ntsc), c.time) << c.frame;
        EXPECT_EQ(frameAt(c.time, ntsc), c.frame) << c.frame;
        EXPECT_EQ(frameAt(c.time - 1, ntsc), c.frame - 1) << c.frame;
    }
    for (std::int64_t n = 0; n < 5000; ++n) ASSERT_EQ(frameAt(frameTime(n, ntsc), ntsc), n) << n;
    // 10 s hold 299.7 frames: the 300th starts inside them.
    EXPECT_EQ(framesBefore(6000, ntsc), 300);
    EXPECT_EQ(framesBefore(0, ntsc), 0);
}

TEST(TimeBase, frameRoundingAtWholeRates) {
    EXPECT_EQ(frameTime(3, {30, 1}), 60);
    EXPECT_EQ(frameAt(59, {30, 1}), 2);
    EXPECT_EQ(frameTime(1, {24, 1}), 25);
    // Division rounds down below zero as well, so the tick before the start belongs to frame -1
    // and not to frame 0.
    EXPECT_EQ(frameAt(-1, {30, 1}), -1);
    EXPECT_EQ(framesBefore(6000, {30, 1}), 300);
    EXPECT_EQ(framesBefore(6001, {30, 1}), 301);
}

TEST(TimeRange, intersectionIsEmptyWhenRangesDoNotMeet) {
    // The second number is a duration, not an end: 0–600 and 300–900 share 300–600, written {300,
    // 300}. The end itself is outside, so ranges that touch share no tick.
    EXPECT_EQ((TimeRange{0, 600}.intersection({300, 600})), (TimeRange{300, 300}));
    EXPECT_TRUE((TimeRange{0, 600}.intersection({900, 60})).empty());
    EXPECT_FALSE((TimeRange{0, 600}).contains(600));
}

}  // namespace
}  // namespace tovik::Composer
