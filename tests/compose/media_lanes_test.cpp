/*
 * Builds compositions from overlays and checks the plan that comes out, not pixels: tracks, the
 * spans on them, and each layer's opacity, transform and crop over time. The files are only
 * descriptions held by `media`, and two small doubles answer for rendered motions and keyed
 * copies; built() joins them all. Voice and main take the first two tracks, so the lanes begin at
 * track 3. A span gives the timeline's start and end, then the source's, with −1 for an empty
 * stretch.
 */
#include "compose/compose_fixture.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

// Each motion gets the same rendered movie; each keyed media its copy.
struct Rendered : MotionRenders {
    std::optional<Url> rendered(const Overlay&) override { return file("motion.mov"); }
};
struct Keyed : PreparedMedia {
    // Keeps the media start of each request, so a test can see both what was asked for and how
    // often.
    std::vector<double> asked;
    std::optional<Copy> prepared(const Overlay& o) override {
        asked.push_back(o.mediaStart);
        // The copy says which moment of the media it begins at, so its own time 0 stands for
        // mediaStart.
        return Copy{file("recortado.mov"), o.mediaStart};
    }
};

class Lanes : public ::testing::Test {
protected:
    Lanes() {
        // The lengths matter to the tests: overlays are cut where their movie ends, and the 30 s
        // speaker outlasts them all.
        media.add("fala.mp4", movie(30)).add("outro.mp4", movie(10)).add("curto.mp4", movie(2));
        media.add("motion.mov", movie(5, {1080, 1920}, false)).add("recortado.mov", movie(3, {1920, 1080}, false));
    }
    Project with(std::vector<Overlay> overlays) {
        Project p = project({clip(0, 30)});
        p.overlays = std::move(overlays);
        return p;
    }
    static Overlay video(double at, double duration, const std::string& name = "outro.mp4") {
        Overlay o = overlay(Overlay::Kind::media, at, duration);
        o.media = file(name);
        return o;
    }
    Built built(const Project& p) {
        Services s = media.services();
        s.motionRenders = std::make_shared<Rendered>();
        // Shared with the fixture, so the test can read `asked` after the build.
        s.prepared = keyed;
        return build(p, s);
    }
    // The layer instructions of the lanes, as the instructions stack them (top first).
    static std::vector<int> laneLayers(const Built& b) {
        std::vector<int> out;
        // Layer 0 is not a lane's, so it is left out.
        for (int l : b.video.instructions.at(0).layers)
            if (l != 0) out.push_back(l);
        return out;
    }
    Media media;
    std::shared_ptr<Keyed> keyed = std::make_shared<Keyed>();
};

TEST_F(Lanes, overlapsArePackedFirstFitAndTheLaterLaneIsDrawnAbove) {
    // A [0, 2) takes lane 1, B [1, 6) lane 2; D [1.9995, 2.9995) follows A on
    // lane 1 (within 0.001 s) and C [3, 4) goes back to lane 1, below B.
    Project p = with({video(0, 2), video(1, 5), video(3, 1), video(1.9995, 1)});
    Built b = built(p);
    ASSERT_EQ(b.composition.tracks.size(), 4u);  // voice, main, two lanes
    // Top first, so the last entry is the lower lane; hence `first` is read from index 1.
    const std::vector<int> lanes = laneLayers(b);
    ASSERT_EQ(lanes.size(), 2u);
    const LayerInstruction& first = b.video.layers[size_t(lanes[1])];
    const LayerInstruction& second = b.video.layers[size_t(lanes[0])];
    EXPECT_EQ(first.trackID, 3);
    EXPECT_EQ(second.trackID, 4);
    // D follows A without a gap: its start of 1.9995 shows as 2.
    EXPECT_EQ(spans(b.composition.track(3)), (std::vector<Span>{{0, 2, 0, 2}, {2, 3, 0, 1}, {3, 4, 0, 1}}));
    EXPECT_EQ(spans(b.composition.track(4)), (std::vector<Span>{{0, 1, -1, -1}, {1, 6, 0, 5}}));
    for (double t : {0.0, 1.5, 2.5, 3.5}) EXPECT_EQ(first.opacityAt(ticks(t)), 1) << t;
    // C, the last piece of this lane, ended at 4 s, so the layer must hide rather than hold its
    // last frame.
    EXPECT_EQ(first.opacityAt(ticks(4.5)), 0);
    // B runs from 1 to 6 s; these two moments lie just outside it.
    for (double t : {0.5, 6.5}) EXPECT_EQ(second.opacityAt(ticks(t)), 0) << t;
    EXPECT_EQ(second.opacityAt(ticks(3)), 1);
}

