/*
 * Checks how timed words become a two-tier caption, a small lead-in and a big punch line.
 * punchStart is tested on its own first, because the later tests depend on its split to know which
 * words land in which container. Each call of tiered gets a fresh 1080 × 1920 root, and the test
 * then reads back the containers added to it. With a lead-in, that container comes first and the
 * punch line second; without one, the punch line is at index 0.
 */
#include "compose/caption_layers.h"
#include "compose/fonts.h"
#include "overlay_fixture.h"

#include <gtest/gtest.h>

namespace tovik::overlay_test {
namespace {

// Word i starts at start + 0.3 · i seconds, so by default P3 starts at 1.9. Indices in emphasised
// must be below n, since out[i] is not range-checked.
std::vector<TextWord> wordsOf(size_t n, std::vector<size_t> emphasised = {}, double start = 1) {
    std::vector<TextWord> out;
    for (size_t i = 0; i < n; ++i) out.push_back({"P" + std::to_string(i), start + 0.3 * double(i), false});
    for (size_t i : emphasised) out[i].emphasis = true;
    return out;
}

// A vertical frame's room inside its margins.
const TextRoom kRoom{48, 1872};

// The result refers into the container's own tree, so it must not outlive that tree or a change to
// its sublayers.
const Layer& body(const Layer& container) {
    for (const Layer& l : container.sublayers)
        if (l.contents) return l;
    // With no sublayer holding contents, the container itself stands in for the text layer.
    return container;
}

// Without emphasis the start is n / 2 rounded down, so 5 words give 2, except that two words start
// at 0. Emphasis on word 5 of 7 moves it from 3 to 5.
TEST(CaptionTiers, splitTheLeadInFromThePunchLine) {
    struct Case {
        size_t n;
        std::vector<size_t> emphasis;
        size_t start;
    } cases[] = {
        {2, {}, 0}, {3, {}, 1}, {4, {}, 2}, {5, {}, 2}, {6, {}, 3},
        {6, {3}, 3},  // an emphasised word in the second half starts the punch line
        {6, {1}, 3},  // one in the first half changes nothing
        {7, {5}, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(punchStart(wordsOf(c.n, c.emphasis)), c.start) << c.n;
}

TEST(CaptionTiers, twoWordsAreOnePunchLine) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    tiered(wordsOf(2), 1, 2, CaptionStyle{}, std::nullopt, 0.3, kRoom, "pt-BR", root);
    // Stops the test here on a wrong count, before sublayers[0] is indexed.
    ASSERT_EQ(root.sublayers.size(), 1u);
    EXPECT_EQ(shown(body(root.sublayers[0])), "P0 P1");
}

TEST(CaptionTiers, theLeadInIsSmallAboveAndThePunchLineRisesWhenSpoken) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    CaptionStyle style;
    tiered(wordsOf(6), 1, 3, style, std::nullopt, 0.3, kRoom, "pt-BR", root);
    ASSERT_EQ(root.sublayers.size(), 2u);
    const Layer& small = root.sublayers[0];
    const Layer& big = root.sublayers[1];
    EXPECT_EQ(shown(body(small)), "P0 P1 P2");
    EXPECT_EQ(shown(body(big)), "P3 P4 P5");
    // 0.46 of the punch line's 80, so 36.8.
    EXPECT_NEAR(text(body(small))->styled().font.size, 0.46 * 80, 1e-9);
    EXPECT_EQ(text(body(big))->styled().font.size, 80);
    // The big line centred on y · H; the small one's box on the big one's
    // as drawn (grown by its pop), the 16 pixels of the containers' own
    // growth overlapping.
    EXPECT_NEAR(big.frame().midY(), 0.3 * 1920, 1);
    // Here y grows upwards: the lead-in's lower edge is measured from the punch line's upper one.
    EXPECT_NEAR(small.frame().minY(), big.frame().maxY() + 0.03 * big.frame().height - 16, 1e-9);
    // Without an entrance the small line is simply shown; the big one rises in at its first word.
    EXPECT_EQ(small.animation("entra"), nullptr);
    ASSERT_NE(big.animation("move"), nullptr);
    // P3 is the first word of the punch line, and 1 + 0.3 · 3 = 1.9.
    EXPECT_NEAR(big.animation("move")->start(), 1.9, 1e-12);
    EXPECT_EQ(big.animation("pop")->values[0].x, 0.8);
}

TEST(CaptionTiers, anEmphasisedPunchLineWearsTheBadge) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    tiered(wordsOf(6, {3}), 1, 3, CaptionStyle{}, std::nullopt, 0.3, kRoom, "pt-BR", root);
    const Layer& big = root.sublayers[1];
    // The badge box precedes the text in the sublayers, so the text is read from index 1 below.
    const Layer& box = big.sublayers[0];
    EXPECT_EQ(box.background, draw::Color::white());
    EXPECT_LE(box.cornerRadius, 16);
    const draw::StyledText& styled = text(big.sublayers[1])->styled();
    EXPECT_EQ(styled.color, draw::Color::fromHex("#0B1636"));
    EXPECT_EQ(styled.outline, 0);
    EXPECT_FALSE(styled.shadow);
}

TEST(CaptionTiers, aLongPunchLineShrinksToFit) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    std::vector<TextWord> words{{"A", 1, false}, {"B", 1.2, false}, {"C", 1.4, false},
                                {"PALAVRÃOENORME", 1.6, false}, {"EXAGERADAMENTE", 1.8, false}, {"COMPRIDA", 2, false}};
    tiered(words, 1, 3, CaptionStyle{}, std::nullopt, 0.3, kRoom, "pt-BR", root);
    double m = draw::lineWidth("PALAVRÃOENORME EXAGERADAMENTE COMPRIDA", font(std::nullopt, 80, std::nullopt));
    // Guards the premise: only a line wider than 940 at size 80 has to shrink.
    ASSERT_GT(m, 940);
    // Width scales with font size, so a line measuring 1880 would end up at 40.
    EXPECT_NEAR(text(body(root.sublayers[1]))->styled().font.size, 80 * 940 / m, 1e-9);
}

