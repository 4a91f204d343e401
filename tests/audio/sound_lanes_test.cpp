/*
 * Checks what plays beside the voice: ducked music, automatic effects, sound overlays, the sound
 * of media overlays, and the synthesised effects. The ramp planner and the synthesiser are called
 * directly; the other tests describe a project, run it through SoundBuild and the composer, and
 * read the audio mix that comes out. Each mix input gives a list of volume entries and a track ID,
 * and that ID leads to the placed segments in the composition. A build without extra sound has one
 * input, so the lanes under test are read from input 1 on. Media files and speech ranges must be
 * set before the build, because it reads them then.
 */
#include "audio/sound_lanes.h"
#include "audio/sound_synth.h"
#include "compose/compose_fixture.h"
#include "compose/sound_effects.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik {
namespace {

using namespace compose_test;
using Sounds::DuckRamp;
using Entry = Ramps<double>::Entry;

Entry rampEntry(double t0, double t1, double from, double to) { return {ticks(t0), ticks(t1), from, to}; }
// A gain set at one moment is a ramp of no length: start equals end and both gains are the same.
Entry pointEntry(double t, double v) { return {ticks(t), ticks(t), v, v}; }

// Gains equal to the last bits a double carries (3 × 0.2 is not 0.6).
::testing::AssertionResult sameGains(const std::vector<Entry>& got, const std::vector<Entry>& want) {
    // Times are ticks and must match exactly; the gains alone get a tolerance. Comparing the sizes
    // first, with `same` guarding the loop, keeps `want` from being indexed past its end when
    // `got` is longer.
    bool same = got.size() == want.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = got[i].start == want[i].start && got[i].end == want[i].end &&
               std::fabs(got[i].from - want[i].from) < 1e-9 && std::fabs(got[i].to - want[i].to) < 1e-9;
    if (same) return ::testing::AssertionSuccess();
    auto text = [](const std::vector<Entry>& v) {
        std::string s;
        for (const Entry& e : v)
            s += "(" + std::to_string(seconds(e.start)) + ", " + std::to_string(seconds(e.end)) + ", " +
                 std::to_string(e.from) + ", " + std::to_string(e.to) + ") ";
        return s;
    };
    return ::testing::AssertionFailure() << "got " << text(got) << "\nwant " << text(want);
}

// Fills in the audio part of the probe's answer and leaves the rest at its defaults.
MediaInfo sound(double seconds, double start = 0) {
    MediaInfo m;
    m.audio = MediaInfo::Audio{{ticks(start), ticks(seconds)}};
    return m;
}

// A project of one `length`-second clip of "fala.mp4", built with the real
// sound lanes over the table probe; speech ranges are handed in.
struct SoundBuild {
    Media media;
    // Copied into the speech service on each build, so a change after build() has no effect on
    // what was already built.
    std::vector<std::pair<double, double>> speech;

    // Answers with the same ranges for whatever composition and index it is asked about. Empty
    // ranges are still an answer, that there is no speech, and not a nullopt.
    struct FixedSpeech : SpeechRanges {
        std::vector<std::pair<double, double>> ranges;
        std::optional<std::vector<std::pair<double, double>>> speech(const Composition&, int) override {
            return ranges;
        }
    };

