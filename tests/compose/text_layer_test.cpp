/*
 * Drives `addText` with small requests and reads back the layers it makes, without drawing a
 * picture. A request becomes one container under the root, whose sublayers lie back to front: a
 * box or the plain line first, then highlighted words over it. When something is visible is read
 * from its opacity window, and how it moves from animations looked up by key. The remaining tests
 * cover the values that feed a request, namely looks made from caption styles and overlays, and
 * font choice, and then the blending layer an overlay may be put in.
 */
#include "compose/fonts.h"
#include "compose/layer_animations.h"
#include "compose/text_layer.h"
#include "overlay_fixture.h"

#include <gtest/gtest.h>

#include <numbers>

namespace tovik::overlay_test {
namespace {

Layer frameRoot() { return Layer::withFrame({0, 0, 1080, 1920}); }

// Unless a test says otherwise, the text is shown from 1 to 3 s at height 0.3 in an 80-pixel font,
// and the expected numbers below are worked out from these values.
TextRequest request(std::vector<TextWord> words, double from = 1, double to = 3) {
    TextRequest r;
    r.words = std::move(words);
    r.from = from, r.to = to;
    r.y = 0.3;
    r.font = font(std::nullopt, 80, std::nullopt);
    return r;
}

// The visibility window is the opacity animation without a key. Entrances, exits and pops carry a
// key, so they are not mistaken for it.
const Animation* window(const Layer& l) {
    for (const Animation& a : l.animations)
        if (a.key.empty() && a.path == KeyPath::opacity) return &a;
    return nullptr;
}
// The span a layer is shown over (from its Composer::show window).
std::pair<double, double> span(const Layer& l) {
    const Animation* a = window(l);
    // A layer without a window gives -1 for both ends, which matches no expected span and so fails
    // the comparison instead of reading through a null pointer.
    return a ? std::pair{a->start(), a->start() + a->duration} : std::pair{-1.0, -1.0};
}

// The highlight is a second copy of the word in another colour. It starts when the word is spoken
// at 1.5 and, with no word after it, stays until the request ends at 3. Both frames must be equal,
// or the coloured letters would show beside the plain ones.
TEST(TextLayers, aHighlightedWordLiesOverThePlainLineWhileSpoken) {
    Layer root = frameRoot();
    TextRequest r = request({{"OLÁ", 1.5, false}});
    r.highlight = draw::Color::fromHex("#FFD400");
    addText(r, root);
    ASSERT_EQ(root.sublayers.size(), 1u);
    const Layer& c = root.sublayers[0];
    ASSERT_EQ(c.sublayers.size(), 2u);
    EXPECT_EQ(shown(c.sublayers[0]), "OLÁ");
    EXPECT_EQ(span(c.sublayers[0]), (std::pair{1.0, 3.0}));
    EXPECT_EQ(span(c.sublayers[1]), (std::pair{1.5, 3.0}));
    EXPECT_EQ(text(c.sublayers[1])->styled().color, draw::Color::fromHex("#FFD400"));
    EXPECT_EQ(c.sublayers[0].frame(), c.sublayers[1].frame());
}

// With a marker, each word's window ends where the next word starts: the first lasts from 1 to 2
// and the second from 2 to 3, so one band is lit at a time. The pop sits on the words and not on
// the line under them.
TEST(TextLayers, markerHighlightsAreBlackWordsOnRoundedBands) {
    Layer root = frameRoot();
    TextRequest r = request({{"UM", 1, false}, {"DOIS", 2, false}});
    r.highlight = draw::Color::fromHex("#00FF00");
    r.marker = true;
    r.pop = true;
    addText(r, root);
    const Layer& c = root.sublayers[0];
    ASSERT_EQ(c.sublayers.size(), 5u);  // line, then band and word for each word
    const Layer& band = c.sublayers[1];
    const Layer& word = c.sublayers[2];
    EXPECT_EQ(band.background, draw::Color::fromHex("#00FF00"));
    EXPECT_EQ(band.cornerRadius, 14);
    // A word's frame includes an 8-pixel image margin on each side. Without the margins the band
    // is 20 pixels wider and 8 pixels taller than the text itself.
    EXPECT_NEAR(band.frame().width, word.frame().width + 4, 1e-9);
    EXPECT_NEAR(band.frame().height, word.frame().height - 8, 1e-9);
    EXPECT_EQ(text(word)->styled().color, draw::Color::black());
    EXPECT_EQ(text(word)->styled().outline, 0);
    EXPECT_GT(text(c.sublayers[0])->styled().outline, 0);  // the line keeps its outline
    EXPECT_EQ(span(word), (std::pair{1.0, 2.0}));
    EXPECT_EQ(span(c.sublayers[4]), (std::pair{2.0, 3.0}));
    ASSERT_NE(word.animation("pop"), nullptr);
    EXPECT_EQ(word.animation("pop")->values[1].x, 1.06);
}

// An x of 0 would centre the word on the left edge with half of it outside, so the line is pushed
// in. The second half checks that a wrapped text grows both ways from its y: the middle stays at
// 0.3 * 1920 = 576 whatever the number of lines.
TEST(TextLayers, stayThirtyPixelsInsideTheEdgesAndWrapCentredOnY) {
    Layer root = frameRoot();
    TextRequest r = request({{"BORDA", 1, false}});
    r.x = 0;
    addText(r, root);
    const Layer& line = root.sublayers[0].sublayers[0];
    // The line's frame is relative to its container, so both x offsets are added to get its place
    // in the root.
    const Rect inParent{root.sublayers[0].frame().x + line.frame().x, 0, line.frame().width, 0};
    EXPECT_NEAR(inParent.x + 8, 30, 0.01);  // the image margin is 8

    Layer wide = frameRoot();
    TextRequest w = request({{"uma frase longa demais para caber numa linha só de legenda", 1, false}});
    addText(w, wide);
    const Layer& c = wide.sublayers[0];
    const TextContents* t = text(c.sublayers[0]);
    EXPECT_GT(t->rect().height, 3 * 80);  // several lines
    EXPECT_NEAR(c.frame().midY(), 0.3 * 1920, 1);
    // The widest line is 1080 less 60 on each side, which is 960, plus the two 8-pixel margins and
    // a little slack for rounding.
    EXPECT_LE(t->rect().width, 1080 - 120 + 16.01);
}

// Letters with no space between them, far more than the frame holds: the
// text stops at the frame's height instead of drawing a picture many frames tall.
TEST(TextLayers, aRunWithoutSpacesStopsAtTheFramesHeight) {
    Layer root = frameRoot();
    TextRequest r = request({{std::string(2000, 'm'), 1, false}});
    addText(r, root);
    const TextContents* t = text(root.sublayers[0].sublayers[0]);
    EXPECT_LE(t->rect().height, 1920 + 16);
    // The lower bound keeps the cut from being too eager: the text must still fill the frame to
    // within two font sizes, here 1760 pixels.
    EXPECT_GT(t->rect().height, 1920 - 2 * 80);
}

TEST(TextLayers, aColumnWidthIsAFractionOfTheParent) {
    Layer root = frameRoot();
    TextRequest r = request({{"texto", 1, false}});
    r.width = 0.5;
    addText(r, root);
    EXPECT_EQ(text(root.sublayers[0].sublayers[0])->styled().width, 540);
}

// Each word gets its own layer, and all of them stay until the end at 3. The first word appears
// without a pop and the later ones start at 0.7 of their size, so the pop asked for in the request
// moves to the words and the container has none.
TEST(TextLayers, typewriterWordsAppearAsSpokenAndLaterOnesPop) {
    Layer root = frameRoot();
    TextRequest r = request({{"um", 1, false}, {"dois", 1.4, false}, {"três", 0.5, false}});
    r.animation = TextAnimation::typewriter;
    r.pop = true;
    addText(r, root);
    const Layer& c = root.sublayers[0];
    ASSERT_EQ(c.sublayers.size(), 3u);
    EXPECT_EQ(shown(c.sublayers[1]), "dois");
    EXPECT_EQ(span(c.sublayers[0]), (std::pair{1.0, 3.0}));
    EXPECT_EQ(c.sublayers[0].animation("pop"), nullptr);
    EXPECT_EQ(span(c.sublayers[1]), (std::pair{1.4, 3.0}));
    EXPECT_EQ(c.sublayers[1].animation("pop")->values[0].x, 0.7);
    EXPECT_EQ(span(c.sublayers[2]), (std::pair{1.0, 3.0}));  // a start before `from` is pulled in
    EXPECT_EQ(c.animation("pop"), nullptr);  // no pop of the whole line
    EXPECT_EQ(c.animation("entra"), nullptr);
}

// The entrance takes the requested 0.5 s. The exit has no length set here and lasts 0.3 s, so it
// begins at 3 - 0.3 = 2.7 to finish with the window. Pop, entrance, exit and loop sit side by side
// on one container, each under its own key.
TEST(TextLayers, theWholeLinePopsEntersLeavesAndLoops) {
    Layer root = frameRoot();
    TextRequest r = request({{"oi", 1, false}});
    r.pop = true;
    r.animation = TextAnimation::zoomIn;
    r.exit = ExitAnimation::drop;
    r.loop = LoopAnimation::pulse;
    r.inTime = 0.5;
    addText(r, root);
    const Layer& c = root.sublayers[0];
    EXPECT_EQ(c.animation("pop")->values[0].x, 0.8);
    EXPECT_EQ(c.animation("cresce")->duration, 0.5);
    EXPECT_EQ(c.animation("desce")->duration, 0.3);
    EXPECT_NEAR(c.animation("desce")->begin, 2.7, 1e-12);
    EXPECT_NE(c.animation("loop"), nullptr);
}

// Marks are a start and a length in UTF-16 units, while runs are byte ranges with an open end. In
// "é bom" the mark {2, 3} covers "bom", which is bytes 3 to 6. The mark {4, 9} begins inside the
// five units but ends past them, and it is dropped whole, not shortened.
TEST(TextLayers, marksOutsideTheTextAreSkippedAndEmphasisWinsOverAMark) {
    Layer root = frameRoot();
    TextRequest r = request({{"é *bom*", 1, false}});
    r.words[0].text = "é bom";
    r.marks = {{2, 3}, {4, 9}, {100, 1}};
    r.look.accent = draw::Color::fromHex("#FF0000");
    addText(r, root);
    const auto& runs = text(root.sublayers[0].sublayers[0])->styled().runs;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].from, 3u);  // "é" is two bytes but one UTF-16 unit
    EXPECT_EQ(runs[0].to, 6u);
    EXPECT_TRUE(runs[0].solid);

