/*
 * Builds whole projects against a fake media library and checks the resulting composition: which
 * tracks exist, what each segment plays, and which sentences tell the user what was left out. A
 * test registers files in Media, makes a Project from clips, and passes both to build through
 * Services. Tracks are compared as spans of timeline start and end followed by source start and
 * end, in seconds, with −1, −1 for an empty stretch. The voice track is filled with silence where
 * the picture track would stay empty, so the two are checked separately. Tests that need voice
 * treatment, reversed copies or a new background swap in a small recording service before
 * building.
 */
#include "compose/build.h"

#include "compose/compose_fixture.h"
#include "compose/track_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::compose_test {
namespace {

std::vector<Span> voice(const Built& b) { return spans(b.composition.track(kVoiceTrack)); }

TEST(Build, withoutASourceAsksForAVideo) {
    // A clip is present but the project names no source, so the sentence must come from that check
    // and not from an empty timeline.
    Project p;
    p.clips = {clip(0, 1)};
    try {
        build(p, Media{}.services());
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Abra um vídeo");
    }
}

TEST(Build, aFileWithoutVideoIsNamed) {
    Media m;
    MediaInfo sound;
    // Sound only: the video part stays unset, which is what the build has to notice.
    sound.audio = MediaInfo::Audio{{0, ticks(5)}};
    m.add("fala.mp4", sound);
    try {
        build(project({clip(0, 1)}), m.services());
        FAIL();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "fala.mp4 não tem vídeo");
    }
}

TEST(Build, aMissingFilePassesTheMediaErrorOn) {
    EXPECT_THROW(build(project({clip(0, 1)}), Media{}.services()), TovikError);
}

// A speed far above what the editor writes hides its clip in less than a
// frame; the sentence names the clip. (Endless slowness is bounded below.)
TEST(Build, aSpeedNoExportCanHoldNamesItsClip) {
    struct Case {
        double speed;
        double length;  // source seconds of the second clip
        bool builds;
    };
    // The limit sits between 100 and 101. Very slow is allowed: 1/30 s at 0.0005 lasts about 67 s.
    // Zero, negative and NaN speeds are refused along with the huge ones, so a check written only
    // as "greater than the limit" would miss them.
    const Case cases[] = {
        {2, 1, true},
        {100, 1, true},
        {0.0005, 1.0 / 30, true},  // a frame held for a minute, as a freeze is made
        {1e9, 1, false},
        {101, 1, false},
        {0, 1, false},
        {-2, 1, false},
        {std::nan(""), 1, false},
    };
    for (const Case& c : cases) {
        Media m;
        m.add("fala.mp4", movie(20));
        Clip fast = clip(5, 5 + c.length);
        fast.speed = c.speed;
        // An ordinary clip goes first so that the refused one is number 2 in the sentence, which
        // counts from 1.
        const Project p = project({clip(0, 1), fast});
        if (c.builds) {
            EXPECT_NO_THROW(build(p, m.services())) << c.speed;
            continue;
        }
        try {
            build(p, m.services());
            ADD_FAILURE() << c.speed;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "O trecho 2 está com uma velocidade que não dá para exportar; escolha uma entre "
                                   "0,1× e 10×.")
                << c.speed;
        }
    }
}

TEST(Build, noClipsGiveOnlyTheEmptyVoiceTrack) {
    Media m;
    m.add("fala.mp4", movie(10));
    Built b = build(project({}), m.services());
    // The voice track exists even with nothing to play, so callers can look it up without
    // checking.
    ASSERT_EQ(b.composition.tracks.size(), 1u);
    EXPECT_EQ(b.composition.track(kVoiceTrack).end(), 0);
    EXPECT_EQ(b.duration, 0);
}

TEST(Build, clipsOfOneFileShareATrackAndFollowEachOther) {
    Media m;
    m.add("fala.mp4", movie(20));
    Built b = build(project({clip(2, 5), clip(8, 9)}), m.services());
    // One voice track plus one picture track: the second clip of the same file reuses the first
    // one's track. Picture tracks are numbered from 2.
    ASSERT_EQ(b.composition.tracks.size(), 2u);
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 3, 2, 5}, {3, 4, 8, 9}}));
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 3, 2, 5}, {3, 4, 8, 9}}));
    EXPECT_DOUBLE_EQ(b.duration, 4);
}