TEST(CaptionTiers, aVeryShortCaptionShowsItsPunchLineFromJustBeforeItsEnd) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    tiered(wordsOf(2, {}, 5), 5, 5.1, CaptionStyle{}, std::nullopt, 0.3, kRoom, "pt-BR", root);
    const Layer& line = body(root.sublayers[0]);
    // 0.2 s before the end at 5.1, which is even earlier than the caption's own start at 5.
    EXPECT_NEAR(line.animations[0].start(), 4.9, 1e-12);
    // A second root, so that layers from the first call cannot hide that an end before the start
    // adds nothing.
    Layer reversed = Layer::withFrame({0, 0, 1080, 1920});
    tiered(wordsOf(2, {}, 5), 5.1, 5, CaptionStyle{}, std::nullopt, 0.3, kRoom, "pt-BR", reversed);
    EXPECT_TRUE(reversed.sublayers.empty());
}

TEST(CaptionTiers, typewriterPunchLinesPopEachLaterWord) {
    Layer root = Layer::withFrame({0, 0, 1080, 1920});
    CaptionStyle style;
    style.entrance = TextAnimation::typewriter;
    tiered(wordsOf(4), 1, 3, style, std::nullopt, 0.3, kRoom, "pt-BR", root);
    const Layer& big = root.sublayers[1];
    // Four words split at 2, leaving P2 and P3 with a layer each.
    ASSERT_EQ(big.sublayers.size(), 2u);
    EXPECT_EQ(big.sublayers[0].animation("pop"), nullptr);  // starts with the line
    ASSERT_NE(big.sublayers[1].animation("pop"), nullptr);
    EXPECT_EQ(big.sublayers[1].animation("pop")->values[1].x, 1.08);
    EXPECT_EQ(root.sublayers[0].sublayers.size(), 2u);  // the lead-in also word by word, without pops
    EXPECT_EQ(root.sublayers[0].sublayers[1].animation("pop"), nullptr);
}

}  // namespace
}  // namespace tovik::overlay_test