    Layer both = frameRoot();
    // The word is emphasised and marked over the same three letters, so two runs cover one range.
    // The emphasis run has to come after the mark's run to decide the colour.
    TextRequest e = request({{"bom", 1, true}});
    e.marks = {{0, 3}};
    e.look.accent = draw::Color::fromHex("#FF0000");
    e.accent = draw::Color::fromHex("#00FF00");
    addText(e, both);
    const auto& er = text(both.sublayers[0].sublayers[0])->styled().runs;
    ASSERT_EQ(er.size(), 2u);
    EXPECT_EQ(er.back().color, draw::Color::fromHex("#00FF00"));  // the later run wins
}

// The three requests have a window of no length, a window that ends before it starts, and no
// words. None of them may leave even an empty container behind.
TEST(TextLayers, emptyOrReversedWindowsAndNoWordsMakeNothing) {
    Layer root = frameRoot();
    addText(request({{"a", 1, false}}, 2, 2), root);
    addText(request({{"a", 1, false}}, 3, 2), root);
    addText(request({}, 1, 2), root);
    EXPECT_TRUE(root.sublayers.empty());
}

// The tags and the entity must come through letter by letter, so what a person types is not read
// as formatting.
TEST(TextLayers, markupIsShownAsWritten) {
    Layer root = frameRoot();
    addText(request({{"<b>negrito</b> &amp;", 1, false}}), root);
    EXPECT_EQ(shown(root.sublayers[0].sublayers[0]), "<b>negrito</b> &amp;");
}

