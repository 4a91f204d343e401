/*
 * Checks the picture and sound instructions that build() derives from a project: which layers show
 * in which time range, and a layer's transform, crop and opacity over time. The tests fill a Media
 * with movies, pass its services and a Project to build(), then read the recorded ramps or sample
 * a layer at a given tick. Clip and overlay times are seconds of the source, while results are in
 * output ticks: with a clip that starts at 10, an overlay at 11 shows from 1 s. Two tests call
 * order() directly with chosen layer numbers, and the last one drives Ramps alone.
 */
#include "compose/build.h"

#include "compose/compose_fixture.h"
#include "compose/framing.h"
#include "document/envelope.h"

#include <gtest/gtest.h>

namespace tovik::compose_test {
namespace {

// Called as Fixture{}(p), this is a temporary that is gone when the statement ends, so the Built a
// test keeps must not refer back to its Media. Tests that replace a service keep the fixture in a
// variable instead.
struct Fixture {
    Media media;
    Fixture() { media.add("fala.mp4", movie(60)).add("b.mp4", movie(60)); }
    Built operator()(const Project& p) const { return build(p, media.services()); }
};

// Takes the last layer as the speaker's, which holds while the build has one video layer. A
// podcast has two, and cut-outs are appended after the speaker, so those tests index the layers by
// number.
const LayerInstruction& mainLayer(const Built& b) { return b.video.layers.back(); }

TEST(Instructions, oneClipGetsOnePlacementItsTrackEndAndOneInstruction) {
    Built b = Fixture{}(project({clip(0, 4)}));
    ASSERT_EQ(b.video.layers.size(), 1u);
    const LayerInstruction& l = b.video.layers[0];
    ASSERT_EQ(l.transform.entries().size(), 1u);
    EXPECT_EQ(l.transform.entries()[0].start, 0);
    // The 1920×1080 picture fills the 1080×1920 frame at scale 1920/1080, which makes it 3413.33
    // wide. Centred, its left edge lies at (1080 − 3413.33) / 2 = −1166.67.
    EXPECT_NEAR(l.transform.entries()[0].from.tx, -1166.67, 0.01);
    EXPECT_EQ(l.opacity.entries().size(), 1u);
    // The clip's range is half-open: its last tick still shows, and the tick at 4 s is already
    // hidden.
    EXPECT_EQ(l.opacityAt(ticks(4) - 1), 1);
    EXPECT_EQ(l.opacityAt(ticks(4)), 0);
    ASSERT_EQ(b.video.instructions.size(), 1u);
    EXPECT_EQ(b.video.instructions[0].range, (TimeRange{0, ticks(4)}));
    EXPECT_EQ(b.video.instructions[0].layers, std::vector<int>{0});
}

TEST(Instructions, aFaceTrackBecomesRampsBetweenItsSamplesAndIgnoresSamplesOutside) {
    Clip c = clip(10, 14);
    // Samples carry source times. Relative to the clip's start at 10 they lie at −1, 1, 3 and 5 s,
    // so just the middle two fall inside the 4 s clip; its own ends supply the outer points.
    c.track = std::vector<FacePoint>{{9, 0.2, 0.5}, {11, 0.3, 0.5}, {13, 0.6, 0.5}, {15, 0.9, 0.5}};
    Built b = Fixture{}(project({c}));
    const auto& entries = mainLayer(b).transform.entries();
    // Points 0, 1, 3 and 4: three intervals, each a ramp.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].start, ticks(1));
    EXPECT_EQ(entries[1].end, ticks(3));
    // The face at 0.3 → 0.6 moves the picture left across the interval.
    EXPECT_GT(entries[1].from.tx, entries[1].to.tx);
    // The expected value is taken 0.0005 s past the point at 1 s. With a tolerance of 1e-9 and a
    // moving face, the ramp's start has to match a sample just inside its interval, not one on the
    // boundary.
    Base base{0, 4, c, {1920, 1080}, {}, 0};
    EXPECT_NEAR(entries[1].from.tx, frame(base, 1.0005, {1080, 1920}, false).t.tx, 1e-9);
}

TEST(Instructions, aZoomOverlayJumpsOrRampsOnTheMainVideo) {
    Project p = project({clip(0, 10)});
    // The overlay helper takes a start and a duration, so this one covers 2 to 5 s; at 5 s exactly
    // the zoom is already gone.
    Overlay z = overlay(Overlay::Kind::zoom, 2, 3);
    z.scale = 2;
    p.overlays = {z};
    Built jump = Fixture{}(p);
    const LayerInstruction& l = mainLayer(jump);
    EXPECT_NEAR(l.transformAt(ticks(1)).a, 1920.0 / 1080, 1e-9);
    EXPECT_NEAR(l.transformAt(ticks(2)).a, 2 * 1920.0 / 1080, 1e-9);
    EXPECT_NEAR(l.transformAt(ticks(5)).a, 1920.0 / 1080, 1e-9);

    p.overlays[0].smooth = true;  // q = 0.4
    Built smooth = Fixture{}(p);
    const LayerInstruction& s = mainLayer(smooth);
    // Half of the 0.4 s ramp has passed at 2.2 s, so the zoom stands midway between 1 and 2, at
    // 1.5. By 3 s the ramp is over and the full 2 holds.
    EXPECT_NEAR(s.transformAt(ticks(2.2)).a, 1.5 * 1920.0 / 1080, 0.01);
    EXPECT_NEAR(s.transformAt(ticks(3)).a, 2 * 1920.0 / 1080, 1e-9);
}

TEST(Instructions, fadeAnimationsLastHalfAShortClip) {
    // A 0.6 s clip leaves 0.3 s for each fade, so they meet at 0.3 s without overlapping: 0.15 s
    // is halfway in and 0.45 s halfway out. The second clip has no animation and runs from 0.6 to
    // 1.6 s on the output.
    Clip c = clip(0, 0.6);
    c.animIn = ClipAnimation::fade, c.animOut = ClipAnimation::fade;
    Built b = Fixture{}(project({c, clip(5, 6)}));
    const LayerInstruction& l = mainLayer(b);
    EXPECT_EQ(l.opacityAt(0), 0);
    EXPECT_NEAR(l.opacityAt(ticks(0.15)), 0.5, 1e-9);
    EXPECT_EQ(l.opacityAt(ticks(0.3)), 1);
    EXPECT_NEAR(l.opacityAt(ticks(0.45)), 0.5, 1e-9);
    EXPECT_EQ(l.opacityAt(ticks(0.6)), 1);  // the next clip on the layer shows fully
    EXPECT_EQ(l.opacityAt(ticks(1.6)), 0);  // the track's end
}

TEST(Instructions, fadeAnimationsLastHalfASecondOnALongClip) {
    Clip c = clip(0, 3);
    c.animIn = ClipAnimation::fade, c.animOut = ClipAnimation::fade;
    Built b = Fixture{}(project({c}));
    const LayerInstruction& l = mainLayer(b);
    // At 3 s the clip is long enough for the full half second at each end: the fade-in is halfway
    // at 0.25 s, and the fade-out starts at 2.5 s.
    EXPECT_NEAR(l.opacityAt(ticks(0.25)), 0.5, 1e-9);
    EXPECT_EQ(l.opacityAt(ticks(0.5)), 1);
    EXPECT_EQ(l.opacityAt(ticks(2.5)), 1);
    EXPECT_NEAR(l.opacityAt(ticks(2.75)), 0.5, 1e-9);
}

TEST(Instructions, behindMediaCutsTheTimelineIntoThreeInstructions) {
    Project p = project({clip(0, 10)});
    Overlay o = overlay(Overlay::Kind::media, 2, 3);
    o.layout = MediaLayout::behind;
    Overlay early = overlay(Overlay::Kind::media, 0.0005, 1);
    early.layout = MediaLayout::behind;
    p.overlays = {o};
    // Layer 7 stands for a cut-out that belongs to the behind overlay. The overlay's two edges
    // split the 10 s timeline at 2 and 5 s.
    std::vector<Instruction> spans = order(p, ticks(10), {0}, {}, {7});
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[1].range, (TimeRange::between(ticks(2), ticks(5))));
    EXPECT_EQ(spans[1].layers, (std::vector<int>{7, 0}));  // the cut-out over the speaker
    // This overlay starts at 0.0005 s and ends at 1.0005 s. Its start is too near 0 to cut, which
    // avoids a sliver of an instruction, so its end makes the single cut.
    p.overlays = {early};
    EXPECT_EQ(order(p, ticks(10), {0}, {}, {}).size(), 2u);  // no cut closer than 0.001 s to 0
}

TEST(Instructions, theSpeakerIsOnTopWhileAReactOverlayShows) {
    Project p = project({clip(0, 10)});
    Overlay o = overlay(Overlay::Kind::media, 2, 3);
    o.layout = MediaLayout::react;
    p.overlays = {o};
    std::vector<Instruction> spans = order(p, ticks(10), {0}, {4}, {5});
    ASSERT_EQ(spans.size(), 3u);
    // The lists run from front to back. Outside the overlay the speaker, layer 0, comes last;
    // while the overlay shows the order is reversed and the speaker is in front.
    EXPECT_EQ(spans[0].layers, (std::vector<int>{5, 4, 0}));
    EXPECT_EQ(spans[1].layers, (std::vector<int>{0, 4, 5}));
}

TEST(Instructions, aReactCropReturnsToTheWholeFrameAfterTheOverlay) {
    Project p = project({clip(0, 10)});
    Overlay o = overlay(Overlay::Kind::media, 2, 3);
    o.layout = MediaLayout::react;
    p.overlays = {o};
    Built b = Fixture{}(p);
    const LayerInstruction& l = mainLayer(b);
    EXPECT_FALSE(l.cropAt(ticks(1)));
    Rect during = *l.cropAt(ticks(3));
    Rect box = reactBox(o, {1080, 1920});
    // The crop is in source pixels. Mapping it through the transform of the same moment gives the
    // part of the output it covers, which has to line up with the react box.
    Rect shown = mapped(during, l.transformAt(ticks(3)));
    EXPECT_NEAR(shown.x, box.x, 1e-6);
    EXPECT_NEAR(shown.width, box.width, 1e-6);
    // After the overlay the crop is set to the whole 1920×1080 source rather than to nothing.
    // Before the overlay no crop has been set, so cropAt() is empty there.
    EXPECT_EQ(*l.cropAt(ticks(6)), (Rect{0, 0, 1920, 1080}));

    p.blur = true;  // letter-boxed: shared layouts never move or crop the speaker
    Built blurred = Fixture{}(p);
    EXPECT_FALSE(mainLayer(blurred).cropAt(ticks(3)));
    // The speaker still comes to the front during the overlay; just its place and crop stay as
    // they were.
    EXPECT_EQ(blurred.video.instructions[1].layers.front(), 0);
}

TEST(Instructions, aPodcastShowsBothHalvesFromTheStartAndNothingMoves) {
    Project p = project({clip(0, 10)});
    p.podcast = true;
    Built b = Fixture{}(p);
    ASSERT_EQ(b.video.layers.size(), 2u);
    // The layer order is the reverse of podcastHalves(): the bottom half is layer 0 and matches
    // h[1], the top half is layer 1 and matches h[0].
    const LayerInstruction& top = b.video.layers[1];
    const LayerInstruction& bottom = b.video.layers[0];
    std::array<Half, 2> h = podcastHalves({1920, 1080}, {}, {1080, 1920});
    EXPECT_EQ(top.transform.entries().size(), 1u);
    EXPECT_EQ(top.transformAt(0), h[0].t);
    EXPECT_EQ(bottom.transformAt(ticks(5)), h[1].t);
    EXPECT_EQ(*bottom.cropAt(0), h[1].crop);
    EXPECT_EQ(bottom.opacityAt(ticks(10)), 0);
}

TEST(Instructions, bothPodcastHalvesFadeWithTheirClip) {
    Clip c = clip(0, 4);
    c.animIn = ClipAnimation::fade;
    c.animOut = ClipAnimation::fade;
    Project p = project({c});
    p.podcast = true;
    Built b = Fixture{}(p);
    ASSERT_EQ(b.video.layers.size(), 2u);
    for (const LayerInstruction& half : b.video.layers) {
        EXPECT_NEAR(half.opacityAt(ticks(0.25)), 0.5, 1e-3);
        EXPECT_EQ(half.opacityAt(ticks(2)), 1);
        EXPECT_NEAR(half.opacityAt(ticks(3.75)), 0.5, 1e-3);
    }
}

TEST(Instructions, behindMediaCutsOutEachClipOnceForTheFirstOverlay) {
    struct Cutout : PersonCutout {
        int calls = 0;
        // Reports a file that begins one second before the requested source time. The clip asks
        // from 10, so the file starts at source second 9, and second 10 lies 1 s into it.
        std::optional<Prepared> prepared(const Url&, double from, double) override {
            ++calls;
            return Prepared{file("pessoa.mov"), from - 1};
        }
    };
    Fixture f;
    f.media.add("pessoa.mov", movie(3, {1920, 1080}, false));  // shorter than the clip
    auto cutout = std::make_shared<Cutout>();
    Services s = f.media.services();
    s.cutout = cutout;
    Project p = project({clip(10, 15)});
    Overlay a = overlay(Overlay::Kind::media, 11, 2);
    a.layout = MediaLayout::behind;
    Overlay b = overlay(Overlay::Kind::media, 13, 1);
    b.layout = MediaLayout::behind;
    p.overlays = {a, b};
    Built built = build(p, s);
    EXPECT_EQ(cutout->calls, 1);
    ASSERT_EQ(built.composition.tracks.size(), 4u);
    // The cut-out begins 1 s into its file and plays for the 2 s that remain.
    EXPECT_EQ(spans(built.composition.track(3)), (std::vector<Span>{{0, 2, 1, 3}}));
    // The second behind overlay still gets a track, but an empty one, because the clip was already
    // cut out for the first.
    EXPECT_TRUE(built.composition.track(4).segments().empty());
    const LayerInstruction& first = built.video.layers[1];
    // The piece is laid from the clip's start, yet its layer shows just during the first overlay,
    // source 11 to 13, which is 1 to 3 s on the output.
    EXPECT_EQ(first.opacityAt(ticks(0.5)), 0);
    EXPECT_EQ(first.opacityAt(ticks(1.5)), 1);
    EXPECT_EQ(first.opacityAt(ticks(3)), 0);
    EXPECT_FALSE(first.transform.empty());
}

// A person cut-out that finds the person from the clip's own start.
struct PersonAtStart : PersonCutout {
    std::optional<Prepared> prepared(const Url&, double from, double) override {
        return Prepared{file("pessoa.mov"), from};
    }
};

TEST(Instructions, theCutOutLiesOverTheSpeakerAlsoInTheLetterBoxedLook) {
    for (bool blur : {false, true}) {
        SCOPED_TRACE(blur);
        Fixture f;
        f.media.add("pessoa.mov", movie(10, {1920, 1080}, false));
        Services s = f.media.services();
        s.cutout = std::make_shared<PersonAtStart>();
        Project p = project({clip(10, 15)});
        p.blur = blur;
        Overlay o = overlay(Overlay::Kind::media, 11, 2);
        o.layout = MediaLayout::behind;
        p.overlays = {o};
        Built built = build(p, s);
        const LayerInstruction& person = built.video.layers[1];
        ASSERT_FALSE(person.transform.empty());
        // These moments lie inside the overlay's 1 to 3 s. The cut-out must share the speaker's
        // transform there, or a second, shifted person would appear.
        for (double t : {1.2, 2.0, 2.9}) EXPECT_EQ(person.transformAt(ticks(t)), built.video.layers[0].transformAt(ticks(t)));
    }
}

TEST(Instructions, aPodcastCutOutIsLaidAsTheTwoHalvesAre) {
    Fixture f;
    f.media.add("pessoa.mov", movie(10, {1280, 720}, false));
    Services s = f.media.services();
    s.cutout = std::make_shared<PersonAtStart>();
    Project p = project({clip(10, 15)});
    p.podcast = true;
    Overlay o = overlay(Overlay::Kind::media, 11, 2);
    o.layout = MediaLayout::behind;
    p.overlays = {o};
    Built built = build(p, s);
    ASSERT_EQ(built.video.layers.size(), 4u);
    // The cut-out file is 1280×720 while the speaker is 1920×1080. Crops are in source pixels, so
    // the expected halves come from the cut-out's own size.
    std::array<Half, 2> h = podcastHalves({1280, 720}, {}, {1080, 1920});
    for (size_t k = 0; k < 2; ++k) {
        // Cut-out layers follow the speaker's two and run top half first, unlike the speaker's,
        // where the bottom half comes first.
        const LayerInstruction& person = built.video.layers[2 + k];
        EXPECT_EQ(person.transformAt(ticks(2)), h[k].t);
        EXPECT_EQ(*person.cropAt(ticks(2)), h[k].crop);
        EXPECT_EQ(person.opacityAt(ticks(0.5)), 0);
        EXPECT_EQ(person.opacityAt(ticks(2)), 1);
        EXPECT_EQ(person.opacityAt(ticks(3)), 0);
    }
    // Tracks 4 and 5 (after the voice and the speaker's two) carry the same piece of the cut-out.
    EXPECT_EQ(spans(built.composition.track(4)), spans(built.composition.track(5)));
    EXPECT_FALSE(built.composition.track(4).segments().empty());
}

TEST(Instructions, speakerRangesAddTheirEasingPointsInsideTheRange) {
    Project p = project({clip(0, 10)});
    // The range is 2 to 2.8 s, shorter than the easing needs: s + 0.9 would be 2.9 and e − 0.85
    // would be 1.95, so both are dropped.
    Overlay m = overlay(Overlay::Kind::motion, 2, 0.8);
    m.layout = MediaLayout::split;
    p.overlays = {m};
    Built b = Fixture{}(p);
    std::vector<double> starts;
    for (const auto& e : mainLayer(b).transform.entries()) starts.push_back(seconds(e.start));
    // 0, then s + 0.1, 0.25, 0.35, 0.45, 0.6 and 0.75 (from both ends); s + 0.9 and e − 0.85 fall outside.
    std::vector<double> want{0, 2.1, 2.25, 2.35, 2.45, 2.6, 2.75};
    ASSERT_EQ(starts.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(starts[i], want[i], 1.0 / 600) << i;
}

TEST(Instructions, frameRateRoundsTheMainSourcesRate) {
    // Rates round to the nearest whole number, 12.5 going up to 13, and stop at 60. Zero, negative
    // and NaN rates, and 0.3, which rounds to 0, become 30. Since 1e30 and infinity do not fit a
    // 64-bit integer, the limit has to apply before the conversion.
    struct Case {
        double fps;
        std::int64_t rate;
    } cases[] = {{29.97, 30}, {23.976, 24}, {59.94, 60}, {12.5, 13}, {0, 30}, {-5, 30}, {NAN, 30}, {0.3, 30},
                   {60.4, 60}, {120, 60}, {1000, 60}, {1e30, 60}, {INFINITY, 60}};
    for (auto c : cases) {
        Media m;
        m.add("fala.mp4", movie(10, {1920, 1080}, true, c.fps));
        EXPECT_EQ(build(project({clip(0, 1)}), m.services()).video.frameRate, (FrameRate{c.rate, 1})) << c.fps;
    }
}

TEST(Finish, theContentRectangleFitsTheOrientedVideoWhenBlurred) {
    Media m;
    // The matrix turns the stored 1920×1080 picture by a quarter, so its oriented size is
    // 1080×1920 and it fills the frame without bars.
    m.add("fala.mp4", movie(10)).add("deitado.mp4", movie(10, {1920, 1080}, true, 30, {0, 1, -1, 0, 1080, 0}));
    Project p = project({clip(0, 1)});
    EXPECT_FALSE(build(p, m.services()).content);
    p.blur = true;
    // Fitted to the width, the scale is 1080/1920 = 0.5625 and the height 607.5, which leaves
    // (1920 − 607.5) / 2 = 656.25 above and below.
    EXPECT_EQ(*build(p, m.services()).content, (Rect{0, 656.25, 1080, 607.5}));
    p = project({clip(0, 1)}, "deitado.mp4");
    p.blur = true;
    EXPECT_EQ(*build(p, m.services()).content, (Rect{0, 0, 1080, 1920}));
}

TEST(Finish, theVoiceEnvelopeBecomesPointsAndRampsOfTheOnlyMixInput) {
    Media m;
    m.add("fala.mp4", movie(20));
    Project p = project({clip(0, 2), clip(5, 7)});
    p.clips[1].volume = 0.5;
    Built b = build(p, m.services());
    ASSERT_TRUE(b.audioMix);
    ASSERT_EQ(b.audioMix->inputs.size(), 1u);
    const AudioMixInput& v = b.audioMix->inputs[0];
    EXPECT_EQ(v.trackID, kVoiceTrack);
    // Each cut fades over 12 ms; the steady parts hold their volume.
    EXPECT_EQ(v.volumeAt(double(ticks(1))), 1);
    EXPECT_EQ(v.volumeAt(double(ticks(3))), 0.5);
    // One tick before the cut the volume is below both neighbours, 1 and 0.5, so the sound dips at
    // the cut instead of sliding from one level to the other.
    EXPECT_LT(v.volumeAt(double(ticks(2)) - 1), 0.5);
    for (const auto& e : p.voiceEnvelope(0.012))
        if (e.from == e.to) { EXPECT_EQ(v.volumeAt(double(ticks(e.start))), e.from); }
}

TEST(Ramps, theSettingThatStartsLastWinsAndAnEmptyRampIsItsEndValue) {
    Ramps<double> r;
    // The second argument of at() is the value for times before the first setting, as the last
    // check shows with −1.
    r.ramp(0, 1, {0, ticks(2)});
    r.ramp(1, 0, TimeRange::between(ticks(1), ticks(1.5)));
    EXPECT_NEAR(r.at(double(ticks(0.5)), 9), 0.25, 1e-12);
    EXPECT_NEAR(r.at(double(ticks(1.25)), 9), 0.5, 1e-12);
    EXPECT_EQ(r.at(double(ticks(1.8)), 9), 0);  // the later ramp holds its end; the earlier one does not come back
    // A ramp of zero length has no slope to divide by, so it acts as a jump straight to 0.7.
    r.ramp(0.3, 0.7, {ticks(3), 0});
    EXPECT_EQ(r.at(double(ticks(3)), 9), 0.7);
    EXPECT_EQ(r.at(-1, 9), 9);
}

}  // namespace
}  // namespace tovik::compose_test
