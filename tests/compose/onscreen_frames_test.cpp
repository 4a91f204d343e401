/*
 * Compares the boxes given by captionFrame, overlayFrame and mediaWindowFrame with measured text,
 * with the layers actually built and with worked pixel numbers. A test starts from the talk()
 * project of 1080 × 1920, adds words or an overlay, and asks for the box at a given moment. The
 * boxes count y down from the top, while style and overlay positions and the layer tree count it
 * up from the bottom, so many expected values carry a 1 − y or 1920 − y.
 */
#include "compose/fonts.h"
#include "compose/framing.h"
#include "compose/overlay_tree.h"
#include "compose/onscreen_frames.h"
#include "compose/overlay_tree.h"
#include "overlay_fixture.h"
#include "platform/draw/text_layout.h"

#include <gtest/gtest.h>

namespace tovik::overlay_test {
namespace {

// Returns the width the laid-out line really uses, not the 960 it is given, so it can stand as the
// expected width of a box. The kerning is in pixels, not a share of the font size.
double measured(const std::string& text, const draw::Font& f, double kern = 0) {
    draw::StyledText s;
    s.text = text, s.font = f, s.kern = kern, s.width = 960;
    return draw::TextLayout(s).used().width;
}

// Needs say() to have run first: with no caption, at(0) throws.
Caption firstCaption(const Project& p) { return p.captions(std::nullopt, 0.6).at(0); }

TEST(CaptionFrames, centreOnTheStyleRowOrOnTheSplitSeam) {
    Project p = talk();
    say(p, {"olá", "mundo"});
    Rect r = captionFrame(firstCaption(p), p);
    EXPECT_NEAR(r.midY(), 1344, 1e-9);
    EXPECT_NEAR(r.midX(), 540, 1e-9);
    Overlay media;
    // On screen from 0.5 to 2.5 s, which spans the two words said from 1 to 1.6 s; that overlap
    // moves the caption from row 1344 to the middle, 960.
    media.kind = Overlay::Kind::media, media.layout = MediaLayout::split, media.sourceStart = 0.5, media.duration = 2;
    p.overlays.push_back(media);
    EXPECT_NEAR(captionFrame(firstCaption(p), p).midY(), 960, 1e-9);
}

// A low caption over a translated line is lifted above it, a large one
// made smaller: the selection box follows the letters as drawn.
TEST(CaptionFrames, followACaptionLiftedOrShrunkOverItsTranslatedLine) {
    for (double size : {80.0, 300.0}) {
        Project p = talk();
        say(p, {"possibilidades", "de", "comunicação"});
        p.captionStyle = CaptionStyle{};
        p.captionStyle->y = 0.05;
        p.captionStyle->size = size;
        p.subtitles = std::vector<Subtitle>{{1, 2, std::nullopt, "possibilities of communication"}};
        const OverlayTree tree = overlay(p);
        ASSERT_EQ(tree.root.sublayers.size(), 2u);
        // The caption comes first among the sublayers and its translated line second.
        const Rect drawn = tree.root.sublayers[0].frame(), line = tree.root.sublayers[1].frame();
        const Rect box = captionFrame(firstCaption(p), p);
        // The layer's y goes up and the box's goes down, hence the flip before comparing.
        EXPECT_NEAR(1920 - box.midY(), drawn.midY(), 1) << size;
        EXPECT_GT(drawn.minY(), line.maxY()) << size;  // above the line, not at 0.05
        EXPECT_GT(line.minY(), 0) << size;
        EXPECT_LT(drawn.maxY(), 1920) << size;
    }
}

TEST(CaptionFrames, stayThirtyPixelsInsideTheEdges) {
    for (double x : {0.05, 0.98, 0.5}) {
        Project p = talk();
        say(p, {"perto", "da", "borda"});
        p.captionStyle = CaptionStyle{};
        p.captionStyle->x = x;
        Rect r = captionFrame(firstCaption(p), p);
        const double half = r.width / 2 + 30;
        // Clamps the centre so that half the width plus 30 fits on both sides. 0.05 asks for 54
        // and 0.98 for 1058.4, both too near an edge for this text; 0.5 stays at 540.
        EXPECT_NEAR(r.midX(), std::min(std::max(x * 1080, half), 1080 - half), 1e-9) << x;
    }
}

TEST(CaptionFrames, measureTheUpperCasedTextWithItsKerning) {
    Project p = talk();
    say(p, {"olá", "mundo"});
    p.captionStyle = CaptionStyle{};
    p.captionStyle->spacing = 0.1;
    const draw::Font f = font(std::nullopt, 80, std::nullopt);
    // Spacing is a share of the font size: 0.1 × 80 gives a kerning of 8.
    EXPECT_NEAR(captionFrame(firstCaption(p), p).width, measured("OLÁ MUNDO", f, 8), 1e-9);
    p.captionStyle->upper = false;
    p.captionStyle->tiers = true;  // tiers are measured as one run
    EXPECT_NEAR(captionFrame(firstCaption(p), p).width, measured("olá mundo", f, 8), 1e-9);
    // A caption hidden by a motion graphic still has its box.
    Overlay m;
    m.kind = Overlay::Kind::motion, m.sourceStart = 0, m.duration = 5;
    p.overlays.push_back(m);
    EXPECT_GT(captionFrame(firstCaption(p), p).width, 0);
}

TEST(OverlayFrames, textsAreMeasuredAtTheirKeyframeScaleAtAnyTime) {
    Project p = talk();
    Overlay o;
    o.kind = Overlay::Kind::text, o.text = "*oi* gente", o.sourceStart = 2, o.duration = 1;
    o.keys = std::vector<Keyframe>{{0, 0.5, 0.25, 1.5}};
    const draw::Font f = font(std::nullopt, 144, std::nullopt);
    // The overlay lasts from 2 to 3 s, so 0 and 10 fall outside it and must still give the box.
    // The key's scale of 1.5 is already in the 144 of the font, and the asterisks of the text are
    // not measured.
    for (double at : {0.0, 2.5, 10.0}) {
        std::optional<Rect> r = overlayFrame(o, p, at);
        ASSERT_TRUE(r);
        EXPECT_NEAR(r->width, measured("oi gente", f), 1e-9);
        EXPECT_NEAR(r->midY(), 0.75 * 1920, 1e-9);
    }
}

TEST(OverlayFrames, shapesAreTheirBoxesAndOtherKindsHaveNone) {
    Project p = talk();
    Overlay o;
    o.kind = Overlay::Kind::shape, o.x = 0.5, o.y = 0.5, o.size = 2, o.shape = ShapeKind::arrow;
    Rect arrow = *overlayFrame(o, p, 0);
    // The box runs from tail to tip: with size 2 the tail is 475.2 left of the tip at 540 and
    // 345.6 below it, so x is 64.8.
    EXPECT_NEAR(arrow.x, 64.8, 1e-9);
    EXPECT_NEAR(arrow.y, 960, 1e-9);
    EXPECT_NEAR(arrow.width, 475.2, 1e-9);
    EXPECT_NEAR(arrow.height, 345.6, 1e-9);
    o.size = std::nullopt, o.shape = ShapeKind::underline;
    // 540 wide and 28 high around (540, 960), so the corner is at 540 − 270 and 960 − 14.
    EXPECT_EQ(*overlayFrame(o, p, 0), (Rect{270, 946, 540, 28}));
    o.shape = std::nullopt;
    EXPECT_EQ(*overlayFrame(o, p, 0), (Rect{324, 852, 432, 216}));
    for (Overlay::Kind kind : {Overlay::Kind::zoom, Overlay::Kind::media, Overlay::Kind::card, Overlay::Kind::sound,
                               Overlay::Kind::motion}) {
        o.kind = kind;
        EXPECT_FALSE(overlayFrame(o, p, 0));
    }
}

TEST(OverlayFrames, aMediaWindowIsWhereItsLayoutDrawsIt) {
    Project p = talk();  // 1080 × 1920
    Overlay o;
    o.kind = Overlay::Kind::media, o.layout = MediaLayout::window, o.duration = 5;
    const Size wide{1600, 900};
    // Unplaced: the top-left corner, 0.5 W wide at most.
    EXPECT_EQ(*mediaWindowFrame(o, p, wide, 0), (Rect{43.2, 153.6, 540, 303.75}));
    // Placed: centred on (x, 1 − y), twice as large.
    o.x = 0.5, o.y = 0.25, o.size = 2;
    EXPECT_EQ(*mediaWindowFrame(o, p, wide, 0), windowBox(wide, p.size(), 0.5, 0.25, 2));
    EXPECT_NEAR(mediaWindowFrame(o, p, wide, 0)->midY(), 0.75 * 1920, 1e-9);
    // Keyframed: where the motion is at that time.
    o.size.reset();
    o.keys = std::vector<Keyframe>{{0, 0.3, 0.6, 1}};
    // The key wins over the x of 0.5 still set above: the centre is at 324, not 540.
    EXPECT_NEAR(mediaWindowFrame(o, p, wide, 1)->midX(), 0.3 * 1080, 1e-9);
    // Without the media's size there is nothing to box.
    EXPECT_FALSE(mediaWindowFrame(o, p, std::nullopt, 0));
    EXPECT_FALSE(mediaWindowFrame(o, p, Size{0, 0}, 0));
    // Your own window in React needs no media size.
    o.keys.reset();
    o.layout = MediaLayout::react;
    EXPECT_EQ(*mediaWindowFrame(o, p, std::nullopt, 0), reactBox(o, p.size()));
    for (MediaLayout other : {MediaLayout::split, MediaLayout::side, MediaLayout::behind}) {
        o.layout = other;
        EXPECT_FALSE(mediaWindowFrame(o, p, wide, 0));
    }
    o.kind = Overlay::Kind::text, o.layout = MediaLayout::window;
    // The layout alone is not enough; the overlay must also be of the media kind.
    EXPECT_FALSE(mediaWindowFrame(o, p, wide, 0));
}

}  // namespace
}  // namespace tovik::overlay_test