    // Registers the voice file at this length. The tests pass the same number to spoken(), so the
    // clip fits the file exactly.
    explicit SoundBuild(double length) { media.add("fala.mp4", movie(length)); }
    Built build(const Project& p) {
        Services s = media.services();
        s.sounds = std::make_shared<Sounds::SoundTracks>(media.probe);
        auto fixed = std::make_shared<FixedSpeech>();
        fixed->ranges = speech;
        s.speech = fixed;
        return Composer::build(p, s);
    }
};

// The words are what the music ducks under. Media overlays duck under SoundBuild::speech instead,
// so a ducking test has to fill in the one its lane listens to.
Project spoken(double length, std::vector<std::pair<double, double>> words = {}) {
    Project p = project({clip(0, length)});
    for (auto [a, b] : words) p.words.push_back(Word{"fala", a, b});
    return p;
}

// at() throws when a lane is missing, so the test fails instead of reading past the end. The
// reference is good only while `b` lives; a temporary Built will do within a single expression.
const AudioMixInput& input(const Built& b, std::size_t i) { return b.audioMix->inputs.at(i); }

TEST(DuckRamps, PlansSwellsInThePausesLongerThanASecond) {
    struct Case {
        std::vector<std::pair<double, double>> speech;
        double until, low, high;
        std::vector<DuckRamp> ramps;
    };
    // Each swell rises during the 0.3 s after speech and falls during the 0.3 s before the next
    // span. In the first case speech starts after 1.0 s, so a marker at 0 sets the high gain; the
    // gap from 5.0 to 7.0 gives a rise and a fall, and the one from 8.0 to 10.5 a rise alone,
    // since no speech follows before `until`.
    const Case cases[] = {
        // 12 s timeline, volume 0.2: until = 12 − 1.5.
        {{{2.0, 5.0}, {7.0, 8.0}},
         10.5,
         0.2,
         0.6,
         {{0, 0.001, 0.6, 0.6}, {1.7, 2.0, 0.6, 0.2}, {5.0, 5.3, 0.2, 0.6}, {6.7, 7.0, 0.6, 0.2}, {8.0, 8.3, 0.2, 0.6}}},
        // A first span at 1.0 s or earlier: no start marker.
        {{{1.0, 3.0}}, 10, 0.2, 0.6, {{3.0, 3.3, 0.2, 0.6}}},
        // 1.0 s apart is not a pause.
        {{{0.5, 2.0}, {3.0, 9.5}}, 10, 0.2, 0.6, {}},
        // A pause to the end rises and does not fall.
        {{{0.5, 8.8}}, 9.9, 0.2, 0.6, {{8.8, 9.1, 0.2, 0.6}}},
        {{}, 10, 0.2, 0.6, {}},
    };
    for (const Case& c : cases) {
        std::vector<DuckRamp> got = Sounds::duckRamps(c.speech, c.until, c.low, c.high);
        ASSERT_EQ(got.size(), c.ramps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The times come out of sums such as 7.0 − 0.3 and need a tolerance; the gains are
            // `low` and `high` passed through unchanged, so they must be equal.
            EXPECT_NEAR(got[i].t0, c.ramps[i].t0, 1e-12);
            EXPECT_NEAR(got[i].t1, c.ramps[i].t1, 1e-12);
            EXPECT_EQ(got[i].from, c.ramps[i].from);
            EXPECT_EQ(got[i].to, c.ramps[i].to);
        }
    }
}

TEST(Music, TwelveSecondsOfSpeechSwellInThePauses) {
    SoundBuild b(12);
    b.media.add("musica.m4a", sound(30));
    Project p = spoken(12, {{2.0, 5.0}, {7.0, 8.0}});
    p.music = Music{file("musica.m4a"), 0.2, std::nullopt, std::nullopt};
    Built built = b.build(p);
    // Volume 0.2 swells to three times itself, 0.6. The first word comes after 1.0 s, so the
    // fade-in climbs straight to 0.6 and the planner's marker at 0 gets no entry of its own. The
    // fade-out takes the last 1.5 s and starts from the gain in force there, 0.6 because the pause
    // after 8.0 has already swelled.
    const std::vector<Entry> want{rampEntry(0, 0.6, 0, 0.6),     rampEntry(1.7, 2.0, 0.6, 0.2),
                                  rampEntry(5.0, 5.3, 0.2, 0.6), rampEntry(6.7, 7.0, 0.6, 0.2),
                                  rampEntry(8.0, 8.3, 0.2, 0.6), rampEntry(10.5, 12, 0.6, 0)};
    EXPECT_TRUE(sameGains(input(built, 1).volume.entries(), want));
    // One piece: the file is longer than the timeline.
    const Track& music = built.composition.track(input(built, 1).trackID);
    ASSERT_EQ(music.segments().size(), 1u);
    EXPECT_EQ(music.end(), ticks(12));
}

TEST(Music, FadesAndPlainVolumes) {
    struct Case {
        double volume;
        std::optional<bool> duck;
        std::vector<std::pair<double, double>> words;
        std::vector<Entry> want;
    };
    // In 10 s the fade-in ends at 0.6 and the fade-out starts at 8.5. An unset `duck` ducks as
    // soon as there are words; false keeps the plain volume even with them. A volume of −3 becomes
    // 0 and its ramps stay in the list with zero gains, while one that is not a number becomes
    // 0.15.
    const Case cases[] = {
        {0.2, std::nullopt, {}, {rampEntry(0, 0.6, 0, 0.2), rampEntry(8.5, 10, 0.2, 0)}},
        {0.2, false, {{3, 4}}, {rampEntry(0, 0.6, 0, 0.2), rampEntry(8.5, 10, 0.2, 0)}},
        // Three times 0.5 is capped at 1.
        {0.5, std::nullopt, {{3, 4}}, {rampEntry(0, 0.6, 0, 1), rampEntry(2.7, 3, 1, 0.5), rampEntry(4, 4.3, 0.5, 1),
                                      rampEntry(8.5, 10, 1, 0)}},
        // The first span at 1.0 s: no marker, the fade goes to the volume.
        {0.2, std::nullopt, {{1.0, 3.0}}, {rampEntry(0, 0.6, 0, 0.2), rampEntry(3, 3.3, 0.2, 0.6),
                                          rampEntry(8.5, 10, 0.6, 0)}},
        // Stored volumes past the slider's 0 to 1 play at its ends: never a
        // clipped wall of sound, never the wave upside down.
        {1e9, std::nullopt, {}, {rampEntry(0, 0.6, 0, 1), rampEntry(8.5, 10, 1, 0)}},
        {-3, std::nullopt, {{3, 4}}, {rampEntry(0, 0.6, 0, 0), rampEntry(2.7, 3, 0, 0), rampEntry(4, 4.3, 0, 0),
                                     rampEntry(8.5, 10, 0, 0)}},
        {std::nan(""), false, {}, {rampEntry(0, 0.6, 0, 0.15), rampEntry(8.5, 10, 0.15, 0)}},
    };
    for (const Case& c : cases) {
        SoundBuild b(10);
        b.media.add("musica.m4a", sound(30));
        Project p = spoken(10, c.words);
        p.music = Music{file("musica.m4a"), c.volume, c.duck, std::nullopt};
        EXPECT_TRUE(sameGains(input(b.build(p), 1).volume.entries(), c.want)) << c.volume;
    }
}

TEST(Music, RepeatsFromItsOffsetToTheEnd) {
    struct Case {
        double length;
        std::optional<double> start;
        double total;
        std::vector<std::pair<double, double>> pieces;  // (target start, source start)
        double lastLength;
    };
    // Each repeat starts at the offset again, not at the file's beginning. An offset beyond the
    // end is pulled back to one second before it: 30 in a 20 s file becomes 19, leaving 1 s per
    // piece and three pieces for 3 s. A negative offset becomes 0.
    const Case cases[] = {
        {8, std::nullopt, 20, {{0, 0}, {8, 0}, {16, 0}}, 4},
        {20, 30, 3, {{0, 19}, {1, 19}, {2, 19}}, 1},
        {8, -4, 10, {{0, 0}, {8, 0}}, 2},
    };
    for (const Case& c : cases) {
        SoundBuild b(c.total);
        b.media.add("musica.m4a", sound(c.length));
        Project p = spoken(c.total);
        p.music = Music{file("musica.m4a"), 0.3, false, c.start};
        Built built = b.build(p);
        const Track& music = built.composition.track(input(built, 1).trackID);
        ASSERT_EQ(music.segments().size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(music.segments()[i].target.start, ticks(c.pieces[i].first));
            EXPECT_EQ(music.segments()[i].source->range.start, ticks(c.pieces[i].second));
        }
        // The last piece is cut to what remains of the timeline: 20 − 16 = 4 s in the first case.
        EXPECT_EQ(music.segments().back().target.duration, ticks(c.lastLength));
    }
}

TEST(Music, AFileWithoutSoundFailsTheBuild) {
    // A sound of just 0.05 s counts as none, the same as a video without an audio track.
    for (MediaInfo info : {sound(0.05), movie(5, {640, 360}, false)}) {
        SoundBuild b(10);
        b.media.add("musica.m4a", info);
        Project p = spoken(10);
        p.music = Music{file("musica.m4a"), 0.2, std::nullopt, std::nullopt};
        try {
            b.build(p);
            // Reached only when the build did not throw; without it a build that succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "built";
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "A música não tem áudio");
        }
    }
}

