// The cover frame's candidate times and what leaves them out.
#include "tools/cover_frame.h"

#include <gtest/gtest.h>

namespace tovik::tools {
namespace {

TEST(CoverFrame, CandidateCounts) {
    auto thirty = coverCandidates(30);
    // Times start at 0.3 and step by 0.5: 0.3 + 58 × 0.5 = 29.3, and 29.8 is already too near the
    // end.
    ASSERT_EQ(thirty.size(), 59u);
    EXPECT_DOUBLE_EQ(thirty.front(), 0.3);
    EXPECT_NEAR(thirty[1], 0.8, 1e-9);
    EXPECT_NEAR(thirty.back(), 29.3, 1e-9);
    auto long_ = coverCandidates(120);
    // At this length the step widens to 2 s, which keeps the count at 60: 0.3 + 59 × 2 = 118.3.
    ASSERT_EQ(long_.size(), 60u);
    EXPECT_NEAR(long_[1], 2.3, 1e-9);
    EXPECT_NEAR(long_.back(), 118.3, 1e-9);
    EXPECT_TRUE(coverCandidates(0.5).empty());
}

TEST(CoverFrame, OverlaysAndCardsLeaveTimesOut) {
    Project p;
    p.source = Url::file("/videos/fala.mp4");
    Clip speech;
    speech.start = 0, speech.end = 10;
    Clip card;
    card.start = 0, card.end = 2, card.card = true;
    p.clips = {speech, card};
    Overlay media;
    media.kind = Overlay::Kind::media;
    // The speech clip starts at 0 in its source, so source times and project times agree here.
    media.sourceStart = 1.3;
    media.duration = 1.0;  // covers [1.3, 2.3): 2.3 itself is sampled
    p.overlays = {media};
    auto times = coverTimes(p);
    auto has = [&](double t) {
        // Compared with a tolerance, since fractional steps such as 0.3 + 0.5 need not land
        // exactly on the decimal written here.
        return std::any_of(times.begin(), times.end(), [t](double x) { return std::abs(x - t) < 1e-9; });
    };
    EXPECT_TRUE(has(0.8));
    EXPECT_FALSE(has(1.3));
    EXPECT_FALSE(has(1.8));
    EXPECT_TRUE(has(2.3));
    // Just 0.2 s before the card and still kept: the card removes only its own span.
    EXPECT_TRUE(has(9.8));
    EXPECT_FALSE(has(10.3));  // inside the card [10, 12]
    EXPECT_FALSE(has(11.8));
}

}  // namespace
}  // namespace tovik::tools