TEST(TextLayers, aBoxLiesUnderTheTextWithItsCornersCapped) {
    Layer root = frameRoot();
    TextRequest r = request({{"caixa", 1, false}});
    r.box = true;
    r.look.boxRadius = 500;
    addText(r, root);
    const Layer& c = root.sublayers[0];
    const Layer& box = c.sublayers[0];
    EXPECT_EQ(box.background, draw::Color::black(0.6));
    // A radius of 500 is cut to half the box's height, which gives fully round ends.
    EXPECT_EQ(box.cornerRadius, box.size.height / 2);
    // The text's frame already holds 16 pixels of margin, so the 24 added here make the box 40
    // pixels wider than the letters.
    EXPECT_NEAR(box.frame().width, c.sublayers[1].frame().width + 24, 1e-9);
}

// The layer's own rotation is counter-clockwise, hence the minus sign for a clockwise quarter
// turn. Box and text go together into one inner layer as large as the container, so they turn
// about a common centre and not each about its own.
TEST(TextLayers, rotationTurnsEverythingClockwiseAboutTheCentre) {
    Layer root = frameRoot();
    TextRequest r = request({{"gira", 1, false}});
    r.box = true;
    r.rotation = 90;
    addText(r, root);
    const Layer& c = root.sublayers[0];
    ASSERT_EQ(c.sublayers.size(), 1u);
    EXPECT_NEAR(c.sublayers[0].rotation, -std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(c.sublayers[0].sublayers.size(), 2u);
    EXPECT_EQ(c.sublayers[0].frame(), (Rect{0, 0, c.size.width, c.size.height}));
}

// Values are offsets from the first key, not places in the frame: x goes (0.6 - 0.5) * 1080 = 108
// and y goes (0.25 - 0.5) * 1920 = -480. The size is relative too: 3 / 2 - 1 = 0.5 is added to the
// scale the text starts with.
TEST(TextLayers, keyframesMoveTheContainerFromTheFirstKey) {
    Layer root = frameRoot();
    TextRequest r = request({{"anda", 1, false}}, 1, 5);
    r.keys = {{0, 0.5, 0.5, 2}, {2, 0.6, 0.25, 3}};
    addText(r, root);
    const Animation* m = root.sublayers[0].animation("movimento");
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->values.back().x, 108, 1e-9);
    EXPECT_NEAR(m->values.back().y, -480, 1e-9);
    EXPECT_NEAR(root.sublayers[0].animation("movimento-tamanho")->values.back().x, 0.5, 1e-12);
}