TEST(Build, aClipOfAnotherFileLeavesAnEmptyStretchOnTheFirstFilesTrack) {
    Media m;
    m.add("fala.mp4", movie(20)).add("b.mp4", movie(20));
    Built b = build(project({clip(0, 2), clip(5, 6, "b.mp4"), clip(4, 5)}), m.services());
    // Each file's track stays empty while another file plays, which keeps later segments at their
    // right time: the third clip starts at 3 s, not at 2.
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 2, 0, 2}, {2, 3, -1, -1}, {3, 4, 4, 5}}));
    EXPECT_EQ(spans(b.composition.track(3)), (std::vector<Span>{{0, 2, -1, -1}, {2, 3, 5, 6}}));
}

TEST(Build, aClipPastItsSourcesEndKeepsItsWholeSlot) {
    Media m;
    m.add("fala.mp4", movie(10));
    Clip late = clip(8, 12);
    // 4 s of source at double speed make a 2 s slot, but the file ends at 10 s, so only the first
    // second of the slot has a picture.
    late.speed = 2;
    Built b = build(project({late, clip(0, 1)}), m.services());
    // 2 s of picture at double speed, then 1 s empty, then the next clip.
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 1, 8, 10}, {1, 2, -1, -1}, {2, 3, 0, 1}}));
    // The middle second is silence, not the file's opening: its source times 0 to 1 count within
    // the silent asset.
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 1, 8, 10}, {1, 2, 0, 1}, {2, 3, 0, 1}}));
}

TEST(Build, aClipBeforeItsSourceStartsItsPictureLater) {
    Media m;
    MediaInfo info = movie(10);
    // Ranges are a start and a length, so this file holds 1 s to 10 s.
    info.video->range = {ticks(1), ticks(9)};
    info.audio->range = {ticks(1), ticks(9)};
    m.add("fala.mp4", info);
    Built b = build(project({clip(0, 3)}), m.services());
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 1, -1, -1}, {1, 3, 1, 3}}));
    // The missing first second is silence on the voice track, so sound and picture both begin at 1
    // s.
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 1, 0, 1}, {1, 3, 1, 3}}));
}

TEST(Build, aClipWhollyOutsideItsSourceStillTakesItsLength) {
    Media m;
    m.add("fala.mp4", movie(10));
    Built b = build(project({clip(1, 2), clip(30, 33), clip(4, 5)}), m.services());
    // Nothing of 30 to 33 s exists in a 10 s file, yet its 3 s stay on the timeline. Dropping them
    // would pull the last clip from 4 s to 1 s.
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 1, 1, 2}, {1, 4, -1, -1}, {4, 5, 4, 5}}));
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 1, 1, 2}, {1, 4, 0, 3}, {4, 5, 4, 5}}));
    EXPECT_DOUBLE_EQ(b.duration, 5);
}

