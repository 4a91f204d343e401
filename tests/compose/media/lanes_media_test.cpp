/*
 * Checks by colour which layer is on top, in the renderer's quarter-size frame and in the exported
 * movie alike. The speaker is plain red, the overlaid movie blue and the motion green, so a single
 * pixel tells them apart. Each test places an overlay from 1 to 2 s, gets both pictures through
 * one helper and samples them at fractions of the width and height, so the same points serve both
 * sizes.
 */
#include "compose/media/compose_media_fixture.h"

#include "compose/export.h"
#include "compose/framing.h"
#include "compose/renderer.h"
#include "platform/media/video_reader.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

struct Rgb {
    int r, g, b;
};
// A fraction of 1 would land one past the edge, so it is clamped: 1.0 · 1080 becomes column 1079.
Rgb at(const Image& image, double fx, double fy) {
    const int x = std::clamp(int(fx * image.width()), 0, image.width() - 1);
    const int y = std::clamp(int(fy * image.height()), 0, image.height() - 1);
    const std::uint8_t* p = image.row(y) + x * 4;
    // The bytes lie in the order blue, green, red, and are turned round here.
    return {p[2], p[1], p[0]};
}
// Red, green or blue: the channel that stands out by far.
char hue(Rgb c) {
    if (c.r > 150 && c.g < 80 && c.b < 80) return 'r';
    // The limit is lower than for the others because ffmpeg's "green" is half strength, 128 of
    // 255.
    if (c.g > 90 && c.r < 80 && c.b < 80) return 'g';
    if (c.b > 150 && c.r < 80 && c.g < 80) return 'b';
    // Black margins and blends end here, so they never pass for a layer.
    return '?';
}

class LanePixels : public ComposeMedia {
protected:
    // A red speaker and a blue movie.
    void SetUp() override {
        ComposeMedia::SetUp();
        speaker = make("fala.mp4", {"color=c=red:size=270x480:rate=30:duration=3"}, kH264);
        other = make("outro.mp4", {"color=c=blue:size=480x270:rate=30:duration=3"}, kH264);
    }
    Project with(std::vector<Overlay> overlays) {
        Project p;
        p.source = url(speaker);
        p.clips = {clip(0, 3)};
        p.overlays = std::move(overlays);
        return p;
    }
    Overlay media(std::optional<MediaLayout> layout) {
        Overlay o;
        // An unset layout makes the movie a cutaway over the whole frame.
        o.kind = Overlay::Kind::media, o.media = url(other), o.sourceStart = 1, o.duration = 1, o.layout = layout;
        return o;
    }
    // The preview's frame at a quarter size and the exported frame, at `t`.
    std::pair<Image, Image> frames(const Project& p, double t, const Services& services) {
        Built b = build(p, services);
        EXPECT_TRUE(b.notDrawn.empty());
        // The reader and renderFrame get the same scale, 0.25.
        ReaderFrames preview(b.composition, 0.25);
        Image small = renderFrame(b, ticks(t), preview, 0.25);
        fs::path out = folder_ / "saida.mp4";
        // Only 0.4 s around `t` is exported: for 1.5 that is 1.3 to 1.7 s, and `t` lies 0.2 s into
        // the file. `t` must be at least 0.2.
        exportMovie(p, url(out), MovieOptions{std::pair{t - 0.2, 0.4}, false}, {}, nullptr, services);
        media::VideoReader written(out);
        return {small, written.frame(0.2 + 1.0 / 60).image};
    }
    fs::path speaker, other;
};

TEST_F(LanePixels, aCutawayCoversTheSpeakerWhileItShows) {
    Project p = with({media(std::nullopt)});
    auto [preview, shown] = frames(p, 1.5, Services::standard());
    for (const Image& frame : {preview, shown})
        for (double x : {0.1, 0.5, 0.9}) EXPECT_EQ(hue(at(frame, x, 0.5)), 'b');
    // Half a second before the overlay starts, the speaker must show.
    auto [before, exported] = frames(p, 0.5, Services::standard());
    EXPECT_EQ(hue(at(before, 0.5, 0.5)), 'r');
    EXPECT_EQ(hue(at(exported, 0.5, 0.5)), 'r');
}

TEST_F(LanePixels, anAlphaMotionMovieShowsTheSpeakerWhereItIsClear) {
    // qtrle with alpha: the left half opaque green, the right half clear.
    fs::path motion = make("motion.mov",
                           {"color=c=green:size=540x1920:rate=30:duration=1,format=argb,pad=1080:1920:0:0:color=black@0"},
                           {"-c:v", "qtrle", "-pix_fmt", "argb"});
    Overlay m;
    m.kind = Overlay::Kind::motion, m.sourceStart = 1, m.duration = 1;
    Services s = Services::standard();
    s.motionRenders = std::make_shared<OneMotion>(url(motion));
    auto [preview, exported] = frames(with({m}), 1.5, s);
    for (const Image& frame : {preview, exported}) {
        // Column 270 of 1080 lies in the opaque half, column 810 in the clear one.
        EXPECT_EQ(hue(at(frame, 0.25, 0.5)), 'g');
        EXPECT_EQ(hue(at(frame, 0.75, 0.5)), 'r');
    }
}

TEST_F(LanePixels, aReactLayoutFillsItsLaneAroundTheSpeakersBox) {
    Overlay react = media(MediaLayout::react);
    Project p = with({react});
    // The box comes from the code's own layout function, so the sampled points follow it if it
    // moves.
    const Rect box = reactBox(react, p.size());
    const double cx = (box.minX() + box.width / 2) / p.size().width, cy = (box.minY() + box.height / 2) / p.size().height;
    // A point of the frame well away from the box.
    const double ox = cx < 0.5 ? 0.85 : 0.15, oy = cy < 0.5 ? 0.85 : 0.15;
    auto [preview, exported] = frames(p, 1.5, Services::standard());
    for (const Image& frame : {preview, exported}) {
        EXPECT_EQ(hue(at(frame, cx, cy)), 'r');
        EXPECT_EQ(hue(at(frame, ox, oy)), 'b');
    }
}

}  // namespace
}  // namespace tovik::compose_test
