/*
 * Builds small projects over generated video files and checks the result at three depths: the
 * composition's tracks and draws, the sound mixed from it, and the pixels rendered from it. Each
 * test fills a Project, calls build, then hands the Built value to AudioMixdown or, through
 * ReaderFrames on its composition, to renderFrame. Times given to the renderer are output times; a
 * clip's start and speed turn them into moments of its file. Expected pictures come from decoding
 * the file directly or from a second render, and the picture comparisons allow a small difference
 * unless they ask for the same pixels.
 */
#include "compose/media/compose_media_fixture.h"

#include "compose/audio_mixdown.h"
#include "compose/near_pictures.h"
#include "compose/renderer.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

using Spans = std::vector<std::array<double, 4>>;

// Each row is output start, output end, source start, source end, in seconds. A gap has no source
// and shows as -1, -1, so a test can compare a whole track, its empty stretches included, with one
// literal.
Spans spans(const Track& t) {
    Spans out;
    for (const Segment& s : t.segments())
        out.push_back({seconds(s.target.start), seconds(s.target.end()), s.source ? seconds(s.source->range.start) : -1,
                       s.source ? seconds(s.source->range.end()) : -1});
    return out;
}

// Samples are interleaved stereo at 48 kHz, so stepping by 2 stays on the first channel. Starting
// one frame late keeps s[i - 2] inside the buffer when from is 0. A pure tone crosses twice per
// cycle, so the count measures pitch whatever the volume.
int zeroCrossings(const std::vector<float>& s, double from, double to) {
    int n = 0;
    for (size_t i = size_t(from * 48000) * 2 + 2; i < size_t(to * 48000) * 2; i += 2)
        if ((s[i - 2] < 0) != (s[i] < 0)) ++n;
    return n;
}

class BuildFromFiles : public ComposeMedia {};

TEST_F(BuildFromFiles, portraitLandscapeAndRotatedClipsLandAtTheirSpeedsWithSilenceWhereNothingSounds) {
    fs::path portrait = talking("retrato.mp4", "270x480"), landscape = talking("paisagem.mp4", "480x270");
    fs::path side = onItsSide("deitado.mp4");
    Project p;
    p.source = url(portrait);
    Clip fast = clip(2, 4, landscape);
    fast.speed = 2;
    // The clips last 2, 2 / 2 = 1, 1 and 1 s in the output, so they meet at 2, 3 and 4 s and end
    // at 5.
    p.clips = {clip(1, 3), fast, clip(0, 1, side), clip(5, 6)};
    Built b = build(p);

    ASSERT_EQ(b.composition.tracks.size(), 4u);
    // The two portrait clips share this track, with a gap while the other files play. Gaps are
    // listed only before a later segment: the next two tracks simply end at 3 and 4 s.
    EXPECT_EQ(spans(b.composition.track(2)), (Spans{{0, 2, 1, 3}, {2, 4, -1, -1}, {4, 5, 5, 6}}));
    EXPECT_EQ(spans(b.composition.track(3)), (Spans{{0, 2, -1, -1}, {2, 3, 2, 4}}));
    EXPECT_EQ(spans(b.composition.track(4)), (Spans{{0, 3, -1, -1}, {3, 4, 0, 1}}));
    EXPECT_EQ(spans(b.composition.track(kVoiceTrack)), (Spans{{0, 2, 1, 3}, {2, 3, 2, 4}, {3, 4, 0, 1}, {4, 5, 5, 6}}));
    // The sideways clip still has its own segment on the voice track; it is the asset behind it
    // that is marked silent.
    EXPECT_TRUE(b.composition.assets[size_t(b.composition.track(kVoiceTrack).segments()[2].source->asset)].silent);
    EXPECT_EQ(b.video.frameRate, (FrameRate{30, 1}));
    EXPECT_DOUBLE_EQ(b.duration, 5);

    // The sideways clip fills the frame upright: its 180-wide upright picture scaled by 6.
    AffineTransform t = b.video.layers[2].transformAt(ticks(3.5));
    // The rectangle is the picture as stored, 320 × 180 and lying down; the transform must both
    // turn it and scale it, 180 × 6 = 1080 and 320 × 6 = 1920.
    Rect shown = mapped({0, 0, 320, 180}, t);
    EXPECT_NEAR(shown.width, 1080, 1e-6);
    EXPECT_NEAR(shown.height, 1920, 1e-6);
    EXPECT_NEAR(t.b, 6, 1e-9);  // stored x runs down the frame

    // Each layer shows only while its track plays: the others are behind it or empty there.
    ASSERT_EQ(b.video.instructions.size(), 1u);
    std::vector<Draw> draws = drawsAt(b, ticks(2.5));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].track, 3);
    // Half a second into the clip at speed 2 is one second of its file: 2 + 0.5 × 2 = 3.
    EXPECT_NEAR(draws[0].sourceSeconds, 3, 1e-9);

    // The sound: the tone, sped up without changing its pitch, then silence over the silent clip.
    AudioMixdown mix(b);
    std::vector<float> sound = mix.read(5 * 48000);
    double tone = rms(sound, 0.2, 1.8);
    // A floor on the tone itself, since the comparisons below are relative to it and would mean
    // little over near silence.
    EXPECT_GT(tone, 0.04);
    EXPECT_NEAR(rms(sound, 2.2, 2.8), tone, 0.15 * tone);
    // 440 Hz over 0.6 s gives 528 crossings; a tone raised along with the speed would give about
    // 1056.
    EXPECT_NEAR(zeroCrossings(sound, 2.2, 2.8), 2 * 440 * 0.6, 20);
    EXPECT_LT(rms(sound, 3.05, 3.95), 1e-4);
    EXPECT_NEAR(rms(sound, 4.2, 4.8), tone, 0.05 * tone);
}

