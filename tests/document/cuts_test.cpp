/*
 * Builds small projects, runs one timeline edit on each and compares the source ranges of the
 * clips that remain. Two clocks are in play: a clip's start and end are seconds of its source
 * file, while removeRange, split, freeze and copyToStart take timeline seconds, and a clip's speed
 * converts between the two. keepOnly and cutOut work in source seconds on one file, where an
 * absent file means the project's main video. Bad numbers must leave the clips as they were, and
 * leftovers of a few hundredths of a second must not become clips.
 */
#include "document/project.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tovik {
namespace {

using Range = std::pair<double, double>;
// NaN compares false with every number, so a range check can let it through or stop it depending
// on how the comparison is written. That is why it is passed in as a time, a length and a limit.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Without a file the clip plays the project's main video, and without a speed one source second
// lasts one timeline second.
Clip clip(double start, double end, std::optional<double> speed = std::nullopt,
          std::optional<Url> file = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed, c.file = file;
    return c;
}

Project withClips(std::vector<Clip> clips) {
    Project p;
    p.source = Url::file("/v/fala.mov");
    p.clips = std::move(clips);
    return p;
}

// The list follows play order, so one comparison covers both the cut points and the sequence of
// the clips.
std::vector<Range> sourceRanges(const Project& p) {
    std::vector<Range> list;
    for (const Clip& c : p.clips) list.emplace_back(c.start, c.end);
    return list;
}

// The words share one text because the edits here look at time, confidence and file.
Word word(double start, double end, std::optional<double> confidence = std::nullopt,
          std::optional<Url> file = std::nullopt) {
    Word w{"w", start, end};
    w.confidence = confidence, w.file = file;
    return w;
}

TEST(Cuts, keepOnlyMakesPiecesInRangeOrderAndDropsSlivers) {
    Project p = withClips({clip(0, 10)});
    p.clips[0].transition = Transition::fade;
    Uuid id = p.clips[0].id;
    // The last range is clamped to 9.97..10, a sliver of 0.03 s, and goes. The hole of 0.02 s
    // between the first two ranges stays a real cut: close ranges are not merged.
    p.keepOnly({{1, 2}, {2.02, 5}, {9.97, 20}}, std::nullopt);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{1, 2}, {2.02, 5}}));
    // The first piece stands for the old clip and keeps its id and transition. A later piece needs
    // an id of its own, and no transition, or the fade would play again at the new cut.
    EXPECT_EQ(p.clips[0].id, id);
    EXPECT_EQ(p.clips[0].transition, Transition::fade);
    EXPECT_NE(p.clips[1].id, id);
    EXPECT_EQ(p.clips[1].transition, std::nullopt);

    Project unsorted = withClips({clip(0, 10)});
    // Ranges play in the order given, so a caller can reorder material; sorting them here would
    // break that.
    unsorted.keepOnly({{6, 7}, {1, 2}}, std::nullopt);
    EXPECT_EQ(sourceRanges(unsorted), (std::vector<Range>{{6, 7}, {1, 2}}));
}

TEST(Cuts, keepOnlyVisitsEveryRangeThatReachesAClip) {
    // A long range early in the list still reaches the later clips.
    Project p = withClips({clip(0, 10), clip(20, 30), clip(40, 50)});
    // Pieces come clip by clip, and in range order within a clip. The range 5..45 yields 5..10,
    // 20..30 and 40..45, one piece per clip, and 6..7 is still visited after it although it lies
    // inside it.
    p.keepOnly({{1, 2}, {5, 45}, {6, 7}, {48, 60}}, std::nullopt);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{1, 2}, {5, 10}, {6, 7}, {20, 30}, {40, 45}, {48, 50}}));
}

TEST(Cuts, keepOnlyLeavesCardsAndOtherFilesAlone) {
    Url other = Url::file("/v/outra.mov");
    Project p = withClips({clip(0, 10), clip(0, 10, std::nullopt, other), clip(3, 4)});
    p.clips[2].card = true;
    Project before = p;
    // Clip 1 has the same times but another file, and clip 2 is a card of the main video, so both
    // must come through equal in every field.
    p.keepOnly({{1, 2}}, std::nullopt);
    ASSERT_EQ(p.clips.size(), 3u);
    EXPECT_EQ(p.clips[1], before.clips[1]);
    EXPECT_EQ(p.clips[2], before.clips[2]);

    p.keepOnly({}, other);  // an empty list removes the file's clips
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{1, 2}, {3, 4}}));
}

