// The exported movie shows what the edit composed, measured on its decoded
// frames: each side of a transition in its own look, a held frame as one
// picture, texts of a moment played twice where they belong.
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
    // Bright pixels (text on a black video) between two fractions of the height, from the top.
    static long ink(const Image& image, double from, double to) {
        long n = 0;
        for (int y = int(from * image.height()); y < int(to * image.height()); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const std::uint8_t* p = image.row(y) + x * 4;
                if (p[0] + p[1] + p[2] > 3 * 128) ++n;
            }
        return n;
    }
    // A black talking head with a hook: source 5–7 copied to the start, then 0–8.
    Project hooked() {
        Project p;
        p.source = url(make("preto.mp4", {"color=c=black:size=540x960:rate=30:duration=8"}, kH264));
        p.clips = {clip(5, 7), clip(0, 8)};
        return p;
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

// Second-language lines of different lengths; the last one is also in the
// hook. Each shows alone wherever it plays: the hook's copy of the last line
// never stretches over the first two.
TEST_F(ComposedFrames, aLinePlayedTwiceByAHookShowsEachTimeAndNeverOverAnother) {
    Project p = hooked();
    p.subtitles = std::vector<Subtitle>{{0, 2.5, std::nullopt, "UM"},
                                        {2.5, 5, std::nullopt, "DOIS TRES"},
                                        {5.5, 7.5, std::nullopt, "CINCO SEIS SETE OITO NOVE"}};
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    // Timeline: the last line at 0.5–2 (hook), then the lines at 2–4.5, 4.5–7 and 7.5–9.5.
    media::VideoReader written(out);
    auto line = [&](double t) { return ink(written.frame(t).image, 0.7, 0.92); };
    const long first = line(3.0), second = line(5.5), last = line(8.5);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, second);
    EXPECT_LT(second, last);
    EXPECT_NEAR(double(line(1.0)), double(last), 0.05 * double(last));
    EXPECT_EQ(line(7.25), 0);
}

// A call to action anchored in the stretch the hook copies is drawn at its
// last showing, in the final seconds, and not in the hook.
TEST_F(ComposedFrames, aCallToActionInTheHooksStretchShowsAtTheEnd) {
    Project p = hooked();
    Overlay call;
    call.kind = Overlay::Kind::text;
    call.text = "Siga para mais";
    call.sourceStart = 6, call.duration = 2;
    call.y = 0.86;
    p.overlays = {call};
    fs::path out = folder_ / "filme.mp4";
    exportMovie(p, url(out));

    media::VideoReader written(out);  // 10 s: the call plays at 1 s in the hook and 8 s after
    for (double t = 0.25; t < 10; t += 0.5) {
        const long shown = ink(written.frame(t).image, 0.05, 0.25);
        if (t < 8) {
            EXPECT_EQ(shown, 0) << t;
        } else if (t < 9.5) {  // its end may be fading
            EXPECT_GT(shown, 1000) << t;
        }
    }
}

}  // namespace
}  // namespace tovik::compose_test