TEST_F(BuildFromFiles, theFaceTrackKeepsTheFaceInTheMiddleOfTheFrame) {
    // A white stripe centred at x = 160 + 80 t in a 640 × 360 picture, and a face track that follows it.
    fs::path stripe = make("faixa.mp4",
                           {"color=c=black:s=640x360:r=30:d=4[b];color=c=white:s=8x360:r=30:d=4[s];"
                            "[b][s]overlay=x='156+80*t':y=0[out0]"},
                           kH264);
    Project p;
    p.source = url(stripe);
    Clip c = clip(0.5, 3.5);
    std::vector<FacePoint> track;
    // The points are in source time with x as a fraction of the width. The moments sampled below
    // fall between whole seconds, at 0.7, 1.5, 2.2 and 3.4 s of the file, so the position has to
    // be interpolated.
    for (double t = 0; t <= 4; t += 1) track.push_back({t, (160 + 80 * t) / 640, 0.5});
    c.track = track;
    p.clips = {c};
    Built b = build(p);
    ReaderFrames frames(b.composition);
    // The stripe's centre runs from 216 to 432 pixels at these times. A 9:16 window of the
    // picture's full height is 202.5 pixels wide, so it can be centred there without reaching past
    // an edge.
    for (double t : {0.2, 1.0, 1.7, 2.9}) {
        Image frame = renderFrame(b, ticks(t), frames);
        const std::uint8_t* row = frame.row(960);
        double sum = 0, weight = 0;
        for (int x = 0; x < frame.width(); ++x)
            if (row[x * 4 + 1] > 128) sum += x, weight += 1;
        ASSERT_GT(weight, 0) << t;
        EXPECT_NEAR(sum / weight, 540, 3) << t;
    }
}

