// The motion page's data record, page text, samples and cache names: what
// reaches the page and what names a recording.
#include "motion/motion.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tovik::testing {
namespace {

using nlohmann::json;

Overlay motion(MotionTemplate kind = MotionTemplate::title) { return Motion::sample(kind); }

// Matches may overlap, because the search resumes one character after the last hit: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(MotionFields, AnOverlayWithoutTemplateOrThemeIsANightTitleWithOneEmptyStat) {
    Overlay bare;
    bare.kind = Overlay::Kind::motion;
    bare.text = "OI";
    json f = json::parse(Motion::fieldsJson(bare, {1080, 1920}, 3.5));
    EXPECT_EQ(f["template"], "title");
    EXPECT_EQ(f["theme"], "night");
    // An unset stat still gives a list with one empty text, while unset items give an empty list.
    // Item times and accent are left out altogether.
    EXPECT_EQ(f["stat"], json::array({""}));
    EXPECT_EQ(f["items"], json::array());
    EXPECT_FALSE(f.contains("itemTimes"));
    EXPECT_FALSE(f.contains("accent"));
    EXPECT_EQ(f["split"], false);
    // The box scales with the canvas: for 1080 by 1920 it is 48.6, 844.8, 982.8 and 1017.6. The
    // comparison is exact, so the record has to write its numbers with enough digits to read back
    // as the same doubles.
    EXPECT_EQ(f["box"], json::array({0.045 * 1080, 0.44 * 1920, 0.91 * 1080, 0.53 * 1920}));
    // nlohmann's json sorts keys; the text itself keeps the record's order.
    std::string text = Motion::fieldsJson(bare, {1080, 1920}, 3.5);
    EXPECT_LT(text.find("\"template\""), text.find("\"theme\""));
    EXPECT_LT(text.find("\"duration\""), text.find("\"box\""));
    EXPECT_NE(text.find("\"duration\":3.5"), std::string::npos);
}