// A clip reaching past what its file holds is told, naming the file and the
// stretch; a few frames past either end hold the edge frame instead.
TEST(Build, aClipPastItsFilesPictureIsToldUnlessItIsAFewFramesLong) {
    // The file's picture runs from 1 s to 10 s. Overshooting either end by 0.1 s is tolerated,
    // even for 10.05 to 10.15, which lies wholly past the end, and the span keeps its full length.
    // Clip 8 to 12 overshoots by 2 s, so it is told and its second half is left empty.
    struct Case {
        double start, end;
        std::string told;  // empty: nothing missing
        std::vector<Span> spans;
    } cases[] = {
        {1, 10, "", {{0, 9, 1, 10}}},
        {9, 10.1, "", {{0, 1.1, 9, 10.1}}},
        {10.05, 10.15, "", {{0, 0.1, 10.05, 10.15}}},
        {0.9, 3, "", {{0, 2.1, 0.9, 3}}},  // the picture starts at 1 s
        {8, 12, "fala.mp4 não tem imagem de 10,00 s a 12,00 s, trecho que o projeto usa; o arquivo mudou ou ficou mais curto.",
         {{0, 2, 8, 10}, {2, 4, -1, -1}}},
        {10.5, 11, "fala.mp4 não tem imagem de 10,50 s a 11,00 s, trecho que o projeto usa; o arquivo mudou ou ficou mais curto.",
         {{0, 0.5, -1, -1}}},
        {0, 2, "fala.mp4 não tem imagem de 0,00 s a 1,00 s, trecho que o projeto usa; o arquivo mudou ou ficou mais curto.",
         {{0, 1, -1, -1}, {1, 2, 1, 2}}},
    };
    for (const Case& c : cases) {
        Media m;
        MediaInfo info = movie(10);
        info.video->range = {ticks(1), ticks(9)};
        m.add("fala.mp4", info);
        Built b = build(project({clip(c.start, c.end)}), m.services());
        // An empty sentence stands for an empty list; a list holding one empty string would not
        // match.
        EXPECT_EQ(b.missing, c.told.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.told})
            << c.start << "–" << c.end;
        EXPECT_EQ(spans(b.composition.track(2)), c.spans) << c.start << "–" << c.end;
    }
    // One sentence for a file however many clips lack the same stretch.
    Media m;
    m.add("fala.mp4", movie(2));
    // Both 0 to 5 clips lack the same 2 to 5 s and share one sentence; 3 to 4 is a different
    // stretch and gets its own.
    EXPECT_EQ(build(project({clip(0, 5), clip(0, 5), clip(3, 4)}), m.services()).missing.size(), 2u);
}

TEST(Build, clipsWithTimesNoVideoHoldsTakeNoTime) {
    Media m;
    m.add("fala.mp4", movie(10));
    // The first clip is far too long. The second has no length at all: doubles near 1e17 are 16
    // apart, so adding 1 changes nothing. Both drop out without taking a slot, and the last clip
    // starts at 0.
    Built b = build(project({clip(0, 6e14), clip(1e17, 1e17 + 1), clip(4, 5)}), m.services());
    EXPECT_EQ(spans(b.composition.track(2)), (std::vector<Span>{{0, 1, 4, 5}}));
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 1, 4, 5}}));
    EXPECT_DOUBLE_EQ(b.duration, 1);
}

TEST(Build, silenceUnderAnEndlesslySlowClipStopsAtTheLongestFill) {
    Media m;
    // The false gives the file no sound, so the voice track has to be filled with silence for the
    // clip's whole slot.
    m.add("fala.mp4", movie(10, {1920, 1080}, false));
    Clip slow = clip(0, 100);
    slow.speed = 1e-9;  // 100 s stretched over three thousand years
    Built b = build(project({slow}), m.services());
    const Track& sound = b.composition.track(kVoiceTrack);
    EXPECT_EQ(sound.end(), Composer::kLongestFill);
    // Silence is laid as repeated pieces of kSilenceLength. Without the cap on the fill, a slot
    // this long would need an enormous number of them.
    EXPECT_EQ(sound.segments().size(), size_t(Composer::kLongestFill / Composer::kSilenceLength));
}

TEST(Build, aSilentFileBetweenSoundingClipsGetsSilenceOnTheVoiceTrack) {
    Media m;
    m.add("fala.mp4", movie(20)).add("mudo.mp4", movie(20, {1080, 1920}, false));
    Built b = build(project({clip(0, 2), clip(0, 3, "mudo.mp4"), clip(5, 6)}), m.services());
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 2, 0, 2}, {2, 5, 0, 3}, {5, 6, 5, 6}}));
    const Segment& gap = b.composition.track(kVoiceTrack).segments()[1];
    // The span alone looks like ordinary sound from 0 to 3 s; the asset's silent flag is what
    // tells it from a real file.
    EXPECT_TRUE(b.composition.assets[size_t(gap.source->asset)].silent);
}