TEST(Cuts, keepOnlyAcceptsAClipsOwnFileAsTheFile) {
    Url other = Url::file("/v/outra.mov");
    Project p = withClips({clip(0, 10, std::nullopt, other), clip(0, 10, std::nullopt, other)});
    p.clips[0].card = true;
    // The file argument is a member of a clip in the very list being edited, so it must stay
    // readable while the list is rebuilt. The card keeps 0..10 even though its file matches.
    p.keepOnly({{1, 2}}, p.clips[0].file);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{0, 10}, {1, 2}}));
}

TEST(Cuts, cutOutKeepsTheComplement) {
    // Each case cuts one clip of 0..10. In the second, the ranges are unsorted and overlap: 3..4
    // and 3.5..5 act as 3..5, then 6..7 goes, which leaves 0..3, 5..6 and 7..10.
    struct Case {
        std::vector<Range> cut;
        std::vector<Range> left;
    } cases[] = {
        {{{3, 4}}, {{0, 3}, {4, 10}}},
        {{{6, 7}, {3, 4}, {3.5, 5}}, {{0, 3}, {5, 6}, {7, 10}}},
        {{{-5, 1}, {9, 50}}, {{1, 9}}},
        {{{nan, 4}, {3, 4}}, {{0, 3}, {4, 10}}},  // a range without a number cuts nothing
        {{{4, 3}, {6, 7}}, {{0, 6}, {7, 10}}},  // a reversed range cuts nothing
        {{}, {{0, 10}}},
    };
    for (const auto& c : cases) {
        Project p = withClips({clip(0, 10)});
        p.clips[0].transition = Transition::zoom;
        Clip before = p.clips[0];
        p.cutOut(c.cut, std::nullopt);
        EXPECT_EQ(sourceRanges(p), c.left) << ::testing::PrintToString(c.cut);
        EXPECT_EQ(p.clips[0].id, before.id);
        // With nothing to cut, the whole clip must compare equal, not just its times.
        if (c.cut.empty()) {
            EXPECT_EQ(p.clips[0], before);
        }
        if (p.clips.size() > 1) {
            EXPECT_NE(p.clips[1].id, before.id);
            EXPECT_EQ(p.clips[1].transition, std::nullopt);
        }
    }
    // Even an empty cut tidies the list: the 0.04 s clip is too short to stay, and the start at -1
    // is raised to 0 because a source has nothing before its first instant.
    Project blip = withClips({clip(0, 0.04), clip(-1, 3)});
    blip.cutOut({}, std::nullopt);
    EXPECT_EQ(sourceRanges(blip), (std::vector<Range>{{0, 3}}));
}

TEST(Cuts, cutInsideASpedUpClipKeepsWordsAligned) {
    Project p = withClips({clip(0, 10, 2)});
    p.words = {word(5, 5.5)};
    p.cutOut({{3, 4}}, std::nullopt);
    // The cut changes clips, not words: the word at 5 lies in the surviving part 4..10 and is
    // still found there.
    EXPECT_EQ(p.words.size(), 1u);
    EXPECT_EQ(p.timelineTime(5, std::nullopt), 2);  // 3 s at speed 2, then 1 s more
    EXPECT_EQ(p.timelineTime(3.5, std::nullopt), std::nullopt);
    // Nine source seconds remain, and at speed 2 they last 4.5.
    EXPECT_EQ(p.duration(), 4.5);
}