// `t` is a time in the source. The one clip starts at 0, so it is the time on the timeline as
// well.
Overlay overlayAt(Overlay::Kind kind, double t, double duration = 1) {
    Overlay o;
    o.kind = kind, o.sourceStart = t, o.duration = duration;
    return o;
}

std::vector<std::pair<double, double>> placed(const Track& t) {
    std::vector<std::pair<double, double>> out;
    // Segments without a source are left out, so the tests compare just the stretches that play
    // something.
    for (const Segment& s : t.segments())
        if (s.source) out.emplace_back(seconds(s.target.start), seconds(s.target.end()));
    return out;
}

TEST(AutomaticSounds, NeverOverlapAndStayOutOfTheLastBit) {
    SoundBuild b(10);
    Project p = spoken(10);
    p.sfx = true;
    // The zoom's sound starts 0.15 s ahead of it, at 1.85, while a text's pop starts with the
    // text. A pop lasts 0.09 s yet needs 0.4 s before the end: 9.6 + 0.4 = 10 just fits.
    p.overlays = {overlayAt(Overlay::Kind::zoom, 2.0), overlayAt(Overlay::Kind::text, 2.1),
                  overlayAt(Overlay::Kind::text, 9.6), overlayAt(Overlay::Kind::text, 9.7)};
    Built built = b.build(p);
    const Track& effects = built.composition.track(input(built, 1).trackID);
    // The whoosh at 1.85 lasts to 2.2, so the pop at 2.1 is dropped; 9.7 + 0.4 > 10.
    const std::vector<std::pair<double, double>> want{{1.85, 2.2}, {9.6, 9.69}};
    ASSERT_EQ(placed(effects).size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(placed(effects)[i].first, want[i].first, 1e-9);
        EXPECT_NEAR(placed(effects)[i].second, want[i].second, 1e-9);
    }
    // The effects share one lane with a single gain set at 0, not one for each effect.
    EXPECT_TRUE(sameGains(input(built, 1).volume.entries(), std::vector<Entry>{pointEntry(0, 0.7)}));

    // An unset switch counts as off, which leaves the voice as the only input.
    p.sfx.reset();
    EXPECT_EQ(b.build(p).audioMix->inputs.size(), 1u);
}