// A look has one shadow slot, which glow and shadow share. Glow wins when both are set, and the
// black drop shadow appears only once glow is off.
TEST(TextLooks, captionStylesGlowInTheirColourBeforeAShadow) {
    CaptionStyle s;
    s.glow = true, s.shadow = true, s.color = "#00FF00";
    TextLook glow(s);
    ASSERT_TRUE(glow.shadow);
    EXPECT_EQ(glow.shadow->color, draw::Color::fromHex("#00FF00"));
    EXPECT_EQ(glow.shadow->blur, 30);
    s.glow = false;
    TextLook shadow(s);
    EXPECT_EQ(*shadow.shadow, (draw::Shadow{draw::Color::black(0.8), 10, 0, -6}));
    EXPECT_EQ(shadow.outline, 5);
    EXPECT_FALSE(TextLook(CaptionStyle{}).shadow);
}

TEST(TextLooks, overlaysGlowInTheTextColourAndBoxByTheirFields) {
    Overlay o;
    o.glow = true, o.shadow = true, o.shadowColor = "#FF0000";
    const draw::Color blue = draw::Color::fromHex("#0000FF");
    EXPECT_EQ(TextLook(o, blue).shadow->color, blue);
    o.glow = false, o.shadowBlur = 4, o.shadowDistance = 9;
    // The distance of 9 becomes an offset of -9, since y grows upwards in the layers and the
    // shadow falls below the text.
    EXPECT_EQ(*TextLook(o, blue).shadow, (draw::Shadow{draw::Color::fromHex("#FF0000"), 4, 0, -9}));
    o.box = true;
    EXPECT_EQ(TextLook(o, blue).box, draw::Color::black(0.6));
    o.boxColor = "#FFFFFF";
    EXPECT_EQ(TextLook(o, blue).box, draw::Color::white());
    o.boxOpacity = 0.25;
    // The opacity replaces the colour's own alpha. Without it the default box is black at 0.6,
    // while a chosen colour stays opaque.
    EXPECT_EQ(TextLook(o, blue).box->alpha, 0.25);
    o.color2 = "#00FF00";
    EXPECT_EQ(TextLook(o, blue).gradient, draw::Color::fromHex("#00FF00"));
    o.outline = -2;
    // The look passes a negative outline on unchanged, and it becomes 0 only when `addText` builds
    // the text, as the last check shows.
    EXPECT_EQ(TextLook(o, blue).outline, -2);
    Layer root = frameRoot();
    TextRequest r = request({{"x", 1, false}});
    r.look = TextLook(o, blue);
    addText(r, root);
    // The look has a box colour by now, but the request's own `box` flag is not set, so no box
    // layer is made and the first sublayer is the text.
    EXPECT_EQ(text(root.sublayers[0].sublayers[0])->styled().outline, 0);  // a negative outline draws none
}

