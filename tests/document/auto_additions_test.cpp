/*
 * Checks the edits a project can work out for itself: zooms on keywords, beats and slow stretches,
 * B-roll, sound effects, alternating zoom and an end card. The zoom and B-roll functions hand back
 * new overlays anchored in source time, so the tests map them through `timelineTime` before
 * comparing and append them themselves where the result matters. `alternateZoom` and
 * `toggleEndCard` change the project in place, and their tests compare it with a copy taken
 * before.
 */
#include "document/auto_additions.h"
#include "document/checkup.h"

#include "project_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tovik {
namespace {

Clip clip(double start, double end, std::optional<Url> file = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.file = file;
    return c;
}

// Without an end the word lasts 0.3 s. The emphasis flag is what makes it a keyword.
Word keyword(double start, double end = -1) {
    Word w{"palavra", start, end < 0 ? start + 0.3 : end};
    w.emphasis = true;
    return w;
}

Overlay overlayAt(Overlay::Kind kind, double sourceStart, double duration) {
    Overlay o;
    o.kind = kind, o.sourceStart = sourceStart, o.duration = duration;
    return o;
}

// One plain clip of the main video, so source time is timeline time.
Project plain(double length) {
    Project p;
    p.source = fixture::media("fala.mov");
    p.clips = {clip(0, length)};
    return p;
}

std::vector<double> timelineStarts(const Project& p, const std::vector<Overlay>& made) {
    std::vector<double> starts;
    // An overlay whose source moment is not on the timeline counts as -1, so it shows up as a
    // wrong time and not as a missing entry.
    for (const auto& o : made) starts.push_back(p.timelineTime(o.sourceStart, o.file).value_or(-1));
    return starts;
}

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what) {
    // A different count ends this helper at once, because the loop would otherwise read past the
    // shorter list.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " #" << i;
}

// A new zoom starts 1 ms after the word and lasts 0.8 s, so a word at 2 takes 2.001–2.801. That is
// why an old zoom at 2.801 is just clear, while one at 2.7 is not. Looking back, a gap of 0.2 s
// after the last zoom is too short and 0.31 s is enough. New zooms block later ones by the same
// rule: 2.5 falls inside the first, and 3.2 is 0.4 s past its end.
TEST(KeywordZooms, keepClearOfExistingAndNewZooms) {
    struct Case {
        const char* what;
        std::vector<double> keywords;         // emphasised word starts
        std::vector<std::pair<double, double>> zooms;  // existing zooms: start, duration
        std::vector<double> expected;          // timeline starts of the new zooms
    } cases[] = {
        {"a lone keyword", {2}, {}, {2.001}},
        {"0.2 s after a zoom's end is within the look-back", {3}, {{2, 0.8}}, {}},
        {"0.31 s after a zoom's end is clear", {3.11}, {{2, 0.8}}, {3.111}},
        {"a zoom starting within 0.8 s ahead blocks", {2}, {{2.7, 0.5}}, {}},
        {"a zoom starting 0.8 s ahead does not", {2}, {{2.801, 0.5}}, {2.001}},
        {"two keywords 0.5 s apart give one zoom", {2, 2.5}, {}, {2.001}},
        {"keywords 1.2 s apart give two", {2, 3.2}, {}, {2.001, 3.201}},
    };
    for (const auto& c : cases) {
        Project p = plain(20);
        for (double t : c.keywords) p.words.push_back(keyword(t));
        for (auto [start, length] : c.zooms) p.overlays.push_back(overlayAt(Overlay::Kind::zoom, start, length));
        expectTimes(timelineStarts(p, p.keywordZooms()), c.expected, c.what);
    }
}

TEST(KeywordZooms, areAnchoredAtTheSourcePlaceOfTheWord) {
    Project p;
    p.source = fixture::media("fala.mov");
    Url other = fixture::media("b.mov");
    p.clips = {clip(0, 2), clip(10, 20, other)};
    // At double speed the extra millisecond on the timeline is 2 ms of source, which gives the
    // start of 14.002 below.
    p.clips[1].speed = 2;
    Word w = keyword(14, 14.5);  // plays at 2 + 4 / 2 = 4 s
    w.file = other;
    p.words = {Word{"normal", 0.5, 0.8}, w};
    p.overlays.push_back(overlayAt(Overlay::Kind::text, 3.8, 1));  // texts do not block zooms

    auto made = p.keywordZooms();
    ASSERT_EQ(made.size(), 1u);
    Overlay expected;
    expected.id = made[0].id;
    expected.kind = Overlay::Kind::zoom, expected.file = other, expected.duration = 0.8;
    expected.y = 0.75, expected.scale = 1.2;
    // The id and the start are copied from the result so that the comparison covers every other
    // field. The start is then checked on its own with a tolerance.
    expected.sourceStart = made[0].sourceStart;
    EXPECT_EQ(made[0], expected);
    EXPECT_NEAR(made[0].sourceStart, 14.002, 1e-9);
    EXPECT_NE(made[0].id, p.overlays[0].id);
}