TEST(Cuts, ghostsAreUnsureWordsFarFromTheirNeighbours) {
    Url other = Url::file("/v/outra.mov");
    Project p;
    p.words = {word(0, 0.5, 0.95), word(3, 3.2, 0.5), word(5.3, 5.6, 0.5), word(8, 8.1), word(8.2, 8.3, 0.5)};
    // Word 1 has 2.5 s of quiet before it and 2.1 s after, word 2 has 2.1 s and 2.4 s. Word 3
    // carries no confidence, so it is not judged unsure, and word 4 is unsure but only 0.1 s from
    // word 3.
    EXPECT_EQ(p.ghosts(), (std::vector<int>{1, 2}));

    // A neighbour of another file does not count, nor does a close one.
    p.words = {word(0, 1, 0.5), word(1.1, 1.2, 0.3, other), word(1.5, 2, 0.95), word(9, 9.5)};
    // Only the adjacent entry in the list is looked at. Word 0 counts as alone because word 1 is
    // of another file, although word 2 of its own file starts just 0.5 s after it.
    EXPECT_EQ(p.ghosts(), (std::vector<int>{0, 1}));

    // Alone means 2 s or more of quiet on each side.
    for (auto [gap, ghost] : {std::pair{2.0, true}, {1.95, false}}) {
        // With a gap of 2 the words lie at 0..1, 3..3.5 and 5.5..6, so the limit itself still
        // counts as alone.
        p.words = {word(0, 1), word(1 + gap, 1.5 + gap, 0.5), word(1.5 + 2 * gap, 2 + 2 * gap)};
        EXPECT_EQ(p.ghosts(), ghost ? std::vector<int>{1} : std::vector<int>{}) << gap;
        p.words.erase(p.words.begin());
        EXPECT_EQ(p.ghosts(), ghost ? std::vector<int>{0} : std::vector<int>{}) << gap;  // the gap after alone decides
    }
}

TEST(Cuts, dropGhostsDeletesTheWordsAndCutsTheirSoundWhenAsked) {
    Url other = Url::file("/v/outra.mov");
    auto make = [&] {
        Project p = withClips({clip(0, 10), clip(0, 10, std::nullopt, other)});
        // One ghost per file: 3..3.2 in the main video and 6..6.5 in the other. Both clips cover
        // 0..10, so a cut applied to the wrong file would show in the ranges.
        p.words = {word(0, 0.5, 0.95), word(3, 3.2, 0.5), word(6, 6.5, 0.3, other), word(9, 9.5, 0.95, other)};
        return p;
    };
    Project kept = make();
    kept.dropGhosts(false);
    EXPECT_EQ(sourceRanges(kept), (std::vector<Range>{{0, 10}, {0, 10}}));
    ASSERT_EQ(kept.words.size(), 2u);
    EXPECT_EQ(kept.words[0].start, 0);
    EXPECT_EQ(kept.words[1].start, 9);

    Project cut = make();
    cut.dropGhosts(true);
    // Each ghost's span leaves only the clip of its own file, so neither clip has two holes.
    EXPECT_EQ(sourceRanges(cut), (std::vector<Range>{{0, 3}, {3.2, 10}, {0, 6}, {6.5, 10}}));
    EXPECT_EQ(cut.words.size(), 2u);
}

TEST(Cuts, removeRangeClosesTheGap) {
    Project p = withClips({clip(0, 10)});
    p.clips[0].transition = Transition::fade;
    Uuid id = p.clips[0].id;
    // The ends come in reverse and are put in order first: this removes 2..4.
    p.removeRange(4, 2);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{0, 2}, {4, 10}}));
    EXPECT_EQ(p.clips[0].id, id);
    EXPECT_NE(p.clips[1].id, id);
    EXPECT_EQ(p.clips[1].transition, std::nullopt);

    Project tiny = withClips({clip(0, 10)});
    // A range of 0.04 s is too short to act on, so the clip is not even split.
    tiny.removeRange(5, 5.04);
    EXPECT_EQ(sourceRanges(tiny), (std::vector<Range>{{0, 10}}));
    tiny.removeRange(nan, 3);
    EXPECT_EQ(sourceRanges(tiny), (std::vector<Range>{{0, 10}}));

    // Across a cut, with a sped-up clip: timeline 4..7 is source 8..10 of A and 20..22 of B.
    Project across = withClips({clip(0, 10, 2), clip(20, 30)});
    across.removeRange(4, 7);
    EXPECT_EQ(sourceRanges(across), (std::vector<Range>{{0, 8}, {22, 30}}));
    // A keeps 8 source seconds at speed 2, which is 4 s, and B keeps 8 s at normal speed.
    EXPECT_EQ(across.duration(), 12);

    // Starting 0.057 s into B leaves a sliver of B that goes with the range;
    // 0.063 s in, the sliver lies outside the 0.06 s margin and stays.
    for (auto [from, sliverKept] : {std::pair{3.057, false}, {3.063, true}}) {
        // The three clips are contiguous at normal speed, so timeline and source times agree and
        // the start of the range can be used directly as the end of the sliver.
        Project margin = withClips({clip(0, 3), clip(3, 6), clip(6, 10)});
        margin.removeRange(from, 6);
        std::vector<Range> expected{{0, 3}};
        if (sliverKept) expected.emplace_back(3, from);
        expected.emplace_back(6, 10);
        EXPECT_EQ(sourceRanges(margin), expected) << from;
    }
}