TEST(SoundOverlays, TakeTheFirstLaneThatIsFree) {
    SoundBuild b(10);
    b.media.add("som.wav", sound(5));
    Project p = spoken(10);
    auto soundAt = [](double t, double length, std::optional<double> volume) {
        Overlay o = overlayAt(Overlay::Kind::sound, t, length);
        o.media = file("som.wav"), o.volume = volume;
        return o;
    };
    // Listed out of time order. The sound at 1 s holds the first lane until 3, so the one at 2 s
    // opens a second; by 3.5 the first is free again. With the voice that makes three inputs.
    p.overlays = {soundAt(3.5, 1, std::nullopt), soundAt(1, 2, 0.3), soundAt(2, 1, std::nullopt)};
    Built built = b.build(p);
    ASSERT_EQ(built.audioMix->inputs.size(), 3u);
    const AudioMixInput& first = input(built, 1);
    EXPECT_EQ(placed(built.composition.track(first.trackID)),
              (std::vector<std::pair<double, double>>{{1, 3}, {3.5, 4.5}}));
    // Sounds sharing a lane each set their own gain where they start; an unset volume is 1.
    EXPECT_TRUE(sameGains(first.volume.entries(), (std::vector<Entry>{pointEntry(1, 0.3), pointEntry(3.5, 1)})));
    EXPECT_EQ(placed(built.composition.track(input(built, 2).trackID)),
              (std::vector<std::pair<double, double>>{{2, 3}}));
}