TEST(Build, soundLongerThanThePictureFillsTheClipsSlotAndNoMore) {
    Media m;
    MediaInfo info = movie(10);
    // The sound outlasts the picture by 2 s, just enough for the 8 to 12 clip, so no silence is
    // needed in its slot.
    info.audio->range = {0, ticks(12)};
    m.add("fala.mp4", info);
    Built b = build(project({clip(8, 12), clip(0, 1)}), m.services());
    // The picture stops at 10 s of source; the sound plays on to the slot's end.
    EXPECT_EQ(voice(b), (std::vector<Span>{{0, 4, 8, 12}, {4, 5, 0, 1}}));
    // Equal ends mean the longer sound did not push the voice track past the picture.
    EXPECT_EQ(b.composition.track(kVoiceTrack).end(), b.composition.track(2).end());
}

TEST(Build, aPodcastLaysEveryClipTwiceWithIdenticalTiming) {
    Media m;
    m.add("fala.mp4", movie(20));
    Project p = project({clip(2, 5), clip(8, 9)});
    // An uneven speed makes the slot length a division, 3 s / 1.5 = 2 s, so a difference in
    // rounding between the two layers would show.
    p.clips[0].speed = 1.5;
    p.podcast = true;
    Built b = build(p, m.services());
    ASSERT_EQ(b.composition.tracks.size(), 3u);
    EXPECT_EQ(spans(b.composition.track(2)), spans(b.composition.track(3)));
}

TEST(Build, treatedVoiceReplacesTheFilesSoundAndEffectWithoutEnhancementWhenVoiceIsOff) {
    // Logs which treatment the build asks for. Either way the answer is the same file, so the log
    // is what tells the two calls apart.
    struct Treatment : VoiceTreatment {
        std::vector<std::string> calls;
        std::optional<Url> enhanced(const Url&) override {
            calls.push_back("enhanced");
            return file("limpa.m4a");
        }
        std::optional<Url> styled(const Url&, VoiceEffect, bool enhance) override {
            calls.push_back(enhance ? "styled+enhanced" : "styled");
            return file("limpa.m4a");
        }
    };
    Media m;
    MediaInfo treated;
    treated.audio = MediaInfo::Audio{{0, ticks(20)}};
    m.add("fala.mp4", movie(20)).add("limpa.m4a", treated);
    auto treatment = std::make_shared<Treatment>();
    Services s = m.services();
    // The build and the test share this object, so calls from all three builds below gather in one
    // list.
    s.voice = treatment;

    Project p = project({clip(2, 5)});
    p.voice = true;
    Built b = build(p, s);
    const Segment& heard = b.composition.track(kVoiceTrack).segments()[0];
    EXPECT_EQ(b.composition.assets[size_t(heard.source->asset)].url, file("limpa.m4a"));

    // With an effect chosen and voice unset, styled is called with enhance false.
    p.voice = std::nullopt, p.voiceFX = VoiceEffect::robot;
    build(p, s);
    p.voice = false, p.voiceFX = std::nullopt;
    build(p, s);
    // Two entries after three builds: the last one has voice off and no effect, so it asks for
    // nothing.
    EXPECT_EQ(treatment->calls, (std::vector<std::string>{"enhanced", "styled"}));
}

TEST(Build, fortyClipsOverThreeFilesMakeThreeVideoTracks) {
    Media m;
    m.add("fala.mp4", movie(300)).add("b.mp4", movie(300)).add("c.mp4", movie(300));
    std::vector<Clip> clips;
    const char* names[] = {"fala.mp4", "b.mp4", "c.mp4"};
    for (int i = 0; i < 40; ++i) clips.push_back(clip(i * 5, i * 5 + 4, names[i % 3]));
    Built b = build(project(clips), m.services());
    // Three files give three picture tracks, and the voice track makes four, however often the
    // clips alternate. Forty clips of 4 s add up to 160 s.
    EXPECT_EQ(b.composition.tracks.size(), 4u);
    EXPECT_NEAR(seconds(b.composition.duration()), 160, 1e-9);
}

}  // namespace
TEST(Build, everyEffectAndLookIsDrawn) {
    Media m;
    m.add("fala.mp4", movie(10));
    Clip a = clip(0, 1), b = clip(1, 2), c = clip(2, 3), d = clip(3, 4);
    a.effect = VideoEffect::shake, b.effect = VideoEffect::shake, c.effect = VideoEffect::bw, d.effect = VideoEffect::vhs;
    Project p = project({a, b, c, d});
    Built plain = build(p, m.services());
    // Motion, stage and filters together draw every effect.
    EXPECT_TRUE(plain.notDrawn.empty());
    EXPECT_FALSE(plain.effects.empty());
    // Only the black-and-white clip stays, so the color look and its grain are tested on top of a
    // clip effect.
    p.clips = {c};
    ColorAdjust look;
    look.look = "noir";
    look.grain = 0.5;
    p.color = look;
    EXPECT_TRUE(build(p, m.services()).notDrawn.empty());
}