TEST(MotionFields, TextsThatCouldEndTheScriptReachThePageOnlyAsEscapedData) {
    Overlay o = motion();
    o.text = "</script><script>alert(1)</script> & <b>";
    // E2 80 A8 and E2 80 A9 are the UTF-8 bytes of U+2028 and U+2029, which older JavaScript
    // treats as line ends inside a string. The literal is split before "fim" because f is a hex
    // digit and would be read as part of the escape.
    o.sub = std::string("linha\xE2\x80\xA8separada\xE2\x80\xA9" "fim");
    o.kicker = "<!-- a/b -->";
    std::string data = Motion::fieldsJson(o, {1080, 1920}, 3.5);
    EXPECT_EQ(data.find('<'), std::string::npos);
    EXPECT_EQ(data.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(data.find("\xE2\x80\xA9"), std::string::npos);
    // A slash goes out as backslash and slash, which JSON reads back as a plain slash.
    EXPECT_NE(data.find("\\/"), std::string::npos);
    json back = json::parse(data);  // the page reads the texts back unchanged
    EXPECT_EQ(back["title"], o.text);
    EXPECT_EQ(back["sub"], *o.sub);
    EXPECT_EQ(back["kicker"], *o.kicker);
    std::string page = Motion::html(o, {1080, 1920}, 3.5);
    // A second match would mean that the title had closed the script element early.
    EXPECT_EQ(count(page, "</script>"), 1u);  // the page's own
    EXPECT_EQ(count(page, "/*DADOS*/"), 0u);
}

TEST(MotionFields, TheAccentReachesThePageOnlyAsAHexColour) {
    struct Case {
        const char* color;
        bool kept;
    };
    // A colour passes with a hash and exactly six hex digits, in either case. "#12345g" has the
    // right length but a wrong digit, and the last case begins with a valid colour, so checking
    // just the start of the text would let its tail into the page.
    for (Case c : {Case{"#12abEF", true}, Case{"#FFD400", true}, Case{"red", false}, Case{"#12345", false},
                   Case{"#12345g", false}, Case{"#123456;background:url(x)", false}}) {
        Overlay o = motion();
        o.color = c.color;
        json f = json::parse(Motion::fieldsJson(o, {1080, 1920}, 3.5));
        EXPECT_EQ(f.contains("accent"), c.kept) << c.color;
        if (c.kept) { EXPECT_EQ(f["accent"], c.color); }
    }
}

TEST(MotionFields, StatItemTimesAndSplit) {
    Overlay n = motion(MotionTemplate::number);
    n.itemTimes = std::vector<double>{0.5, 1.25};
    json f = json::parse(Motion::fieldsJson(n, {1080, 1920}, 5.5));
    // The sample's stat is the single text "GARANTIA DE|90|DIAS", cut at the bars into three
    // parts.
    EXPECT_EQ(f["stat"], json::array({"GARANTIA DE", "90", "DIAS"}));
    EXPECT_EQ(f["itemTimes"], json::array({0.5, 1.25}));

    Overlay steps = motion(MotionTemplate::steps);  // its sample is split
    EXPECT_EQ(json::parse(Motion::fieldsJson(steps, {1080, 1920}, 7))["split"], true);
    // The flag is not a plain copy of the layout: a cta stays unsplit even when its layout asks
    // for it, and the window layout does not count as a split.
    Overlay cta = motion(MotionTemplate::cta);
    cta.layout = MediaLayout::split;
    EXPECT_EQ(json::parse(Motion::fieldsJson(cta, {1080, 1920}, 3.5))["split"], false);
    Overlay window = motion(MotionTemplate::list);
    window.layout = MediaLayout::window;
    EXPECT_EQ(json::parse(Motion::fieldsJson(window, {1080, 1920}, 6))["split"], false);
}

TEST(MotionPageText, TheCanvasSizeIsWrittenInWholePixels) {
    // The fractions are cut off, not rounded: 1080.7 gives 1080, where rounding would give 1081.
    std::string page = Motion::html(motion(), {1080.7, 1920.2}, 3.5);
    EXPECT_NE(page.find("html,body{width:1080px;height:1920px;"), std::string::npos);
    EXPECT_EQ(page.find("/*TAMANHO*/"), std::string::npos);
    // The two samples carry different ids, so equal pages also show that the id does not reach the
    // text.
    EXPECT_EQ(Motion::html(motion(), {1080, 1920}, 3.5), Motion::html(motion(), {1080, 1920}, 3.5));
}

TEST(MotionSamples, EveryTemplateHasItsDefaultLengthAndSampleTexts) {
    struct Case {
        MotionTemplate kind;
        double seconds;
    };
    for (Case c : {Case{MotionTemplate::title, 3.5}, Case{MotionTemplate::list, 6}, Case{MotionTemplate::steps, 7},
                   Case{MotionTemplate::quote, 6}, Case{MotionTemplate::number, 5.5}, Case{MotionTemplate::cta, 3.5}}) {
        Overlay o = Motion::sample(c.kind);
        EXPECT_EQ(Motion::defaultDuration(c.kind), c.seconds);
        EXPECT_EQ(o.duration, c.seconds);
        EXPECT_EQ(o.kind, Overlay::Kind::motion);
        EXPECT_EQ(o.template_, c.kind);
        EXPECT_EQ(o.y, 0.75);
        EXPECT_EQ(o.scale, 1.25);
        EXPECT_FALSE(o.theme);
        EXPECT_EQ(o.layout.has_value(), c.kind == MotionTemplate::steps);
    }
    EXPECT_EQ(Motion::sample(MotionTemplate::number).stat, "GARANTIA DE|90|DIAS");
    // A sample gets a fresh id on each call, so two of them can stand side by side as separate
    // overlays.
    EXPECT_NE(Motion::sample(MotionTemplate::title).id, Motion::sample(MotionTemplate::title).id);
}

TEST(MotionRecording, FramesAreThirtyASecondRoundedAndAtLeastOne) {
    struct Case {
        double seconds;
        int frames;
    };
    // At 30 frames a second, 0.04 s is 1.2 frames and becomes 1, 0.05 s is 1.5 and becomes 2, and
    // 3.51 s is 105.3 and becomes 105. Zero and negative lengths are raised to one frame.
    for (Case c : {Case{0, 1}, Case{0.04, 1}, Case{0.05, 2}, Case{-2, 1}, Case{3.5, 105}, Case{3.51, 105}})
        EXPECT_EQ(Motion::frameCount(c.seconds), c.frames) << c.seconds;
    EXPECT_DOUBLE_EQ(Motion::roundedDuration(3.51), 3.5);
}

TEST(MotionCache, TheFileNameFollowsWhatShapesThePictureOnly) {
    Overlay o = motion();
    auto base = Motion::cachePath(o, {1080, 1920}, 3.5);
    EXPECT_EQ(base.extension(), ".mov");
    EXPECT_EQ(base.stem().string().size(), 20u);
    EXPECT_EQ(base.stem().string().find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(base.parent_path().filename(), "motion");

    // Both lengths come to 105 frames, so they share one recording.
    EXPECT_EQ(Motion::cachePath(o, {1080, 1920}, 3.51), base);
    Overlay moved = o;
    // Id, start in the source and height on the canvas differ here, yet the recording is the same
    // and must be found again under its old name.
    moved.id = Uuid::random();
    moved.sourceStart = 12;
    moved.y = 0.2;
    EXPECT_EQ(Motion::cachePath(moved, {1080, 1920}, 3.5), base);

    // From here one input changes at a time against `base`, so a failure points at the input that
    // the name has stopped following.
    EXPECT_NE(Motion::cachePath(o, {1080, 1080}, 3.5), base);
    EXPECT_NE(Motion::cachePath(o, {1080, 1920}, 4), base);
    Overlay themed = o;
    themed.theme = MotionTheme::light;
    EXPECT_NE(Motion::cachePath(themed, {1080, 1920}, 3.5), base);
    Overlay retitled = o;
    retitled.text = "OUTRO";
    EXPECT_NE(Motion::cachePath(retitled, {1080, 1920}, 3.5), base);
    Overlay coloured = o;
    coloured.color = "#FF0000";
    EXPECT_NE(Motion::cachePath(coloured, {1080, 1920}, 3.5), base);
}

}  // namespace
}  // namespace tovik::testing