TEST(Cuts, splitLeavesSliversAlone) {
    // The first two times would leave a part of 0.04 s, the next two lie outside the clip, and NaN
    // is no time at all.
    for (double t : {0.04, 9.96, -1.0, 12.0, nan}) {
        Project p = withClips({clip(0, 10)});
        p.split(t);
        EXPECT_EQ(p.clips.size(), 1u) << t;
    }
    Project atCut = withClips({clip(0, 5), clip(5, 10)});
    // The time falls 0.03 s into the second clip, so the nearby cut is left as it is.
    atCut.split(5.03);
    EXPECT_EQ(atCut.clips.size(), 2u);
}

TEST(Cuts, splitKeepsEverythingButTheSecondPartsIdAndTransition) {
    Project p;
    p.clips = {fixture::fullClip()};
    p.clips[0].curve = std::nullopt;  // 1.5 to 4.25 at speed 1.5
    Clip before = p.clips[0];
    // One timeline second at speed 1.5 is 1.5 source seconds, so the cut falls at 1.5 + 1.5 = 3.
    p.split(1);
    ASSERT_EQ(p.clips.size(), 2u);
    const Clip &a = p.clips[0], &b = p.clips[1];
    EXPECT_EQ(a.id, before.id);
    EXPECT_NE(b.id, before.id);
    EXPECT_EQ(a.transition, before.transition);
    EXPECT_EQ(b.transition, std::nullopt);
    EXPECT_EQ(a.end, 3);
    EXPECT_EQ(b.start, 3);
    // Both parts carry the entrance and exit animations and sounds; the split does not share them
    // out between first and second.
    for (const Clip* part : {&a, &b}) {
        EXPECT_EQ(part->animIn, before.animIn);
        EXPECT_EQ(part->animOut, before.animOut);
        EXPECT_EQ(part->somEntra, before.somEntra);
        EXPECT_EQ(part->somSai, before.somSai);
        EXPECT_EQ(part->x, before.x);
        EXPECT_EQ(part->track, before.track);
        EXPECT_EQ(part->effect, before.effect);
        EXPECT_EQ(part->reverso, before.reverso);
        EXPECT_EQ(part->speed, before.speed);
    }
}

TEST(Cuts, splittingACurvedClipGivesConstantSpeedsOfTheSameLength) {
    Project p = withClips({clip(0, 12, 4)});
    p.clips[0].curve = SpeedCurve::bullet;
    // The length is far from 12 / 4 = 3 s, so while a curve is set the duration cannot be worked
    // out from the speed alone.
    double length = p.duration();
    EXPECT_NEAR(length, 18.948957, 5e-7);
    p.split(length / 2);
    ASSERT_EQ(p.clips.size(), 2u);
    for (const Clip& c : p.clips) {
        EXPECT_EQ(c.curve, std::nullopt);
        // A part of a curve cannot be stored as that curve, so each part gets its mean rate: 6
        // source seconds over 9.474478 s is 0.633280. The total length therefore survives the
        // split.
        EXPECT_NEAR(*c.speed, 0.633280, 5e-7);
    }
    EXPECT_NEAR(p.clips[0].end, 6, 1e-9);
    EXPECT_NEAR(p.clips[1].start, 6, 1e-9);
    EXPECT_NEAR(p.duration(), length, 1e-9);
}