TEST_F(BuildFromFiles, theVoiceEnvelopeFadesTheEndsAndSetsEachClipsVolume) {
    fs::path portrait = talking("retrato.mp4", "270x480");
    Project p;
    p.source = url(portrait);
    Clip quiet = clip(5, 7);
    quiet.volume = 0.5;
    p.clips = {clip(1, 3), quiet};
    p.fades = true;
    Built b = build(p);
    AudioMixdown mix(b);
    std::vector<float> sound = mix.read(4 * 48000);
    double tone = rms(sound, 0.5, 1.5);
    EXPECT_GT(tone, 0.04);
    // The window lies inside the quiet clip, which plays from 2 to 4 s, and ends before the
    // closing fade starts at 3.7 s.
    EXPECT_NEAR(rms(sound, 2.5, 3.5), tone / 2, 0.05 * tone);
    // The opening fade rises over 0.25 s and the closing one falls over 0.3 s.
    EXPECT_LT(rms(sound, 0, 0.05), 0.25 * tone);
    // Halfway up the opening fade, 0.125 of 0.25 s; 10 ms still holds over four cycles of the
    // tone, enough for a steady level.
    EXPECT_NEAR(rms(sound, 0.12, 0.13), tone / 2, 0.1 * tone);
    // At 3.96 s the fade has 0.04 / 0.3 = 13% left, on a clip already at half volume, so the level
    // stays under 7%.
    EXPECT_LT(rms(sound, 3.96, 4.0), 0.1 * tone);
}

TEST_F(BuildFromFiles, aSidewaysSourceIsDrawnUpright) {
    fs::path side = onItsSide("deitado.mp4");
    Project p;
    p.source = url(side);
    p.clips = {clip(1, 3)};
    Built b = build(p);
    ReaderFrames frames(b.composition);
    Image frame = renderFrame(b, ticks(0.5), frames);
    media::VideoReader::Options upright;
    upright.upright = true, upright.size = {1080, 1920};
    media::VideoReader::Options lying;
    lying.size = {1080, 1920};
    Image expected = media::VideoReader(side, upright).frame(1.5).image;
    // The same moment without the turn, as a control: the frame must be at least four times closer
    // to the upright picture, which shows that the measure can tell the two apart.
    Image wrong = media::VideoReader(side, lying).frame(1.5).image;
    double right = difference(frame, expected);
    EXPECT_LT(right, 8);
    EXPECT_GT(difference(frame, wrong), 4 * right);
}

TEST_F(BuildFromFiles, aLetterBoxedVideoGetsItsBlurredBackgroundAndColourInPreviewAndExport) {
    fs::path wide = talking("largo.mp4", "320x180", 2);
    Project p;
    p.source = url(wide);
    p.clips = {clip(0, 1.5)};
    Built plain = build(p);
    p.blur = true;
    ColorAdjust grey;
    grey.saturation = 0;
    p.color = grey;
    Built b = build(p);
    ASSERT_TRUE(b.content);
    for (double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        ReaderFrames frames(b.composition, scale), plainFrames(plain.composition, scale);
        Image frame = renderFrame(b, ticks(0.7), frames, scale);
        Image without = renderFrame(plain, ticks(0.7), plainFrames, scale);
        const int W = frame.width(), H = frame.height();
        // Margins: lit (not black), grey, and a soft copy: no hard steps along a row.
        long lit = 0;
        int step = 0;
        // Two rows above the content and one below. At full size they are 96, 384 and 1728, while
        // a 16:9 picture 1080 wide covers only about 656 to 1264.
        for (int y : {H / 20, H / 5, H - H / 10})
            for (int x = 0; x < W; ++x) {
                const std::uint8_t* q = frame.row(y) + x * 4;
                lit += q[0] + q[1] + q[2];
                // Saturation 0 makes the channels equal, so comparing the first and third is
                // enough to find leftover colour, in the margins as well as in the content.
                EXPECT_NEAR(q[0], q[2], 2);
                if (x > 0) step = std::max(step, std::abs(int(q[1]) - int(frame.row(y)[(x - 1) * 4 + 1])));
            }
        // Three rows of W pixels with three channels each must average more than 15 out of 255.
        EXPECT_GT(lit, long(3 * W) * 3 * 15);
        EXPECT_LT(step, 30);  // the sharp test picture steps by over 100
        // The content: the same picture, without its colour.
        const int mid = H / 2;
        for (int x = 0; x < W; x += 7) {
            const std::uint8_t* q = frame.row(mid) + x * 4;
            EXPECT_NEAR(q[0], q[2], 2);
        }
        // Equal channels would also pass on a picture that had no colour to lose, so the band must
        // differ from the same frame built without the adjustment.
        EXPECT_GT(difference(frame, without, 0, mid - 5, W, mid + 5), 1);
    }
}

