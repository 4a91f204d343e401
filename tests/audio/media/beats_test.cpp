#include "audio/silence.h"
#include "document/tovik_error.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using testing::MediaFolder;

class SilenceBeats : public MediaFolder {};

TEST_F(SilenceBeats, aClickTrackAt120BpmBeatsEveryHalfSecond) {
    // 10 ms clicks every 0.5 s for 4 s at 44.1 kHz.
    auto file = make("cliques.wav",
                     {"aevalsrc=exprs='if(lt(mod(t,0.5),0.01),sin(2*PI*1500*t),0)':sample_rate=44100:duration=4"});
    auto found = Silence::beats(file);
    EXPECT_NEAR(found.length, 4.0, 0.01);
    // The click at 0 lies in frame 0, which is never an onset.
    ASSERT_EQ(found.beats.size(), 7u);
    // A beat is the start of the first frame holding the click: up to one
    // frame (46 ms) before it.
    EXPECT_NEAR(found.beats[0], 0.5 - 0.023, 0.025);
    for (std::size_t i = 1; i < found.beats.size(); ++i)
        EXPECT_NEAR(found.beats[i] - found.beats[i - 1], 0.5, 0.025) << "beat " << i;
}

TEST_F(SilenceBeats, aFileWithoutSoundFails) {
    auto file = make("mudo.mp4", {"color=c=black:size=64x64:duration=1"}, {"-an", "-c:v", "libx264"});
    try {
        Silence::beats(file);
        FAIL() << "beats of a silent movie";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "A música não tem áudio");
    }
}

TEST_F(SilenceBeats, aSoundOf512SamplesOrFewerHasNoBeatsAndItsLength) {
    auto file = make("curto.wav", {"aevalsrc=exprs='sin(2*PI*440*t)':sample_rate=11025:duration=0.04"});
    auto found = Silence::beats(file);
    EXPECT_TRUE(found.beats.empty());
    EXPECT_NEAR(found.length, 441 / 11025.0, 1e-9);
}

}  // namespace
}  // namespace tovik