// A movie overlay that does not read, or holds no picture, is told and left
// out; the rest is built.
TEST(Build, aMovieOverlayThatDoesNotReadIsToldAndLeftOut) {
    Media m;
    m.add("fala.mp4", movie(10)).add("som.m4a", MediaInfo{std::nullopt, MediaInfo::Audio{{0, ticks(2)}}});
    Project p = project({clip(0, 3)});
    Overlay missing, sound;
    missing.kind = Overlay::Kind::media, missing.media = file("sumiu.mp4"), missing.duration = 1;
    // Copies the first overlay, so the two differ only in their file: one is not registered at
    // all, the other has sound but no picture. Each failure has its own sentence, in overlay
    // order.
    sound = missing, sound.media = file("som.m4a");
    p.overlays = {missing, sound};
    Built b = build(p, m.services());
    EXPECT_EQ(b.notDrawn, (std::vector<std::string>{"O vídeo sobreposto sumiu.mp4 não pôde ser aberto e ficou fora do vídeo.",
                                                    "O vídeo sobreposto som.m4a não tem imagem e ficou fora do vídeo."}));
    EXPECT_EQ(b.composition.tracks.size(), 2u);  // the voice's and the picture's: no lane
}

TEST(Build, videoAndMotionLanesNotDrawnAreTold) {
    Media m;
    m.add("fala.mp4", movie(10)).add("outro.mp4", movie(2));
    Project p = project({clip(0, 3)});
    Overlay video, keyed, motion;
    video.kind = Overlay::Kind::media, video.media = file("outro.mp4"), video.duration = 1;
    // Same movie and timing as the plain overlay; the chroma color alone makes it undrawable here.
    keyed = video, keyed.chroma = "#00FF00";
    motion.kind = Overlay::Kind::motion, motion.duration = 1;
    p.overlays = {video, keyed, motion};
    // The keyed copy and the motion movie come from engines this build lacks;
    // the plain movie is drawn.
    Built b = build(p, m.services());
    EXPECT_EQ(b.notDrawn, (std::vector<std::string>{
                              "O vídeo sobreposto outro.mp4 pede recorte ou forma de janela, que ainda não são feitos nesta versão.",
                              "Os motions ainda não são desenhados nesta versão."}));
    // Voice, main picture and one lane for the plain movie; the two overlays that were told get no
    // track.
    EXPECT_EQ(b.composition.tracks.size(), 3u);

    Services none = m.services();
    none.lanes = std::make_shared<NoMediaLanes>();
    // Without a lanes service, the plain and the keyed movie fall under one general sentence, and
    // the keyed one is no longer told on its own.
    EXPECT_EQ(build(p, none).notDrawn,
              (std::vector<std::string>{"Os vídeos sobrepostos (mídia, remix e react) ainda não são desenhados nesta versão.",
                                        "Os motions ainda não são desenhados nesta versão."}));
    p.overlays = {};
    EXPECT_TRUE(build(p, m.services()).notDrawn.empty());
}

}  // namespace tovik::compose_test