TEST(SoundOverlays, LastAsLongAsTheSoundAndTheTimelineAllow) {
    struct Case {
        std::optional<std::string> builtIn;
        double t, duration;
        std::optional<std::pair<double, double>> plays;
    };
    const Case cases[] = {
        {std::nullopt, 1, 5, std::pair{1.0, 2.2}},   // the file lasts 1.2 s
        {std::nullopt, 9.5, 2, std::pair{9.5, 10.0}},
        {std::nullopt, 9.96, 2, std::nullopt},       // within the last 0.05 s
        {"pop", 1, 5, std::pair{1.0, 1.09}},
    };
    for (const Case& c : cases) {
        SoundBuild b(10);
        b.media.add("curto.wav", sound(1.2));
        Project p = spoken(10);
        Overlay o = overlayAt(Overlay::Kind::sound, c.t, c.duration);
        if (c.builtIn) o.sound = *c.builtIn;
        else o.media = file("curto.wav");
        p.overlays = {o};
        Built built = b.build(p);
        if (!c.plays) {
            // The sound would have 0.04 s left, so it is dropped and no empty lane is made for it.
            EXPECT_EQ(built.audioMix->inputs.size(), 1u);
            continue;
        }
        auto got = placed(built.composition.track(input(built, 1).trackID));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NEAR(got[0].first, c.plays->first, 1e-9);
        EXPECT_NEAR(got[0].second, c.plays->second, 1e-9);
    }
}

TEST(SoundOverlays, AnUnknownEffectFailsTheBuild) {
    SoundBuild b(10);
    Project p = spoken(10);
    Overlay o = overlayAt(Overlay::Kind::sound, 1);
    // Effect names are matched by case: "pop" exists, "Pop" does not. The build fails instead of
    // leaving the sound out.
    o.sound = "Pop";
    p.overlays = {o};
    try {
        b.build(p);
        ADD_FAILURE() << "built";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Som desconhecido: Pop");
    }
}

TEST(MediaSound, DucksUnderSpeech) {
    SoundBuild b(10);
    b.media.add("broll.mp4", movie(20));
    b.speech = {{1, 3}, {4, 4.1}, {5.5, 7}};
    Project p = spoken(10);
    Overlay o = overlayAt(Overlay::Kind::media, 2, 4);
    o.media = file("broll.mp4"), o.mediaVolume = 0.8;
    p.overlays = {o};
    Built built = b.build(p);
    ASSERT_EQ(built.audioMix->inputs.size(), 2u);
    EXPECT_EQ(placed(built.composition.track(input(built, 1).trackID)),
              (std::vector<std::pair<double, double>>{{2, 6}}));
    const double v = 0.8, low = 0.32 * 0.8;
    // The gain falls to 0.32 of the volume, in 0.15 s ramps that begin at the edges of speech, not
    // before them. Speech already running at 2 starts its fall with the overlay. The span from 4
    // to 4.1 is shorter than a ramp, so the fall takes half of it, 0.05 s, and still reaches
    // `low`. The last span outlasts the overlay's end at 6, so nothing rises after it.
    EXPECT_TRUE(sameGains(input(built, 1).volume.entries(), (std::vector<Entry>{pointEntry(0, v), rampEntry(2, 2.15, v, low), rampEntry(3, 3.15, low, v),
                                  rampEntry(4, 4.05, v, low), rampEntry(4.1, 4.25, low, v),
                                  rampEntry(5.5, 5.65, v, low)})));
    EXPECT_NEAR(low, 0.256, 1e-12);

    o.duck = false;
    // The project holds a copy of the overlay, so the changed one has to be put in again.
    p.overlays = {o};
    EXPECT_TRUE(sameGains(input(b.build(p), 1).volume.entries(), std::vector<Entry>{pointEntry(0, v)}));
}

