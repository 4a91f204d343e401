// The exported movie shows what the edit composed, measured on its decoded
// frames or on the frames the export and the preview draw: each side of a
// transition or a cut in its own look, a held frame as one picture, texts of
// a moment played twice where they belong.
#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "compose/renderer.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// A clip's effect is on its first frame and not on the last frame of the
// clip before, in the export's full-size frames and the preview's small ones,
// at 30 and 24 fps, with the cut on a frame and a first clip whose ends round
// to a slot a tick shorter than its length rounded.
TEST_F(ComposedFrames, aClipsEffectShowsFromItsFirstFrameAndNeverOnTheFrameBefore) {
    // Not steady: a slow zoom and bars sliding in from nothing, flashes, pulses from their low point.
    const std::set<VideoEffect> unsteady{VideoEffect::kenBurns, VideoEffect::letterbox,  VideoEffect::strobe,
                                         VideoEffect::rainbow,  VideoEffect::lightBeat,  VideoEffect::focusPulse,
                                         VideoEffect::tunnel};
    struct Cut {
        int rate;
        double from, to;  // the first clip's source
        double scale;     // 1: the export's frames; below: the preview's, drawn by the same renderer
    };
    // 0.00085–0.43582 s: ticks 1–261, 260 ticks, while 0.43497 s rounds to 261; frames
    // are 20 ticks apart. At 24 fps, 25 ticks apart: ticks 1–251, and 0.4183 s is 251.
    const Cut cuts[] = {{30, 0.00085, 0.43582, 1}, {24, 0.00085, 0.41915, 0.25}};
    for (const Cut& cut : cuts) {
        const std::string rate = std::to_string(cut.rate);
        fs::path source = make("cores" + rate + ".mp4", {"testsrc2=size=160x284:rate=" + rate + ":duration=1"}, kH264);
        Project p;
        p.source = url(source);
        p.clips = {clip(cut.from, cut.to), clip(0, 0.5)};  // the second goes back to the source's start
        const Built plain = build(p);
        const FrameRate fps = plain.video.frameRate;
        ASSERT_EQ(fps, (FrameRate{cut.rate, 1}));
        auto sourceAt = [&](std::int64_t n) {
            const std::vector<Draw> draws = drawsAt(plain, frameTime(n, fps));
            return draws.empty() ? -1.0 : draws.front().sourceSeconds;
        };
        std::int64_t first = 1;  // the second clip's first frame
        while (first < 20 && sourceAt(first) > sourceAt(first - 1)) ++first;
        ASSERT_LT(first, 20);
        // The last frame of the first clip, the second clip's first and its second.
        auto frames = [&](const Built& b) {
            ReaderFrames reader(b.composition, cut.scale);
            std::vector<Image> out;
            for (std::int64_t n = first - 1; n <= first + 1; ++n)
                out.push_back(renderFrame(b, frameTime(n, fps), reader, cut.scale));
            return out;
        };
        const std::vector<Image> without = frames(plain);
        for (const auto& c : kVideoEffectCases) {
            if (unsteady.contains(c.value)) continue;
            const std::string where = std::string(c.raw) + " at " + rate + " fps";
            p.clips[1].effect = c.value;
            const std::vector<Image> with = frames(build(p));
            double changed[3], colour[3];
            for (size_t i = 0; i < 3; ++i) {
                changed[i] = difference(with[i], without[i]);
                colour[i] = saturation(with[i]) / saturation(without[i]);
            }
            EXPECT_GT(changed[2], 0.1) << where;
            EXPECT_GT(changed[1], 0.5 * changed[2]) << where;
            EXPECT_LT(changed[0], 0.05 * changed[2]) << where;
            if (std::abs(colour[2] - 1) > 0.1) {  // an effect on the colours
                EXPECT_NEAR(colour[1], colour[2], 0.1) << where;
                EXPECT_NEAR(colour[0], 1, 0.02) << where;
            }
        }
    }
}

}  // namespace
}  // namespace tovik::compose_test