// Beats are repeated every `length` seconds up to the timeline's end, and the spacing counts from
// the last zoom that was really placed. With beats at 3, 4 and 4.8, the one at 4 is 1 s after 3
// and is skipped, and 4.8 is then 1.8 s after 3 and is taken. The second row gives its beats out
// of order, yet the zooms must come out by time.
TEST(BeatZooms, repeatTheLoopAndKeepTheirSpacing) {
    struct Case {
        const char* what;
        std::vector<double> beats;
        double length;
        std::vector<std::pair<double, double>> zooms;  // existing: start, duration
        std::vector<double> expected;
    } cases[] = {
        // At 0, 10 and 20 s; 0.2 is too early, 24.8 lies in the last 0.3 s, and
        // the beat 1 s after a zoom is within the 1.5 s spacing.
        {"a 10 s loop on 25 s", {0.2, 3, 4, 4.8}, 10, {}, {3, 4.8, 10.2, 13, 14.8, 20.2, 23}},
        // 10.2 is blocked by the zoom at 9.8 to 10.1 and does not move `last`,
        // so 11.2 is still 6.4 s after 4.8 and goes in.
        {"an existing zoom blocks a beat", {3, 4.8, 0.2, 1.2}, 10, {{9.8, 0.3}}, {1.2, 3, 4.8, 11.2, 13, 14.8, 20.2, 23}},
        {"exactly 0.5 s is late enough", {0.5}, 30, {}, {0.5}},
        {"no beats", {}, 10, {}, {}},
        {"no length", {3}, 0, {}, {}},
        {"a NaN beat drops out", {NAN, 3}, 30, {}, {3}},
    };
    for (const auto& c : cases) {
        Project p = plain(25);
        for (auto [start, length] : c.zooms) p.overlays.push_back(overlayAt(Overlay::Kind::zoom, start, length));
        auto made = p.beatZooms(c.beats, c.length, 1.5);
        // Unlike keyword zooms these start on the beat itself, without the extra millisecond.
        expectTimes(timelineStarts(p, made), c.expected, c.what);
        for (const auto& o : made) {
            EXPECT_EQ(o.kind, Overlay::Kind::zoom);
            EXPECT_EQ(o.duration, 0.3);
            EXPECT_EQ(o.scale, 1.08);
            EXPECT_EQ(o.y, 0.75);
        }
    }
}

TEST(BeatZooms, giveNothingWithoutATimeline) {
    Project empty;
    EXPECT_TRUE(empty.beatZooms({1, 2, 3}, 4, 1.5).empty());
    // A loop far shorter than any music file would never finish repeating.
    EXPECT_TRUE(plain(60).beatZooms({0}, 1e-300, 1.5).empty());
}