TEST_F(Lanes, shortMoviesEndEarlyAndPicturesOrEmptyPiecesTakeNoTrack) {
    // Asked for 5 s of a movie that has 2, so the piece ends at 2 s.
    Overlay shortOne = video(0, 5, "curto.mp4");
    Overlay past = video(10, 2, "curto.mp4");
    past.mediaStart = 3;  // beyond its 2 s
    // The extension in capitals must still count as a picture, which gets no track.
    Overlay picture = video(1, 2, "foto.PNG");
    Built b = built(with({shortOne, picture, past}));
    ASSERT_EQ(b.composition.tracks.size(), 3u);
    EXPECT_EQ(spans(b.composition.track(3)), (std::vector<Span>{{0, 2, 0, 2}}));
    const LayerInstruction& lane = b.video.layers.back();
    EXPECT_EQ(lane.opacityAt(ticks(1.9)), 1);
    // The end is exclusive: at exactly 2 s the layer is already gone.
    EXPECT_EQ(lane.opacityAt(ticks(2)), 0);
}

TEST_F(Lanes, opacityIsClampedAndFadesNeedMoreThanSixTenths) {
    struct Case {
        std::optional<double> opacity;
        double duration;
        double at;        // seconds after the start
        double expected;
    };
    // A piece of exactly 0.6 s gets no fade and stays at 0.5 throughout. At 0.61 s both fades of
    // 0.3 s apply: 0.15 s in, the entry is half done, and at 0.46 s the exit, begun at 0.31, is
    // half done too.
    for (const Case& c : std::vector<Case>{{-0.5, 2, 1, 0},   {1.7, 2, 1, 1},       {std::nullopt, 2, 1, 1},
                                            {0.5, 0.6, 0.1, 0.5}, {0.5, 0.6, 0.55, 0.5}, {1, 0.61, 0.15, 0.5},
                                            {1, 0.61, 0.46, 0.5}, {1, 2, 1, 1}}) {
        Overlay o = video(1, c.duration);
        o.opacity = c.opacity;
        // Both animations are set in every case, so the length alone decides whether they fade.
        o.animation = TextAnimation{};
        o.exit = ExitAnimation{};
        Built b = built(with({o}));
        EXPECT_NEAR(b.video.layers.back().opacityAt(ticks(1 + c.at)), c.expected, 1e-3)
            << c.duration << " at " << c.at;
    }
}

TEST_F(Lanes, motionsPlayFromTheirFirstFrameUnmovedAndKeyedMediaFromTheirCopy) {
    Overlay m = overlay(Overlay::Kind::motion, 2, 8);  // the movie lasts 5 s
    m.animation = TextAnimation{}, m.exit = ExitAnimation{};
    Overlay k = video(4, 2);
    k.mediaStart = 7, k.chroma = "#00FF00";
    Built b = built(with({m, k}));
    EXPECT_TRUE(b.notDrawn.empty());
    ASSERT_EQ(b.composition.tracks.size(), 4u);
    // Eight seconds were asked for, but the piece stops at 7 s, when the 5 s movie is over.
    EXPECT_EQ(spans(b.composition.track(3)), (std::vector<Span>{{0, 2, -1, -1}, {2, 7, 0, 5}}));
    // The copy begins at the media's 7 s.
    EXPECT_EQ(spans(b.composition.track(4)), (std::vector<Span>{{0, 4, -1, -1}, {4, 6, 0, 2}}));
    // One element of value 7, not seven elements: the copy was asked for exactly once.
    EXPECT_EQ(keyed->asked, std::vector<double>{7});
    // The motion was given first and lies in the lower lane, so its layer comes just before the
    // keyed one.
    const LayerInstruction& motion = b.video.layers[b.video.layers.size() - 2];
    // Only 0.01 s after the start, where a fade in would leave it nearly clear: motions ignore the
    // animations set above.
    EXPECT_EQ(motion.opacityAt(ticks(2.01)), 1);
    EXPECT_EQ(motion.transformAt(ticks(3)), AffineTransform{});
    EXPECT_EQ(motion.cropAt(ticks(3)), (Rect{0, 0, 1080, 1920}));
}

