/*
 * Checks the functions that turn project values into the report's text and small figures, most of
 * them by exact comparison with the expected result. The helpers build clips, words and a project
 * that leaves out source 2–5 s, so the overlay, hook and kept share tests all go through the
 * mapping from source time to the shorter timeline. No project is shared between tests. The
 * numeric locale is the one piece of global state touched, and the test that changes it also puts
 * it back.
 */
#include "featurerun/report_lines.h"
#include "featurerun/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tovik::featurerun {
namespace {

// A clip made without a speed leaves the field unset, which is a different value from a speed of
// 1.
Clip clip(double start, double end, std::optional<double> speed = std::nullopt) {
    Clip c;
    c.start = start, c.end = end, c.speed = speed;
    return c;
}

Word word(std::string text, double start, double end) {
    Word w;
    w.text = std::move(text), w.start = start, w.end = end;
    return w;
}

// 0–2 s and 5–8 s of the main file: source 2–5 is cut away.
Project cutProject() {
    Project p;
    p.source = Url::file("/videos/fala.mov");
    // Source 5 plays at timeline 2, so a source time in the second clip moves 3 s earlier.
    p.clips = {clip(0, 2), clip(5, 8)};
    return p;
}

// Seconds in captions and clips are rounded and use a point, while the clock times of a cut use a
// comma: 65.3 becomes 1:05,3.
TEST(ReportLines, FormatsOfSingleValues) {
    Caption oi;
    oi.text = "Oi", oi.start = 3.456;
    // A horizontal position alone is enough for a framing, and the vertical one then reads 0.50. A
    // vertical position alone prints a dash.
    Clip framed = clip(0, 1);
    framed.x = 0.5;
    Clip both = clip(0, 1);
    both.x = 0.25, both.y = 0.75;
    Clip onlyY = clip(0, 1);
    onlyY.y = 0.3;
    AI::Cut cut{"Abertura", 65.3, 80, {}, {}, {}};
    Project::Check passed;
    passed.ok = true, passed.title = "Legendas";
    Project::Check failed;
    failed.title = "Ritmo";
    ColorAdjust color;
    color.brightness = 0.1, color.contrast = 1, color.saturation = 1.2, color.warmth = -0.05;
    // This clip names its own file and is listed under it. A clip with no file takes the name of
    // the run's input.
    Clip second = clip(1, 13.34);
    second.file = Url::file("/videos/take.mov");

    const std::pair<std::string, std::string> cases[] = {
        {captionLine(oi), "[3.46] Oi"},
        {framingLine(framed), "0.50,0.50"},
        {framingLine(both), "0.25,0.75"},
        {framingLine(onlyY), "-"},
        {cutLine(cut), "Abertura [1:05,3\u20131:20,0]"},
        {checkLine(passed), "\u2713 Legendas"},
        {checkLine(failed), "\u2717 Ritmo"},
        {colorReport(color), "brilho +0.10 contraste 1.00 satura\u00e7\u00e3o 1.20 temperatura -0.05"},
        {hashtag("#receita "), "##receita "},
        {clipLine(second, "/in/entrada.mp4"), "take.mov:12.3"},
        {clipLine(clip(0, 4.04), "/in/entrada.mp4"), "entrada.mp4:4.0"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(ReportLines, PointWhateverTheLocale) {
    // A desktop in Portuguese must not turn the report's points into commas.
    const char* had = std::setlocale(LC_NUMERIC, "pt_BR.UTF-8");
    Caption c;
    c.text = "x", c.start = 1.5;
    EXPECT_EQ(captionLine(c), "[1.50] x");
    // setlocale returns null when the system lacks that locale, and then nothing was changed and
    // nothing needs restoring. "C" is the numeric locale a program starts with.
    if (had) std::setlocale(LC_NUMERIC, "C");
}

TEST(ReportLines, OverlayLinesReadTheTimeline) {
    const Project p = cutProject();
    Overlay motion;
    motion.template_ = MotionTemplate::title;
    motion.sourceStart = 1, motion.duration = 2, motion.text = "Oferta";
    // Empty parts keep their separators, which explains the double spaces and the space at the
    // end.
    EXPECT_EQ(motionLine(motion, p), "title[1.0+2.0]  / Oferta /  [] ");

    Overlay full = motion;
    full.template_ = MotionTemplate::list;
    // Source 6 is 1 s into the second clip, and the first clip takes 2 s, so the line shows 3.0.
    full.sourceStart = 6, full.kicker = "Dica", full.sub = "agora", full.stat = "90%";
    full.items = std::vector<std::string>{"um", "dois \"três\""};
    EXPECT_EQ(motionLine(full, p), "list[3.0+2.0] Dica / Oferta / agora [\"um\", \"dois \\\"três\\\"\"] 90%");

    Overlay away = motion;
    away.sourceStart = 3;  // cut away
    EXPECT_EQ(motionLine(away, p), "title[-1.0+2.0]  / Oferta /  [] ");

    Overlay media;
    media.kind = Overlay::Kind::media;
    media.media = Url::file("/broll/praia.jpg");
    // 2.5 s into the second clip plus the 2 s of the first gives 4.5. Source 4 below is cut away,
    // which this line shows as time zero, where motionLine shows -1.0.
    media.sourceStart = 7.5;
    EXPECT_EQ(brollLine(media, p), "praia.jpg @ 0:04,5");
    media.sourceStart = 4;
    EXPECT_EQ(brollLine(media, p), "praia.jpg @ 0:00,0");
}

TEST(ReportLines, HookLineMatchesACaptionStartExactly) {
    Project p = cutProject();
    EXPECT_EQ(hookLine({0, 1}, p), "?");  // no words
    p.words = {word("Hello", 0.2, 0.6), word("there.", 0.6, 1.0), word("Now", 6.0, 6.4)};
    // The starts come from the same grouping that hookLine compares with. Other arguments could
    // break the captions elsewhere, and an exact match would then fail.
    const auto captions = p.captions(30, 1.0);
    ASSERT_GE(captions.size(), 2u);
    // The end of 99 lies far past the caption and makes no difference, since the start alone
    // decides. A start 0.01 s off finds nothing.
    EXPECT_EQ(hookLine({captions[1].start, 99}, p), captions[1].text);
    EXPECT_EQ(hookLine({captions[1].start + 0.01, 99}, p), "?");
}

TEST(ReportLines, ValueFunctions) {
    const Music m = testMusic(Url::file("/m/batida.mp3"));
    EXPECT_EQ(m.url.lastComponent(), "batida.mp3");
    EXPECT_EQ(m.volume, 0.15);
    EXPECT_FALSE(m.duck);
    EXPECT_FALSE(m.start);

    ASSERT_TRUE(soundEntry("pop"));
    EXPECT_EQ(soundEntry("pop")->length, 0.09);
    EXPECT_FALSE(soundEntry("Pop"));
    EXPECT_FALSE(soundEntry(""));

    // Each gap is a time minus the one before it, so n beats give n - 1 gaps, and fewer than two
    // give none.
    EXPECT_EQ(beatGaps({1.0, 1.5, 2.5}), (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(beatGaps({2.0, 1.0}), (std::vector<double>{-1.0}));  // not sorted first
    EXPECT_TRUE(beatGaps({1.0}).empty());
    EXPECT_TRUE(beatGaps({}).empty());
}

// The share is the time a word still plays divided by its length in the source. One second of
// speech at triple speed plays for a third of a second, so "fast" has 1/3 although none of it was
// cut. A word that is wholly cut away has no share at all, not a share of zero.
TEST(ReportLines, KeptShare) {
    Project p = cutProject();
    p.clips.push_back(clip(10, 13, 3.0));  // three times the speed
    struct Case {
        Word w;
        std::optional<double> share;
    };
    const Case cases[] = {
        {word("whole", 0.5, 1.5), 1.0},
        {word("half", 1.5, 2.5), 0.5},  // 2–2.5 cut away
        {word("gone", 2.5, 4.5), std::nullopt},
        {word("fast", 11, 12), 1.0 / 3},
        {word("point", 1.0, 1.0), 1.0},  // no length: kept whole, never NaN
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w.text);
        const auto got = keptShare(c.w, p);
        // Both sides must agree on having a value before either is read.
        ASSERT_EQ(got.has_value(), c.share.has_value());
        if (got) {
            EXPECT_NEAR(*got, *c.share, 1e-9);
        }
    }
}

}  // namespace
}  // namespace tovik::featurerun