namespace tovik::compose_test {

// A reversed clip whose copy is gone plays the copy made again; one whose
// copy is there is never asked about by the build's probe.
struct Reverser : ReversedCopies {
    std::vector<std::pair<std::string, Reverso>> asked;
    std::optional<Url> restored(const Url& copy, const Url& source, const Reverso& r) override {
        // Records the missing copy and the file it was made from as "copy<source", so one string
        // checks both arguments.
        asked.emplace_back(copy.lastComponent() + "<" + source.lastComponent(), r);
        return file("de novo.mov");
    }
};

TEST(Build, aReversedClipWhoseCopyIsGoneIsReversedAgain) {
    Media m;
    m.add("fala.mp4", movie(10)).add("de novo.mov", movie(2, {1920, 1080}, false));
    Clip backwards = clip(0, 2, "sumiu.mov");
    // The first member is left unset, and the expected request below shows that the project's own
    // source, fala.mp4, is then the file to reverse.
    backwards.reverso = Reverso{std::nullopt, 3, 5};
    Project p = project({clip(0, 1), backwards});

    // Without a reverser the missing copy fails the build, as a missing source does.
    EXPECT_THROW(build(p, m.services()), TovikError);

    Services s = m.services();
    auto reverser = std::make_shared<Reverser>();
    s.reversed = reverser;
    const Built b = build(p, s);
    // Asked once, for the missing copy; the ordinary clip from fala.mp4 causes no request.
    ASSERT_EQ(reverser->asked.size(), 1u);
    EXPECT_EQ(reverser->asked[0].first, "sumiu.mov<fala.mp4");
    EXPECT_EQ(reverser->asked[0].second, (Reverso{std::nullopt, 3, 5}));
    bool plays = false;
    for (const Asset& a : b.composition.assets) plays = plays || a.url == file("de novo.mov");
    EXPECT_TRUE(plays);
    // 1 s of the first clip plus 2 s of the remade copy: the replacement keeps the clip's length.
    EXPECT_NEAR(b.duration, 3, 1e-9);
}

// The background is replaced in the part of the source the clips play; the
// copy's time 0 is that part's start.
struct PartProcessing : UnprocessedVideo {
    std::vector<std::pair<double, double>> asked;
    std::optional<Part> backdrop(const Url&, const Background&, double from, double to) override {
        asked.emplace_back(from, to);
        // The copy starts at 4 s of the source, a little before the 4.2 asked for, so clip times
        // must be shifted by the returned start and not by the requested one.
        return Part{file("fundo.mov"), 4};
    }
};

TEST(Build, aNewBackgroundCoversOnlyThePartTheClipsPlay) {
    Media m;
    // The copy covers 4 s to 7.5 s of the source, enough for the last clip's end at 7 s.
    m.add("fala.mp4", movie(30)).add("fundo.mov", movie(3.5, {1080, 1920}, false));
    Project p = project({clip(4.2, 5), clip(6, 7)});
    p.background = Background{};
    Services s = m.services();
    auto processing = std::make_shared<PartProcessing>();
    s.processing = processing;
    const Built b = build(p, s);
    // One request from the first clip's start to the last one's end, including the unused second
    // between 5 and 6, and not one request per clip.
    EXPECT_EQ(processing->asked, (std::vector<std::pair<double, double>>{{4.2, 7}}));
    // The first video track plays the copy at source time − 4.
    const Track* video = nullptr;
    for (const Track& t : b.composition.tracks)
        if (t.kind() == MediaKind::video && !video) video = &t;
    // A fatal check, since the pointer is dereferenced next.
    ASSERT_NE(video, nullptr);
    const auto played = spans(*video);
    ASSERT_EQ(played.size(), 2u);
    // 4.2 − 4 = 0.2 and 5 − 4 = 1; the second clip, 6 to 7, becomes 2 to 3.
    EXPECT_NEAR(played[0].sourceFrom, 0.2, 1e-3);
    EXPECT_NEAR(played[0].sourceTo, 1.0, 1e-3);
    EXPECT_NEAR(played[1].sourceFrom, 2.0, 1e-3);
    EXPECT_NEAR(played[1].sourceTo, 3.0, 1e-3);
    // No clip plays this file, so there is no span at all, rather than one of zero length.
    EXPECT_EQ(usedSpan(p, file("outro.mp4")), std::nullopt);
}

}  // namespace tovik::compose_test