// The rhythm's zooms change what the check-up measures: after them its line
// passes, with no zoom more than it needs, each in a stretch that had none.
TEST(RhythmZooms, makeTheCheckupsRhythmPassWithTheFewestZooms) {
    struct Case {
        const char* what;
        std::vector<double> cuts;  // clip ends on one source
        std::vector<double> media; // starts of media overlays
        std::size_t made;
        std::vector<double> starts;
    };
    // The totals fit one change for each 4 s begun, with clips and media overlays counted as well:
    // 20 s needs 5, so one clip gets 4 zooms and two clips get 3. Each zoom starts 0.4 s before
    // the middle of the longest stretch left: 10 - 0.4 = 9.6, then 5 - 0.4 = 4.6, 14.6 and 2.1.
    // The starts are listed in the order of placing, not by time.
    const std::vector<Case> cases = {
        {"already every 4 s", {4, 8, 12}, {}, 0, {}},
        {"one long clip of 20 s", {20}, {}, 4, {9.6, 4.6, 14.6, 2.1}},
        {"two clips of 10 s", {10, 20}, {}, 3, {4.6, 14.6, 2.1}},
        {"a media overlay counts", {20}, {10}, 3, {4.6, 14.6, 2.1}},
        {"41 s needs 11 changes", {41}, {}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = plain(1);
        p.clips.clear();
        double from = 0;
        // Each clip begins where the one before ended, so source time stays equal to timeline time
        // across the cuts.
        for (double end : c.cuts) p.clips.push_back(clip(from, end)), from = end;
        for (double at : c.media) {
            Overlay o = overlayAt(Overlay::Kind::media, at, 2);
            o.media = fixture::media("foto.png");
            p.overlays.push_back(o);
        }
        const std::vector<Overlay> made = rhythmZooms(p);
        EXPECT_EQ(made.size(), c.made);
        for (const Overlay& o : made) EXPECT_EQ(o.kind, Overlay::Kind::zoom);
        if (!c.starts.empty()) expectTimes(timelineStarts(p, made), c.starts, c.what);
        p.overlays.insert(p.overlays.end(), made.begin(), made.end());
        const auto checks = p.checkup();
        const auto rhythm = std::find_if(checks.begin(), checks.end(), [](const Project::Check& k) {
            // The line is found by the fix it offers, so its wording can change without breaking
            // the test.
            return k.fix == Project::Check::Fix::rhythm;
        });
        ASSERT_NE(rhythm, checks.end());
        EXPECT_TRUE(rhythm->ok) << rhythm->title;
        EXPECT_TRUE(rhythmZooms(p).empty());  // a second press adds nothing
    }
}

// Counting starts at zero, so the second and fourth clips get 1.15. The others are emptied, even
// where a scale was set by hand, so switching off cannot bring the 1.3 back.
TEST(AlternateZoom, setsEverySecondClipAndClearsHandMadeScales) {
    Project p = plain(1);
    p.clips = {clip(0, 1), clip(1, 2), clip(2, 3), clip(3, 4)};
    p.clips[0].scale = 1.3;
    p.clips[2].transition = Transition::fade;
    Project before = p;

    p.alternateZoom(true);
    std::vector<std::optional<double>> on = {std::nullopt, 1.15, std::nullopt, 1.15};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.clips[i].scale, on[i]) << i;
    EXPECT_EQ(p.clips[2].transition, Transition::fade);

    p.clips[0].scale = 1.3;
    p.alternateZoom(false);
    for (auto& c : before.clips) c.scale = std::nullopt;
    // The copy differs only by its emptied scales, so this also shows that transitions and all
    // other fields were left alone.
    EXPECT_EQ(p, before);
}

// A pick is a start, an end, the media and the media's length. The overlay lasts the shortest of 3
// s, the span and the media, and the pick is dropped if the span or the media is under 1.2 s. In
// the sorted row, 5 gives 5–8, so 6 overlaps it and 8.01 just fits.
TEST(PlaceBroll, keepsPicksThatFitAndDoNotOverlap) {
    const Url m = fixture::media("broll.mov");
    struct Case {
        const char* what;
        std::vector<Project::BrollPick> picks;
        std::vector<std::pair<double, double>> expected;  // timeline start, duration
    } cases[] = {
        {"starting before 2 s", {{1.9, 5, m, 5}}, {}},
        {"a span under 1.2 s", {{4, 5.1, m, 10}}, {}},
        {"a media under 1.2 s", {{4, 10, m, 1.1}}, {}},
        {"a long pick lasts 3 s", {{10, 20, m, 6}}, {{10, 3}}},
        {"a short media sets the length", {{10, 20, m, 1.5}}, {{10, 1.5}}},
        {"sorted, then an overlapping pick dropped", {{8.01, 12, m, 10}, {5, 9, m, 10}, {6, 9, m, 10}}, {{5, 3}, {8.01, 3}}},
        {"a NaN length", {{4, 10, m, NAN}}, {}},
        {"beyond the end", {{30, 40, m, 10}}, {}},
    };
    for (const auto& c : cases) {
        Project p = plain(25);
        auto made = p.placeBroll(c.picks);
        ASSERT_EQ(made.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < made.size(); ++i) {
            // B-roll starts 1 ms after the pick, as keyword zooms do after their word.
            EXPECT_NEAR(p.timelineTime(made[i].sourceStart, made[i].file).value_or(-1), c.expected[i].first + 0.001,
                        1e-9)
                << c.what;
            EXPECT_EQ(made[i].duration, c.expected[i].second) << c.what;
        }
    }
}

TEST(PlaceBroll, makesASplitMediaOverlayAndRespectsExistingMedia) {
    const Url m = fixture::media("broll.mov");
    Project p = plain(25);
    p.overlays.push_back(overlayAt(Overlay::Kind::media, 4, 2));  // 4 to 6
    p.overlays.push_back(overlayAt(Overlay::Kind::zoom, 10, 2));  // zooms do not block B-roll
    // The first pick would begin inside the media that runs from 4 to 6 and is dropped.
    auto made = p.placeBroll({{5.5, 9, m, 10}, {10, 14, m, 10}});
    ASSERT_EQ(made.size(), 1u);
    Overlay expected;
    expected.id = made[0].id;
    expected.kind = Overlay::Kind::media, expected.sourceStart = 10.001, expected.duration = 3;
    expected.y = 0.75, expected.scale = 1.25, expected.media = m, expected.mediaStart = 0;
    expected.layout = MediaLayout::split;
    EXPECT_EQ(made[0], expected);
}

