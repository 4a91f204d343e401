/*
 * Builds small projects and checks the layer tree that overlay() makes of them: which layers
 * exist, in what order, where they sit and when they animate. The helpers before the first test
 * make overlays of one kind, which the tests put into a project before asking for its tree.
 * Heights count up from the bottom of the frame, so a caption at 0.3 of 1920 has its middle at
 * 576. One test also draws the tree into images, and the last two call the window and on-screen
 * functions directly.
 */
#include "compose/overlay_tree.h"
#include "overlay_fixture.h"

#include <gtest/gtest.h>

namespace tovik::overlay_test {
namespace {

Overlay timed(Overlay::Kind kind, double start, double duration) {
    Overlay o;
    // The start is a moment of the source, not of the timeline: cuts in the clips can move the
    // overlay or drop it.
    o.kind = kind, o.sourceStart = start, o.duration = duration;
    return o;
}

Overlay motion(double start, double duration, std::optional<MotionTemplate> t = std::nullopt) {
    Overlay o = timed(Overlay::Kind::motion, start, duration);
    o.template_ = t;
    return o;
}

Overlay split(double start, double duration, MediaLayout layout = MediaLayout::split) {
    Overlay o = timed(Overlay::Kind::media, start, duration);
    o.layout = layout;
    return o;
}

Overlay words(const std::string& text, double start, double duration) {
    Overlay o = timed(Overlay::Kind::text, start, duration);
    o.text = text;
    return o;
}

// The first layer below `l` that shows text.
const Layer* textLayer(const Layer& l) {
    // Depth first: a child is tested before its own sublayers, and those before the next child.
    // `l` itself is not tested. The result points into the tree, so the tree must outlive it; null
    // means no text was found.
    for (const Layer& child : l.sublayers) {
        if (text(child)) return &child;
        if (const Layer* inner = textLayer(child)) return inner;
    }
    return nullptr;
}

TEST(OverlayTrees, aBareProjectIsTheBareRootOfTheRenderSize) {
    Project p;
    OverlayTree tree = overlay(p);
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(tree.layerCount(), 0u);
    EXPECT_EQ(tree.root.frame(), (Rect{0, 0, 1080, 1920}));
    p.format = Format::horizontal;
    EXPECT_EQ(overlay(p).root.frame(), (Rect{0, 0, 1920, 1080}));
}

TEST(OverlayTrees, captionsComeInTheirOrderWithTheStyle) {
    Project p = talk();
    // Four words make two captions, three words and then the one left over, both in upper case.
    say(p, {"um", "dois", "três", "quatro"});
    OverlayTree tree = overlay(p);
    ASSERT_EQ(tree.root.sublayers.size(), 2u);
    EXPECT_EQ(shown(*textLayer(tree.root.sublayers[0])), "UM DOIS TRÊS");
    EXPECT_EQ(shown(*textLayer(tree.root.sublayers[1])), "QUATRO");
    EXPECT_NEAR(tree.root.sublayers[0].frame().midY(), 0.3 * 1920, 1);
}

TEST(OverlayTrees, motionGraphicsHideTheCaptionsWhoseMiddleTheyCover) {
    struct Case {
        std::optional<Overlay> cover;
        size_t captions;
    } cases[] = {
        {std::nullopt, 1},
        {motion(1.4, 0.01), 1},                     // ends before the caption's middle
        {motion(1.44, 0.02), 0},                    // however short, over the middle
        {motion(0, 1.3), 1},                        // overlaps the start only
        {motion(1.44, 1, MotionTemplate::cta), 1},  // a call to action hides nothing
    };
    // The caption's middle decides, not the overlap: 1.4 to 1.41 misses 1.45, 1.44 to 1.46 holds
    // it, and 0 to 1.3 covers a third of the caption yet leaves it standing.
    for (const Case& c : cases) {
        Project p = talk();
        say(p, {"um", "dois", "três"});  // 1.0 … 1.9, middle 1.45
        if (c.cover) p.overlays.push_back(*c.cover);
        EXPECT_EQ(overlay(p).root.sublayers.size(), c.captions);
    }
}

TEST(OverlayTrees, splitScreensMoveCaptionsAndSubtitlesToTheSeam) {
    for (MediaLayout layout : {MediaLayout::split, MediaLayout::side}) {
        Project p = talk();
        say(p, {"um"});
        p.subtitles = std::vector<Subtitle>{{1, 2, std::nullopt, "legenda"}};
        // The overlay runs from 0.5 to 3.5, over the whole of both the caption and the subtitle.
        p.overlays.push_back(split(0.5, 3, layout));
        OverlayTree tree = overlay(p);
        ASSERT_EQ(tree.root.sublayers.size(), 2u);
        const bool seam = layout == MediaLayout::split;
        const Rect caption = tree.root.sublayers[0].frame(), line = tree.root.sublayers[1].frame();
        // Only the split layout lifts the caption to the middle of the frame, 960; beside a side
        // layout it stays at 576.
        EXPECT_NEAR(caption.midY(), (seam ? 0.5 : 0.3) * 1920, 1);
        // The line hangs under the caption's box (grown by its pop), a gap apart.
        EXPECT_NEAR(line.maxY(), caption.minY() - 0.03 * caption.height - 0.012 * 1920, 1);
    }
}

TEST(OverlayTrees, subtitlesStopAtTheirFloor) {
    Project p = talk();
    p.captionStyle = CaptionStyle{};
    // No words are spoken here, so the subtitle is the only layer. With the caption height at 0.1
    // the line's middle is held at 0.06 × 1920 = 115.2.
    p.captionStyle->y = 0.1;
    p.subtitles = std::vector<Subtitle>{{1, 2, std::nullopt, "baixa"}, {30, 31, std::nullopt, "cortada"}};
    OverlayTree tree = overlay(p);
    ASSERT_EQ(tree.root.sublayers.size(), 1u);  // the second line plays nowhere
    EXPECT_NEAR(tree.root.sublayers[0].frame().midY(), 0.06 * 1920, 1);
    EXPECT_NEAR(text(*textLayer(tree.root))->styled().font.size, 80 * 0.55, 1e-9);
}

TEST(OverlayTrees, textOverlaysFollowTheirWindowOnTheTimeline) {
    Project p = talk(10);
    // The clip now plays source 2 to 10 as timeline 0 to 8. The first text, at source 1 to 1.5,
    // falls in the cut. The second starts at 9 − 2 = 7 and would run to 12, so one second of it is
    // left.
    p.clips[0].start = 2;  // the first two source seconds are cut away
    p.overlays = {words("cortado", 1, 0.5), words("até o fim", 9, 5)};
    OverlayTree tree = overlay(p);
    ASSERT_EQ(tree.root.sublayers.size(), 1u);
    const Layer* line = textLayer(tree.root);
    EXPECT_EQ(shown(*line), "até o fim");
    EXPECT_NEAR(line->animations[0].start(), 7, 1e-9);
    EXPECT_NEAR(line->animations[0].duration, 1, 1e-9);  // cut at the project's end
}

TEST(OverlayTrees, typewriterOverlaysSplitAtEverySpace) {
    for (double inTime : {0.35, 0.7}) {
        Project p = talk();
        Overlay o = words("a  b", 2, 3);
        o.animation = TextAnimation::typewriter;
        // For 0.35 the field stays unset, which makes the first pass a check of the default way-in
        // time.
        if (inTime != 0.35) o.inTime = inTime;
        p.overlays = {o};
        const Layer& c = overlay(p).root.sublayers[0];
        ASSERT_EQ(c.sublayers.size(), 3u);
        EXPECT_EQ(shown(c.sublayers[1]), "");
        // The delay between pieces grows with the way-in time: 0.12 s at 0.35 and 0.24 s at 0.7,
        // so the second pass expects starts at 2, 2.24 and 2.48.
        const double step = 0.12 * inTime / 0.35;
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(c.sublayers[i].animations[0].start(), 2 + double(i) * step, 1e-9);
    }
}

TEST(OverlayTrees, textOverlaysWithoutAnAnimationPopIn) {
    Project p = talk();
    p.overlays = {words("pula", 2, 3), words("entra", 2, 3)};
    // One overlay keeps its animation unset and must get "pop"; the other asks for a fade, which
    // goes under the key "entra" instead.
    p.overlays[1].animation = TextAnimation::fade;
    OverlayTree tree = overlay(p);
    EXPECT_NE(tree.root.sublayers[0].animation("pop"), nullptr);
    EXPECT_EQ(tree.root.sublayers[1].animation("pop"), nullptr);
    EXPECT_NE(tree.root.sublayers[1].animation("entra"), nullptr);
}

TEST(OverlayTrees, textOverlaysTakeTheirMarksFontSizeAndGroups) {
    Project p = talk();
    Overlay o = words("é *bom* demais", 2, 3);
    // The single keyframe also places the text: its third number, 0.75, puts the middle at 1440.
    o.keys = std::vector<Keyframe>{{0, 0.25, 0.75, 1.5}};
    o.opacity = 0.5;
    o.blend = BlendMode::multiply;
    o.align = "left";
    p.overlays = {o};
    OverlayTree tree = overlay(p);
    // Opacity and blend sit on nested layers, opacity outside and blend inside, and the text hangs
    // below both.
    const Layer& group = tree.root.sublayers[0];
    EXPECT_EQ(group.opacity, 0.5);
    const Layer& mixed = group.sublayers[0];
    EXPECT_EQ(mixed.blend, draw::Blend::multiply);
    const TextContents* t = text(*textLayer(mixed));
    EXPECT_EQ(t->styled().text, "é bom demais");
    EXPECT_EQ(t->styled().font.size, 144);
    EXPECT_EQ(t->styled().align, draw::Align::left);
    // The asterisks are taken out of the text, and the word between them becomes the one run in
    // the accent colour.
    ASSERT_EQ(t->styled().runs.size(), 1u);
    EXPECT_EQ(t->styled().runs[0].color, draw::Color::fromHex(o.accentHex()));
    EXPECT_NEAR(mixed.sublayers[0].frame().midY(), 0.75 * 1920, 1);
}

// The paused picture of the item being edited: on its first moment its way
// in starts from nothing, and drawn as it stands once in it shows. Items are
// drawn on the composition's tick, so a start a hair after the playhead
// (read back from a source moment) still shows at the playhead's tick.
TEST(OverlayTrees, theEditedItemShowsOnItsFirstMoment) {
    auto painted = [](const Image& frame) {
        // Counts pixels whose alpha byte, the fourth of each four, is not zero, so even a faint
        // trace counts.
        long n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) n += frame.row(y)[4 * x + 3] != 0;
        return n;
    };
    struct Case {
        const char* what;
        Overlay overlay;
        double at;  // where the paused picture is drawn
        bool alone;  // shows without being the edited item
    };
    Overlay card = timed(Overlay::Kind::card, 2.3456, 3);
    card.card = CardKind::title, card.text = "Seu título aqui", card.kicker = "Assunto";
    Overlay risen = words("Sobe", 2.3456, 3);
    risen.animation = TextAnimation::rise;
    const std::vector<Case> cases = {
        {"a title card", card, 2.3456, false},
        {"a text that rises in", risen, 2.3456, false},
        {"a plain text", words("Seu texto", 2.3456, 3), 2.3456, true},
        {"a plain text a hair later", words("Seu texto", 2.3456 + 1e-12, 3), 2.3456, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = talk();
        p.overlays = {c.overlay};
        const OverlayTree tree = overlay(p);
        // Going to ticks and back puts the time on the composition's grid, where the drawing
        // happens.
        const double tick = seconds(ticks(c.at));
        Image alone(270, 480), entered(270, 480), before(270, 480);
        drawTree(tree, tick, alone);
        // Passing the overlay's id marks it as the edited item; the call before, without an id,
        // shows what the tree gives by itself.
        drawTree(tree, tick, entered, c.overlay.id.text());
        // One tick before the start, still with the id passed.
        drawTree(tree, seconds(ticks(c.at) - 1), before, c.overlay.id.text());
        EXPECT_EQ(painted(alone) > 0, c.alone);
        EXPECT_GT(painted(entered), 500);
        EXPECT_EQ(painted(before), 0);  // nor does the edited item show before it starts
    }
}

TEST(WindowBoxes, fitTheBoxAndStayInTheFrame) {
    const Size frame{1080, 1920};
    // Without a third argument the corner lands at 0.04 of the width and 0.08 of the height. The
    // box is half the frame wide, 540, and 540 × 1080 / 1920 = 303.75 high.
    EXPECT_EQ(windowBox({1920, 1080}, frame, std::nullopt, 0.9, std::nullopt), (Rect{43.2, 153.6, 540, 303.75}));
    // Centred on 1.0 the box would stick out by half its width, so it is pushed back until its
    // right edge touches the frame's.
    Rect right = windowBox({1920, 1080}, frame, 1.0, 0.5, std::nullopt);
    EXPECT_DOUBLE_EQ(right.maxX(), 1080);
    EXPECT_DOUBLE_EQ(right.midY(), 960);
    Rect big = windowBox({1000, 1000}, frame, 0.5, std::nullopt, 2.0);
    EXPECT_DOUBLE_EQ(big.width, 1080);  // the box is W wide and 0.64 H high
    EXPECT_DOUBLE_EQ(big.height, 1080);
    EXPECT_DOUBLE_EQ(big.midY(), 960);
}

TEST(OnScreenTests, countOnlyTheirKindsInsideTheWindow) {
    Project p = talk(10);
    p.overlays = {motion(2, 1), split(5, 1), split(7, 1, MediaLayout::side)};
    // The window holds its start but not its end: 2 is inside 2 to 3, and 3 is not.
    EXPECT_TRUE(motionActive(p, 2));
    EXPECT_FALSE(motionActive(p, 3));
    EXPECT_FALSE(motionActive(p, 5.5));
    EXPECT_TRUE(splitActive(p, 5.5));
    // At 7.5 a side layout is showing, which does not count as a split.
    EXPECT_FALSE(splitActive(p, 7.5));
    EXPECT_FALSE(splitActive(p, 2.5));
}

}  // namespace
}  // namespace tovik::overlay_test
