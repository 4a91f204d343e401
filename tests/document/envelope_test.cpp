/*
 * Checks how loud the voice plays along the timeline and how loud the music should be beneath it.
 * voiceEnvelope turns the clips into segments whose level runs from one value to another, with
 * short ramps at the cuts so that the sound does not jump, and the video's own fades at both ends.
 * autoVolume compares music and voice levels in decibels and returns a linear volume.
 */
#include "document/envelope.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik {
namespace {

using Segment = Project::EnvelopeSegment;

Clip clip(double start, double end, std::optional<double> speed = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed;
    return c;
}

void expectSegments(const std::vector<Segment>& actual, const std::vector<Segment>& expected, const char* what) {
    // The sizes must agree before the loop, which indexes both lists by the first one's length.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9) << what << " #" << i;
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9) << what << " #" << i;
        EXPECT_NEAR(actual[i].from, expected[i].from, 1e-9) << what << " #" << i;
        EXPECT_NEAR(actual[i].to, expected[i].to, 1e-9) << what << " #" << i;
    }
}

// The argument 0.012 is the ramp at a cut in seconds. Fades want 0.25 s in and 0.3 s out, but at
// most a quarter of the video each: 0.2 s of 0.8. A clip of 0.03 s ramps for a third, 0.01 s. A
// clip of 0.00005 s gets no segment yet still takes its time, so the next one starts at 2.00005.
TEST(VoiceEnvelope, rampsAtCutsAndFadesTheVideo) {
    struct Case {
        const char* what;
        std::vector<Clip> clips;
        bool fades;
        std::vector<Segment> expected;
    } cases[] = {
        {"one clip, no fades", {clip(0, 3)}, false, {{0, 3, 1, 1}}},
        {"fades on a 0.8 s video take a quarter", {clip(0, 0.8)}, true, {{0, 0.2, 0, 1}, {0.2, 0.6, 1, 1}, {0.6, 0.8, 1, 0}}},
        {"fades on a long video", {clip(0, 10)}, true, {{0, 0.25, 0, 1}, {0.25, 9.7, 1, 1}, {9.7, 10, 1, 0}}},
        {"a split without changes has no ramp", {clip(0, 2), clip(2, 5)}, false, {{0, 2, 1, 1}, {2, 5, 1, 1}}},
        {"a split with another speed ramps 12 ms each side",
         {clip(0, 2), clip(2, 5, 1.5)},
         false,
         {{0, 1.988, 1, 1}, {1.988, 2, 1, 0}, {2, 2.012, 0, 1}, {2.012, 4, 1, 1}}},
        {"a jump cut", {clip(0, 2), clip(3, 5)}, false, {{0, 1.988, 1, 1}, {1.988, 2, 1, 0}, {2, 2.012, 0, 1}, {2.012, 4, 1, 1}}},
        {"a short clip ramps over a third of itself",
         {clip(0, 1), clip(5, 5.03), clip(8, 9)},
         false,
         {{0, 0.988, 1, 1}, {0.988, 1, 1, 0}, {1, 1.01, 0, 1}, {1.01, 1.02, 1, 1}, {1.02, 1.03, 1, 0},
          {1.03, 1.042, 0, 1}, {1.042, 2.03, 1, 1}}},
        // Each neighbour of a too-short clip judges contiguity against it.
        {"neighbours contiguous with a tiny clip",
         {clip(0, 2), clip(2, 2.00005), clip(2.00005, 4)},
         false,
         {{0, 2, 1, 1}, {2.00005, 3.99995 + 0.00005, 1, 1}}},
        {"neighbours contiguous with each other but not with a tiny clip",
         {clip(0, 2), clip(7, 7.00005), clip(2, 4)},
         false,
         {{0, 1.988, 1, 1}, {1.988, 2, 1, 0}, {2.00005, 2.01205, 0, 1}, {2.01205, 4.00005, 1, 1}}},
        {"no clips", {}, true, {}},
    };
    for (const auto& c : cases) {
        Project p;
        p.clips = c.clips;
        if (c.fades) p.fades = true;
        expectSegments(p.voiceEnvelope(0.012), c.expected, c.what);
    }
}