// The clips lie at 0–4, 4–8 and 8–12 on the timeline, so source time 12 is 6 and source time 7 is
// not played. A "vush" comes 0.15 s ahead of what it announces: 3.85 for the cut at 4 and 5.85 for
// the zoom at 6. The zoom at 0.1 would give a negative time and is held at 0. The third clip has
// no transition, so its cut is silent.
TEST(AutoSounds, followOverlaysCutsAndKeywordsInTimeOrder) {
    Project p;
    p.source = fixture::media("fala.mov");
    p.clips = {clip(0, 4), clip(10, 14), clip(20, 24)};
    p.clips[0].transition = Transition::fade;      // the first clip never whooshes
    p.clips[1].transition = Transition::dissolve;  // cut at 4 s
    p.words = {keyword(0.5, 0.8), Word{"e", 1, 1.2}};
    p.overlays = {
        overlayAt(Overlay::Kind::zoom, 12, 1),     // timeline 6
        overlayAt(Overlay::Kind::text, 0.5, 1),    // timeline 0.5, with the keyword
        overlayAt(Overlay::Kind::sound, 1, 1),     // sounds make no sound effect
        overlayAt(Overlay::Kind::media, 7, 1),     // cut out
        overlayAt(Overlay::Kind::zoom, 0.1, 1),    // whoosh held at 0
    };
    std::vector<Project::AutoSound> expected = {
        {0, "vush"}, {0.5, "pop"}, {0.5, "ding"}, {3.85, "vush"}, {5.85, "vush"},
    };
    auto sounds = p.autoSounds();
    ASSERT_EQ(sounds.size(), expected.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_NEAR(sounds[i].t, expected[i].t, 1e-9) << i;
        EXPECT_EQ(sounds[i].name, expected[i].name) << i;
    }
    EXPECT_TRUE(Project{}.autoSounds().empty());
}

// The card copies the last clip's file, place and scale, but it is silent and has no transition.
TEST(EndCard, holdsTheLastFrameAndTogglesBack) {
    Project p = plain(1);
    // The clip is 0.02 s long, shorter than one frame of 1/30 s, so the card holds the whole clip
    // instead of reaching back before its start.
    Clip last = clip(5, 5.02, fixture::media("a.mov"));
    last.x = 0.4, last.y = 0.6, last.scale = 1.1, last.transition = Transition::fade, last.volume = 0.7;
    p.clips.push_back(last);
    const Project before = p;

    p.toggleEndCard(2.5, 1.0 / 30);
    ASSERT_EQ(p.clips.size(), 3u);
    // This refers to an element of `clips`, so it must not be read after the second toggle, which
    // removes the card.
    const Clip& card = p.clips.back();
    Clip expected;
    expected.id = card.id;
    expected.start = 5, expected.end = 5.02, expected.file = last.file;
    expected.x = 0.4, expected.y = 0.6, expected.scale = 1.1;
    expected.volume = 0, expected.speed = card.speed, expected.card = true;
    EXPECT_EQ(card, expected);
    EXPECT_NE(card.id, last.id);
    // The length is made by speed alone: 0.02 s of source at 0.02 / 2.5 = 0.008 lasts 2.5 s.
    EXPECT_NEAR(*card.speed, 0.02 / 2.5, 1e-12);
    EXPECT_NEAR(card.duration(), 2.5, 1e-9);

    p.toggleEndCard(2.5, 1.0 / 30);
    EXPECT_EQ(p, before);
}

TEST(EndCard, takesOneFrameOfALongClip) {
    Project p = plain(10);
    p.toggleEndCard(2.5, 1.0 / 30);
    ASSERT_EQ(p.clips.size(), 2u);
    EXPECT_NEAR(p.clips[1].start, 10 - 1.0 / 30, 1e-12);
    EXPECT_NEAR(p.duration(), 12.5, 1e-9);
}

TEST(EndCard, isNotMadeWhenThereIsNothingToHold) {
    Project empty;
    empty.toggleEndCard(2.5, 1.0 / 30);
    EXPECT_TRUE(empty.clips.empty());

    // A zero-length last clip or zero seconds would give a speed of 0 or infinity.
    Project zero = plain(3);
    zero.clips.push_back(clip(4, 4));
    Project noTime = plain(3);
    for (auto [project, seconds] : {std::pair{zero, 2.5}, std::pair{noTime, 0.0}}) {
        Project changed = project;
        changed.toggleEndCard(seconds, 1.0 / 30);
        // The whole project is compared, so a refused card may not leave any trace in it.
        EXPECT_EQ(changed, project);
    }
}

}  // namespace
}  // namespace tovik
