// The exported movie shows what the edit composed, measured on its decoded
// frames: each side of a transition in its own look, a held frame as one
// picture.
#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik::compose_test {
namespace {

class ComposedFrames : public ComposeMedia {
protected:
    // Mean of max − min of the colour channels over the middle of the frame.
    static double saturation(const Image& image) {
        double sum = 0;
        long n = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; y += 2)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; x += 2) {
                const std::uint8_t* p = image.row(y) + x * 4;
                sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
                ++n;
            }
        return sum / double(n);
    }
};

// Colour into black and white through a one-second dissolve: the colour
// fades out across the whole second instead of vanishing at the cut, and
// the incoming clip is grey from its first frame under it.
TEST_F(ComposedFrames, aDissolveIntoABlackAndWhiteClipFadesTheColourOutGradually) {
    fs::path source = make("cores.mp4", {"testsrc2=size=540x960:rate=30:duration=4"}, kH264);
    Project p;
    p.source = url(source);
    Clip grey = clip(2, 4);
    grey.effect = VideoEffect::bw;
    grey.transition = Transition::dissolve;
    grey.transitionTime = 1.0;
    p.clips = {clip(0, 2), grey};
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    media::VideoReader written(out);
    const double colour = saturation(written.frame(1.9).image);
    ASSERT_GT(colour, 40);
    std::vector<double> fade;
    for (double t = 2.05; t < 3.0; t += 0.1) fade.push_back(saturation(written.frame(t).image) / colour);
    for (size_t i = 1; i < fade.size(); ++i) EXPECT_LT(fade[i], fade[i - 1] + 0.03) << "step " << i;
    EXPECT_GT(fade.front(), 0.85);
    EXPECT_NEAR(fade[4], 0.55, 0.15);  // 2.45 s, about half way
    EXPECT_LT(fade.back(), 0.15);
    EXPECT_LT(saturation(written.frame(3.2).image), 3);
}

// A freeze in the middle of a source frame holds that one frame for its
// whole second, though its slice of source reaches into the next frame.
TEST_F(ComposedFrames, aFreezeHoldsOnePictureForItsWholeSecond) {
    fs::path source = make("contador.mp4", {"testsrc2=size=540x960:rate=30:duration=3"}, kH264);
    Project p;
    p.source = url(source);
    p.clips = {clip(0, 3)};
    p.freeze(1.35, 1, 1.0 / 30);  // source frames change at 1.3333 and 1.3667
    ASSERT_EQ(p.clips.size(), 3u);
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    media::VideoReader written(out);
    const Image held = written.frame(1.35 + 0.5 / 30).image;
    EXPECT_LT(difference(held, written.frame(1.34).image), 2);  // the frame at the playhead
    for (int n = 1; n < 30; ++n)
        EXPECT_LT(difference(written.frame(1.35 + (n + 0.5) / 30).image, held), 0.5) << "frame " << n;
    EXPECT_GT(difference(written.frame(2.4).image, held), 4);  // the video plays on after it
}

}  // namespace
}  // namespace tovik::compose_test