TEST_F(Lanes, placementsByLayout) {
    const Size frame{1080, 1920};
    // react: 1920×1080 scaled by 1920 / 1080 covers the frame, centred.
    Overlay react = video(0, 2);
    react.layout = MediaLayout::react;
    // split, swapped: the bottom half, only what lands inside shown.
    Overlay split = video(0, 2);
    split.layout = MediaLayout::split, split.swap = true;
    // window with x unset: at (0.04 W, 0.08 H) whatever y; size 2 fits W × 0.64 H.
    Overlay window = video(0, 2);
    window.layout = MediaLayout::window, window.y = 0.9, window.size = 2;
    for (const Overlay& o : {react, split, window}) {
        Built b = built(with({o}));
        const LayerInstruction& l = b.video.layers.back();
        // The crop taken through the transform is the area of the frame the movie really covers,
        // which each layout is judged by.
        const Rect shown = mapped(*l.cropAt(ticks(1)), l.transformAt(ticks(1)));
        if (o.layout == MediaLayout::react) {
            const double s = 1920.0 / 1080;
            EXPECT_NEAR(shown.width, 1920 * s, 1e-6);
            // s is 1.778, so the picture is 3413 wide and starts at −1167, with as much cut off on
            // the right.
            EXPECT_NEAR(shown.minX(), (1080 - 1920 * s) / 2, 1e-6);
            EXPECT_NEAR(shown.minY(), 0, 1e-6);
        } else if (o.layout == MediaLayout::split) {
            EXPECT_NEAR(shown.minX(), 0, 1e-6);
            EXPECT_NEAR(shown.minY(), 960, 1e-6);
            EXPECT_NEAR(shown.width, 1080, 1e-6);
            EXPECT_NEAR(shown.height, 960, 1e-6);
        } else {
            EXPECT_NEAR(shown.minX(), 0.04 * frame.width, 1e-6);
            EXPECT_NEAR(shown.minY(), 0.08 * frame.height, 1e-6);
            // The limits are 1080 wide and 1228.8 high. The movie's scales would be 0.5625 and
            // 1.138; the smaller wins, giving 1080 × 607.5.
            EXPECT_NEAR(shown.width, 1080, 1e-6);  // width-bound: W · 1 of 0.64 H
        }
    }
}

TEST_F(Lanes, windowKeysRampAndTurnAboutTheirCentre) {
    Overlay o = video(0, 3);
    o.layout = MediaLayout::window;
    o.keys = std::vector<Keyframe>{{0, 0.5, 0.5, 1}, {1, 0.5, 0.5, 2}, {9, 0.1, 0.1, 1}};  // the last lies past the piece
    Built b = built(with({o}));
    const LayerInstruction& l = b.video.layers.back();
    const Rect crop = *l.cropAt(0);
    const Rect at0 = mapped(crop, l.transformAt(0)), at1 = mapped(crop, l.transformAt(ticks(1))),
               at2 = mapped(crop, l.transformAt(ticks(2.5)));
    // The second key doubles the size while the centre stays put.
    EXPECT_NEAR(at1.width, 2 * at0.width, 1e-6);
    EXPECT_NEAR(at0.x + at0.width / 2, 540, 1e-6);
    // After the key at 1 s the window holds still. Were the key at 9 s followed, it would have
    // shrunk and drifted by 2.5 s.
    EXPECT_EQ(at1, at2);

    // With the keys gone, the overlay's own x, y and rotation apply.
    o.keys.reset();
    o.x = 0.5, o.y = 0.5, o.rotation = 90;
    Built turned = built(with({o}));
    const LayerInstruction& t = turned.video.layers.back();
    const Rect r = mapped(*t.cropAt(0), t.transformAt(0));
    // The centre must stay at half of 1080 and of 1920; a turn about a corner would carry it away.
    EXPECT_NEAR(r.x + r.width / 2, 540, 1e-6);
    EXPECT_NEAR(r.y + r.height / 2, 960, 1e-6);
    EXPECT_GT(r.height, r.width);  // a landscape movie stood on end
}

TEST_F(Lanes, aMissingMovieIsLeftOutAndTold) {
    // The build goes on without the movie instead of throwing, and names the file in notDrawn.
    const Built b = built(with({video(0, 2, "sumiu.mp4")}));
    ASSERT_EQ(b.notDrawn.size(), 1u);
    EXPECT_NE(b.notDrawn.front().find("sumiu.mp4"), std::string::npos);
}

}  // namespace
}  // namespace tovik::compose_test