TEST(VoiceEnvelope, followsClipVolumeAndSoundFades) {
    Project p;
    p.clips = {clip(0, 3), clip(10, 12)};
    p.clips[0].somSai = 2;  // at most half the clip
    p.clips[1].volume = 0.5;
    p.clips[1].somEntra = 0.2;
    // Half of the 3 s clip limits its fade-out to 1.5 s. The second clip's fade-in climbs to its
    // volume of 0.5, not to 1, and a sound fade takes the place of the 12 ms ramp on its side of
    // the cut.
    expectSegments(p.voiceEnvelope(0.012), {{0, 1.5, 1, 1}, {1.5, 3, 1, 0}, {3, 3.2, 0, 0.5}, {3.2, 5, 0.5, 0.5}},
                   "volume and sound fades");
}

TEST(VoiceEnvelope, keepsVideoFadesInsideAShortEndClip) {
    // A 0.1 s first clip cannot hold the 0.25 s fade-in: the ramps are shared
    // out over the clip instead of running into the next one.
    Project p;
    p.fades = true;
    p.clips = {clip(0, 0.1), clip(3, 13), clip(20, 20.05)};
    auto segments = p.voiceEnvelope(0.012);
    ASSERT_FALSE(segments.empty());
    EXPECT_EQ(segments.front().start, 0);
    EXPECT_NEAR(segments.back().end, p.duration(), 1e-12);
    // Segments must follow each other without a gap or an overlap, even where the wanted ramps are
    // longer than the clip.
    for (size_t i = 0; i < segments.size(); ++i) {
        EXPECT_LE(segments[i].start, segments[i].end) << i;
        if (i > 0) {
            EXPECT_NEAR(segments[i].start, segments[i - 1].end, 1e-12) << i;
        }
    }
    // The wanted ramps add up to 0.262 s but the clip has 0.1 s, so each shrinks in proportion and
    // the fade-in gets about 0.0954 s.
    EXPECT_NEAR(segments[0].end, 0.1 * 0.25 / (0.25 + 0.012), 1e-12);
}

TEST(VoiceEnvelope, ignoresAClipOfUndefinedLength) {
    Project p;
    p.clips = {clip(0, 2), clip(5, 5, 0), clip(7, 9)};  // 0 / 0 seconds long
    // Adding a NaN length to the running time would make the start of each later clip NaN. Without
    // that clip the other two fill 4 s.
    for (const auto& s : p.voiceEnvelope(0.012)) {
        EXPECT_TRUE(std::isfinite(s.start) && std::isfinite(s.end));
        EXPECT_LE(s.end, 4);
    }
}

// The level is the mean of the louder half of each list, and the gain is voice - 16 - music. For
// -18 and -20 that is -14 dB. In the odd case the upper halves are -21, -19 and -18, -6, with
// means -20 and -12, giving -8 dB. The result stays within 0.02 and 1, and 0.15 stands in when
// either list is empty.
TEST(MusicLevel, sitsSixteenDecibelsUnderTheVoice) {
    struct Case {
        const char* what;
        std::vector<float> music, voice;
        double expected;
    } cases[] = {
        {"upper half -20 against -18", {-60, -40, -20, -20}, {-18}, std::pow(10.0, -14.0 / 20)},
        {"an odd count takes the upper half from n / 2", {-90, -21, -19}, {-18, -30, -6}, std::pow(10.0, -8.0 / 20)},
        {"far quieter music is capped at 1", {-80}, {-10}, 1},
        {"far louder music stays at 0.02", {0}, {-60}, 0.02},
        {"no music levels", {}, {-18}, 0.15},
        {"no voice levels", {-20}, {}, 0.15},
        {"NaN levels are ignored", {NAN, -20}, {-18, NAN}, std::pow(10.0, -14.0 / 20)},
    };
    for (const auto& c : cases) EXPECT_NEAR(autoVolume(c.music, c.voice), c.expected, 1e-6) << c.what;
}

}  // namespace
}  // namespace tovik