// The last argument is a step on the menu's weight scale, not a font weight: 3, 5 and 7 give 300,
// 400 and 600, and no step gives 900. A name that leads to no installed family, known to the menu
// or not, ends at Inter.
TEST(Fonts, mapMenuFamiliesToInstalledOnesAndFallBackToTheSystemFont) {
    draw::Font system = font("Sistema", 40, std::nullopt);
    EXPECT_EQ(system.family, "Inter");
    EXPECT_EQ(system.weight, 900);
    EXPECT_EQ(system.size, 40);
    EXPECT_EQ(font(std::nullopt, 40, 5).weight, 400);
    EXPECT_EQ(font(std::nullopt, 40, 7).weight, 600);
    EXPECT_EQ(font(std::nullopt, 40, 3).weight, 300);
    draw::Font georgia = font("Georgia", 40, 5);
    EXPECT_EQ(georgia.family, "Noto Serif");
    EXPECT_EQ(georgia.weight, 400);
    EXPECT_EQ(font("Helvetica Neue", 40, 9).family, "Nimbus Sans");
    EXPECT_EQ(font("Família Que Não Existe", 40, 9).family, "Inter");
    EXPECT_EQ(font("Copperplate", 40, 9).family, "Inter");
    EXPECT_EQ(font("DejaVu Serif", 40, 9).family, "DejaVu Serif");  // an installed family by its own name
}

TEST(Fonts, offerTheSystemFontThenTheFamiliesThatCanBeDrawn) {
    const auto& list = fonts();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front(), "Sistema");
    EXPECT_EQ(list[1], "Helvetica Neue");
    EXPECT_EQ(std::count(list.begin(), list.end(), "Copperplate"), 0);
    // The loop starts at 1 because the first entry stands for the system font and is not a family
    // name to look up.
    for (size_t i = 1; i < list.size(); ++i) EXPECT_TRUE(installedFamily(list[i])) << list[i];
}

TEST(Blends, wrapAnOverlayInAFullFrameBlendingLayer) {
    Layer root = frameRoot();
    Overlay o;
    // With the default blend the root itself comes back, so the addresses are compared: no extra
    // layer may be put in between.
    EXPECT_EQ(&misturado(o, root), &root);
    o.blend = BlendMode::screen;
    Layer& mixed = misturado(o, root);
    EXPECT_EQ(mixed.blend, draw::Blend::screen);
    EXPECT_EQ(mixed.frame(), (Rect{0, 0, 1080, 1920}));
    o.blend = BlendMode::difference;
    EXPECT_EQ(misturado(o, root).blend, draw::Blend::difference);
}

}  // namespace
}  // namespace tovik::overlay_test
