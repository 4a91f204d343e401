#include "document/volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovik {
namespace {

// Each gain within its control's range, whatever the file holds.
TEST(Volumes, ReadWithinTheRangesTheControlsOffer) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    struct Case {
        std::optional<double> stored;
        double music, clip, sound, media;  // as read
    };
    const Case cases[] = {
        {std::nullopt, 0, 1, 1, 0},  // absent (the music's volume is not optional: 0 stands in)
        {0.4, 0.4, 0.4, 0.4, 0.4},
        {1.5, 1, 1, 1.5, 1},
        {1e9, 1, 1, 2, 1},
        {inf, 1, 1, 2, 1},
        {-3, 0, 0, 0, 0},
        {-inf, 0, 0, 0, 0},
        {nan, 0.15, 1, 1, 0},
    };
    for (const Case& c : cases) {
        Music m;
        m.volume = c.stored.value_or(0);
        Clip clip;
        clip.volume = c.stored;
        Overlay o;
        o.volume = c.stored;
        o.mediaVolume = c.stored;
        EXPECT_EQ(musicVolume(m), c.music) << c.stored.value_or(-1);
        EXPECT_EQ(clipVolume(clip), c.clip) << c.stored.value_or(-1);
        EXPECT_EQ(soundVolume(o), c.sound) << c.stored.value_or(-1);
        EXPECT_EQ(mediaVolume(o), c.media) << c.stored.value_or(-1);
    }
}

}  // namespace
}  // namespace tovik