TEST(Cuts, dropBlipsRemovesShortClipsNoWordOverlaps) {
    Url other = Url::file("/v/outra.mov");
    Project p = withClips({clip(0, 0.25), clip(1, 1.25), clip(0.5, 0.8), clip(3, 3.25, std::nullopt, other),
                           clip(5, 4)});
    p.words = {word(1.2, 1.4), word(3, 3.2)};  // the second is of the main video, not `other`
    // The limit is exclusive: 0.5..0.8 is not shorter than 0.3 and stays without a word. 1..1.25
    // is saved by the word at 1.2, while the reversed clip 5..4 has a negative length and goes.
    p.dropBlips(0.3);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{1, 1.25}, {0.5, 0.8}}));

    Project noWords = withClips({clip(0, 0.25), clip(1, 2)});
    // An empty word list protects no clip, so short ones still go.
    noWords.dropBlips(0.3);
    EXPECT_EQ(sourceRanges(noWords), (std::vector<Range>{{1, 2}}));

    // A card is a clip like any other: short and wordless, it goes.
    Project cards = withClips({clip(0, 0.25), clip(1, 1.25), clip(2, 4)});
    cards.clips[0].card = true, cards.clips[1].card = true;
    cards.words = {word(1.1, 1.2)};
    cards.dropBlips(0.3);
    EXPECT_EQ(sourceRanges(cards), (std::vector<Range>{{1, 1.25}, {2, 4}}));
}

TEST(Cuts, copyToStartPutsTheCopyFirstWithAFlash) {
    Project p = withClips({clip(0, 10)});
    Uuid id = p.clips[0].id;
    // The copy adds to the video instead of moving anything: 3 s in front of the untouched 10 s.
    p.copyToStart(2, 5);
    EXPECT_EQ(sourceRanges(p), (std::vector<Range>{{2, 5}, {0, 10}}));
    EXPECT_NE(p.clips[0].id, id);
    EXPECT_EQ(p.clips[0].transition, std::nullopt);
    EXPECT_EQ(p.clips[1].id, id);
    // The flash belongs to the old first clip because a transition is stored on the clip it leads
    // into.
    EXPECT_EQ(p.clips[1].transition, Transition::flash);
    EXPECT_EQ(p.duration(), 13);

    // Across a sped-up clip and the next one; an existing transition stays.
    Project two = withClips({clip(0, 10, 2), clip(20, 30)});
    two.clips[0].transition = Transition::zoom;
    // Timeline 4..5 is source 8..10 of the first clip at speed 2, and 5..7 is 20..22 of the next,
    // so the copy is made of two clips.
    two.copyToStart(4, 7);
    EXPECT_EQ(sourceRanges(two), (std::vector<Range>{{8, 10}, {20, 22}, {0, 10}, {20, 30}}));
    EXPECT_EQ(two.clips[2].transition, Transition::zoom);

    Project backwards = withClips({clip(0, 10)});
    // A reversed range is refused here, unlike in removeRange, which swaps the ends.
    backwards.copyToStart(5, 2);
    // Clamped to the video's end, only 0.03 s is left to copy. A refused copy must not leave a
    // flash behind either.
    backwards.copyToStart(9.97, 20);
    EXPECT_EQ(backwards.clips.size(), 1u);
    EXPECT_EQ(backwards.clips[0].transition, std::nullopt);
}

TEST(Cuts, copyToStartKeepsACurveOnlyForAWholeClip) {
    Project p = withClips({clip(0, 12)});
    p.clips[0].curve = SpeedCurve::hero;
    double length = p.duration();
    // Both ends overshoot and are clamped to the video, so the clip is copied whole and its curve
    // still fits.
    p.copyToStart(-1, length + 1);
    EXPECT_EQ(p.clips[0].curve, SpeedCurve::hero);
    EXPECT_EQ(p.clips[0].start, 0);
    EXPECT_NEAR(p.clips[0].end, 12, 1e-9);

    Project part = withClips({clip(0, 12)});
    part.clips[0].curve = SpeedCurve::hero;
    part.copyToStart(0, 2);  // the first 2 s play at 1.5
    EXPECT_EQ(part.clips[0].curve, std::nullopt);
    // Two seconds at 1.5 cover 3 source seconds; stored as a constant speed they last 2 s again.
    EXPECT_DOUBLE_EQ(part.clips[0].end, 3);
    EXPECT_DOUBLE_EQ(*part.clips[0].speed, 1.5);
    EXPECT_DOUBLE_EQ(part.clips[0].duration(), 2);
}