TEST_F(BuildFromFiles, aRenderAtAPreviewScaleIsTheSameFrameSmaller) {
    fs::path portrait = talking("retrato.mp4", "270x480", 3);
    Project p;
    p.source = url(portrait);
    p.clips = {clip(0.5, 2.5)};
    Built b = build(p);
    for (double scale : {0.5, 0.3}) {
        // Separate readers, so the second render cannot reuse anything the first one decoded.
        ReaderFrames first(b.composition, scale), second(b.composition, scale);
        Image a = renderFrame(b, ticks(1.2), first, scale);
        Image again = renderFrame(b, ticks(1.2), second, scale);
        media::PixelSize size = renderSize(b, scale);
        EXPECT_EQ(a.width(), size.width);
        EXPECT_EQ(a.height(), size.height);
        EXPECT_EQ(size.width, int(std::lround(1080 * scale)));
        EXPECT_TRUE(a.samePixels(again)) << scale;
        // The full frame made smaller by the same decoder's scaler.
        ReaderFrames full(b.composition);
        Image big = renderFrame(b, ticks(1.2), full);
        media::VideoReader::Options fit;
        fit.size = {size.width, size.height};
        // Output 1.2 s is 0.5 + 1.2 = 1.7 s of the file, decoded straight to the render's size
        // with no composition involved.
        Image source = media::VideoReader(portrait, fit).frame(1.7).image;
        EXPECT_LT(difference(a, source), 6) << scale;
        EXPECT_EQ(big.width(), 1080);
    }
    // Scale 1 is the export's frame.
    ReaderFrames one(b.composition, 1), plain(b.composition);
    EXPECT_TRUE(renderFrame(b, ticks(1.2), one, 1).samePixels(renderFrame(b, ticks(1.2), plain)));
}

TEST_F(BuildFromFiles, aPausedFrameDrawnAgainOverANewBuildTakesItsKeptPictureWithoutDecoding) {
    fs::path portrait = talking("parado.mp4", "270x480", 3);
    Project p;
    p.source = url(portrait);
    p.clips = {clip(0.5, 2.5)};
    const double scale = 0.5;
    // Shared by address between the readers of both builds, and declared before them so that it
    // outlives them.
    NearPictures near;
    Built before = build(p);
    ReaderFrames first(before.composition, scale);
    first.keepPictures(&near, true);
    // This render is what fills the kept pictures; without it the cancelled reader below would
    // have to decode and throw.
    renderFrame(before, ticks(1.2), first, scale);

    // A text added while paused: new readers, the same moment of the source.
    Overlay text;
    text.kind = Overlay::Kind::text, text.text = "Olá", text.sourceStart = 0.5, text.duration = 2;
    p.overlays = {text};
    Built after = build(p);
    ReaderFrames again(after.composition, scale), fresh(after.composition, scale);
    again.keepPictures(&near, true);
    // Any packet read would end in Cancelled: the frame comes from what is kept.
    again.setCancelled([] { return true; });
    Image kept = renderFrame(after, ticks(1.2), again, scale);
    // The fresh reader has no kept pictures and decodes the frame, so equal pixels show that the
    // kept one lost nothing.
    EXPECT_TRUE(kept.samePixels(renderFrame(after, ticks(1.2), fresh, scale)));
    EXPECT_FALSE(kept.samePixels(renderFrame(before, ticks(1.2), first, scale)));  // the text is drawn

    // Another moment, or the kept picture at another size, is decoded.
    EXPECT_THROW(renderFrame(after, ticks(1.5), again, scale), media::Cancelled);
    ReaderFrames larger(after.composition, 0.6);
    larger.keepPictures(&near, false);
    larger.setCancelled([] { return true; });
    // The moment is the same but the frame is 648 pixels wide instead of 540; the smaller picture
    // must not be stretched to serve it.
    EXPECT_THROW(renderFrame(after, ticks(1.2), larger, 0.6), media::Cancelled);
}

}  // namespace
}  // namespace tovik::compose_test