TEST(MediaSound, PicturesSilentVideosAndTheEndOfTheClips) {
    SoundBuild b(10);
    b.media.add("foto.png", movie(5)).add("mudo.mp4", movie(5, {640, 360}, false)).add("curto.mp4", movie(5));
    auto mediaAt = [](const std::string& name, double t, double duration, double start) {
        Overlay o = overlayAt(Overlay::Kind::media, t, duration);
        o.media = file(name), o.mediaVolume = 0.5, o.mediaStart = start;
        return o;
    };
    Project p = spoken(10);
    p.overlays = {mediaAt("foto.png", 1, 3, 0), mediaAt("mudo.mp4", 1, 3, 0), mediaAt("curto.mp4", 1, 8, 3),
                  mediaAt("curto.mp4", 8, 5, 0)};
    Built built = b.build(p);
    // foto.png gets a probe answer like that of a video with sound and still makes no lane. The
    // two that play do not overlap, yet each has an input of its own, unlike sound overlays, which
    // share.
    ASSERT_EQ(built.audioMix->inputs.size(), 3u);
    // 3 s into a 5 s file plays 2 s; one that runs past the clips is cut at 10 s.
    EXPECT_EQ(placed(built.composition.track(input(built, 1).trackID)),
              (std::vector<std::pair<double, double>>{{1, 3}}));
    EXPECT_EQ(placed(built.composition.track(input(built, 2).trackID)),
              (std::vector<std::pair<double, double>>{{8, 10}}));
}

TEST(SynthesizedEffects, LengthsFirstSamplesAndBursts) {
    // Counts are samples at 48 kHz: 4,320 for "pop" is 0.09 s, the length the overlay tests
    // expect.
    const std::pair<const char*, std::size_t> counts[] = {
        {"vush", 16800},  {"swipe", 12000}, {"pop", 4320},     {"ding", 19200},   {"boom", 43200},
        {"riser", 72000}, {"click", 2400},  {"camera", 12000}, {"typing", 48000}, {"notify", 21600},
        {"shimmer", 43200}, {"tick", 2880}};
    for (auto [id, n] : counts) {
        std::vector<float> s = Sounds::synthesize(id, 7);
        EXPECT_EQ(s.size(), n) << id;
        // The ids are plain char pointers; without string_view the comparison would be of
        // addresses, not of text.
        const bool startsAtZero = std::string_view(id) != "click" && std::string_view(id) != "camera" &&
                                  std::string_view(id) != "boom" && std::string_view(id) != "pop";
        if (startsAtZero) { EXPECT_EQ(s[0], 0.f) << id; }
        else EXPECT_NE(s[0], 0.f) << id;
        EXPECT_EQ(s, Sounds::synthesize(id, 7)) << id << " is the same for the same seed";
    }
    EXPECT_NE(Sounds::synthesize("vush", 1), Sounds::synthesize("vush", 2));

    // The camera's second click starts at sample 5,281.
    std::vector<float> camera = Sounds::synthesize("camera", 3);
    float before = 0, after = 0;
    // Sample 5,280 is exactly 0.11 s and must still be silent; the click begins with the one after
    // it.
    for (std::size_t i = 5000; i <= 5280; ++i) before = std::max(before, std::fabs(camera[i]));
    for (std::size_t i = 5281; i < 5300; ++i) after = std::max(after, std::fabs(camera[i]));
    EXPECT_LT(before, 1e-6f);
    EXPECT_GT(after, 0.1f);

    // The riser's tail falls from sample 69,840 on.
    std::vector<float> riser = Sounds::synthesize("riser", 3);
    float tail = 0;
    // Looks at the last 100 samples, where the fall over the final 2,160 samples is nearly done.
    for (std::size_t i = 71900; i < 72000; ++i) tail = std::max(tail, std::fabs(riser[i]));
    EXPECT_LT(tail, 0.02f);

    // Typing is silent between its bursts: nothing from 0.065 s to 0.105 s.
    std::vector<float> typing = Sounds::synthesize("typing", 3);
    // 0.065 s and 0.105 s at 48 kHz are samples 3,120 and 5,040. The silence must be exact zeros,
    // and ASSERT stops at the first sample that is not, instead of reporting each one.
    for (std::size_t i = 3120; i < 5040; ++i) ASSERT_EQ(typing[i], 0.f) << i;

    try {
        Sounds::synthesize("Pop", 1);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Som desconhecido: Pop");
    }
    EXPECT_EQ(Sounds::effect("ding"), Sounds::effect("ding"));
}

}  // namespace
}  // namespace tovik