TEST(Cuts, freezeHoldsAFrameSilentlyAtTheTime) {
    Project p = withClips({clip(0, 10)});
    p.clips[0].scale = 1.2;
    // The arguments are the time, how long to hold, and the length of one frame. The clip is split
    // at 3 and the held frame goes between the halves.
    p.freeze(3, 1, 1.0 / 30);
    ASSERT_EQ(p.clips.size(), 3u);
    EXPECT_EQ(p.clips[0].end, 3);
    EXPECT_EQ(p.clips[2].start, 3);
    const Clip& held = p.clips[1];
    EXPECT_EQ(held.start, 3);
    EXPECT_DOUBLE_EQ(held.end, 3 + 1.0 / 30);
    // One frame of 1/30 s stretched over 1 s gives this speed. For another hold it is frame /
    // seconds.
    EXPECT_DOUBLE_EQ(*held.speed, 1.0 / 30);
    EXPECT_EQ(held.volume, 0);
    EXPECT_EQ(held.scale, std::nullopt);
    EXPECT_EQ(held.file, std::nullopt);
    EXPECT_DOUBLE_EQ(p.duration(), 11);

    Url other = Url::file("/v/outra.mov");
    Project atCut = withClips({clip(0, 5), clip(2, 8, 2, other)});
    // Time 5 is the cut itself, so no clip is split and the held frame comes from the start of the
    // second clip, along with its file. Its speed is 0.5 / 2 = 0.25, not the clip's own 2.
    atCut.freeze(5, 2, 0.5);
    EXPECT_EQ(sourceRanges(atCut), (std::vector<Range>{{0, 5}, {2, 2.5}, {2, 8}}));
    EXPECT_EQ(atCut.clips[1].file, other);
    EXPECT_EQ(atCut.clips[1].speed, 0.25);
}

TEST(Cuts, freezeRefusesWhatCannotPlay) {
    struct Case {
        double at, seconds, frame;
    } cases[] = {{10, 1, 1.0 / 30}, {3, 0, 1.0 / 30}, {3, -1, 1.0 / 30}, {3, 1, 0},  {3, nan, 0.1},
                 {3, 1, nan},       {3, inf, 0.1},     {3, 1, inf},       {nan, 1, 0.1}, {3, 1e-300, 1e300}};
    // Time 10 is the very end, where no clip plays. In the last case each number is finite, but
    // 1e300 / 1e-300 overflows to infinity, so the resulting speed has to be checked as well.
    for (const auto& c : cases) {
        Project p = withClips({clip(0, 10)});
        Project before = p;
        p.freeze(c.at, c.seconds, c.frame);
        EXPECT_EQ(p, before) << c.at << " " << c.seconds << " " << c.frame;
    }
}

TEST(Cuts, removedBandsAreTheTimelineSpansOutsideTheKeptRanges) {
    Url u = Url::file("/v/u.mov"), other = Url::file("/v/outra.mov");
    Project p = withClips({clip(0, 10, 2, u)});
    Project::KeepRanges keep{{u, {{6, 7}, {2, 4}}}};
    // At speed 2 the kept 2..4 plays at 1..2 and 6..7 at 3..3.5, whatever their order in the list.
    // The rest of the 5 s is removed.
    EXPECT_EQ(p.removedBands(keep), (std::vector<Range>{{0, 1}, {2, 3}, {3.5, 5}}));

    // A card and a clip of a file without an entry give no band, but take time.
    p.clips.insert(p.clips.begin(), clip(0, 2, std::nullopt, other));
    p.clips.push_back(clip(0, 3, std::nullopt, u));
    p.clips.back().card = true;
    p.clips.push_back(clip(20, 30, std::nullopt, u));
    keep[u].push_back({24, 25});
    keep[u].push_back({21, 28});  // overlaps the one before
    // The first clip now starts at 2, so its bands shift by 2. The card fills 7..10, and source
    // 20..30 plays at 10..20, where the kept 21..28 swallows 24..25 and leaves 10..11 and 18..20.
    EXPECT_EQ(p.removedBands(keep), (std::vector<Range>{{2, 3}, {4, 5}, {5.5, 7}, {10, 11}, {18, 20}}));
}

TEST(Cuts, removedBandsDropBandsOfTenMillisecondsOrLess) {
    Project p = withClips({clip(0, 10)});
    // The clip has no file, so its ranges are looked up under the project's source. Each end
    // leaves only 5 ms.
    Project::KeepRanges keep{{*p.source, {{0.005, 9.995}}}};
    EXPECT_TRUE(p.removedBands(keep).empty());
    EXPECT_EQ(p.removedBands({}), std::vector<Range>{});
}

TEST(Cuts, trimClipMovesAnEdgeAtTheClipsMeanRate) {
    // The shift is in timeline seconds and the limit in source seconds. At speed 2 a shift of 1
    // moves the start from 2 to 4. A large shift stops 0.1 s short of the other edge, at 0, or at
    // the limit for the end; a NaN limit does not limit.
    struct Case {
        double by;
        bool start;
        double limit;
        Range result;
    } cases[] = {
        {1, true, inf, {4, 8}},      {-10, false, inf, {2, 2.1}}, {10, false, 9, {2, 9}},
        {-5, true, inf, {0, 8}},     {10, true, inf, {7.9, 8}},   {1, false, nan, {2, 10}},
        {nan, true, inf, {2, 8}},    {inf, false, inf, {2, 8}},
    };
    for (const auto& c : cases) {
        Project p = withClips({clip(2, 8, 2)});
        p.trimClip(0, c.by, c.start, c.limit);
        EXPECT_EQ(sourceRanges(p)[0], c.result) << c.by << (c.start ? " start" : " end");
        EXPECT_EQ(p.clips[0].speed, 2);
    }
    Project p = withClips({clip(2, 8, 2)});
    Project before = p;
    // With a single clip, both 1 and -1 are outside the list and must be ignored.
    p.trimClip(1, 1, true, inf);
    p.trimClip(-1, 1, false, inf);
    EXPECT_EQ(p, before);
}

TEST(Cuts, moveClipReinsertsAtTheShiftedMidpoint) {
    struct Case {
        int at;
        double by;
        std::string order;
    } cases[] = {
        {0, 4, "BAC"},  {0, 3, "ABC"},  {0, 100, "BCA"}, {2, -100, "CAB"}, {1, -3.5, "BAC"},
        {1, 0, "ABC"},  {0, nan, "ABC"}, {3, 1, "ABC"},   {-1, 1, "ABC"},
    };
    for (const auto& c : cases) {
        // The midpoints are 2, 5 and 8. Moving A by 4 puts its midpoint at 6, past B's; moving it
        // by 3 lands exactly on 5, and a tie leaves the order alone.
        Project p = withClips({clip(0, 4), clip(4, 6), clip(6, 10)});
        std::map<Uuid, char> names{{p.clips[0].id, 'A'}, {p.clips[1].id, 'B'}, {p.clips[2].id, 'C'}};
        p.moveClip(c.at, c.by);
        std::string order;
        for (const Clip& clip : p.clips) order += names[clip.id];
        EXPECT_EQ(order, c.order) << c.at << " by " << c.by;
    }
}

TEST(Cuts, lanesStackOverlappingOverlays) {
    Project p = withClips({clip(0, 10)});
    auto overlay = [](double start, double length) {
        Overlay o;
        o.sourceStart = start, o.duration = length;
        return o;
    };
    // Overlays are placed by start time, not list order: 0..2 takes lane 0, 1..3 overlaps it and
    // takes lane 1, and 2..4 reuses lane 0 because touching is not overlapping.
    p.overlays = {overlay(2, 2), overlay(0, 2), overlay(1, 2), overlay(20, 1), overlay(8.5, 5), overlay(9.9995, 1)};
    auto lanes = p.lanes();
    // The size is checked before the lookups, since operator[] would add a missing overlay with
    // lane 0 and hide its absence.
    EXPECT_EQ(lanes.size(), 5u);
    EXPECT_EQ(lanes[p.overlays[1].id], 0);
    EXPECT_EQ(lanes[p.overlays[2].id], 1);
    EXPECT_EQ(lanes[p.overlays[0].id], 0);
    EXPECT_FALSE(lanes.contains(p.overlays[3].id));  // not played
    EXPECT_EQ(lanes[p.overlays[4].id], 0);
    EXPECT_EQ(lanes[p.overlays[5].id], 0);  // the one before ends with the timeline
}

}  // namespace
}  // namespace tovik
