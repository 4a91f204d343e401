/*
 * Checks that texts and cards keep clear of one another, of the captions and of frame-filling
 * motions. A helper builds a project with one card and one caption, and the tests push a further
 * overlay behind the card, so the card has index 0 and the newcomer index 1. The functions under
 * test answer with a height or a start time, and the first test writes that height back itself
 * before it measures all boxes again with `textBoxes` and `covers`.
 */
#include "compose/text_boxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tovik::Composer {
namespace {

Overlay text(std::string words, double at, double duration, double y) {
    Overlay o;
    o.kind = Overlay::Kind::text;
    o.text = std::move(words);
    o.sourceStart = at, o.duration = duration, o.y = y;
    return o;
}

// A 10 s clip, a title card over 1–3 s (the top third) and a caption at 5 s.
Project withCard() {
    Project p;
    p.source = Url::file("/tmp/fala.mp4");
    Clip c;
    c.start = 0, c.end = 10;
    p.clips = {c};
    Overlay card;
    card.kind = Overlay::Kind::card;
    card.card = CardKind::title;
    card.text = "Fazer mais não é crescer";
    card.kicker = "A lição";
    card.sourceStart = 1, card.duration = 2;
    p.overlays = {card};
    p.words = {Word{"Olá", 5, 5.5}, Word{"pessoal.", 5.5, 6}};
    return p;
}

// An overlay that is already clear gets its own height back, while an empty result is kept for
// overlays that may not be moved at all. That is why every row here asserts a value first.
TEST(TextBoxes, aTextOverACardOrACaptionMovesToTheNearestClearHeightAndAClearOneStays) {
    struct Case {
        const char* what;
        Overlay added;
        std::optional<double> y;  // nothing: stays where it is
    } cases[] = {
        {"under the card", text("TOVIK MERVEX", 0, 2, 0.72), {}},
        {"on the caption", text("TOVIK MERVEX", 4.5, 2, 0.3), {}},
        {"beside the card in time", text("TOVIK MERVEX", 3.5, 1, 0.72), 0.72},
        {"clear of both", text("TOVIK MERVEX", 0, 10, 0.5), 0.5},
    };
    for (const Case& c : cases) {
        Project p = withCard();
        p.overlays.push_back(c.added);
        const std::optional<double> y = clearHeight(p, 1);
        ASSERT_TRUE(y) << c.what;
        if (c.y) {
            // Compared exactly, because a clear text must keep its very height and not one
            // recomputed close to it.
            EXPECT_EQ(*y, *c.y) << c.what;
            continue;
        }
        EXPECT_NE(*y, c.added.y) << c.what;
        // The move has to be a short one: for the 0.72 text, any answer at or below 0.42 would
        // count as a jump and not as the nearest place.
        EXPECT_LT(std::abs(*y - c.added.y), 0.3) << c.what;
        p.overlays[1].y = *y;
        const std::vector<TextBox> boxes = textBoxes(p);
        for (const TextBox& b : boxes)
            if (b.overlay != 1u) {
                const TextBox& moved = *std::find_if(boxes.begin(), boxes.end(), [](const TextBox& x) { return x.overlay == 1u; });
                EXPECT_FALSE(covers(moved, b)) << c.what;
            }
    }
}

// Index 1 is the text with a keyframe and index 0 the card itself. The text lies over the card
// just as in the first row above, so only its keyframe can make the answer empty.
TEST(TextBoxes, keyframedTextsAndCardsAreNeverMoved) {
    Project p = withCard();
    Overlay placed = text("TOVIK MERVEX", 0, 2, 0.72);
    placed.keys = std::vector<Keyframe>{Keyframe{}};
    p.overlays.push_back(placed);
    EXPECT_EQ(clearHeight(p, 1), std::nullopt);
    EXPECT_EQ(clearHeight(p, 0), std::nullopt);
}

// The card of `withCard` (1–3 s) against a frame-filling motion laid at
// different moments, and an end card holding the last frame for 2 s (10–12 s).
TEST(TextBoxes, aCardTakesTheNearestMomentClearOfMotionsAndTheEndCard) {
    struct Case {
        const char* what;
        double motionAt, motionLength;
        bool endCard;
        std::optional<double> start;
    };
    // The card is 2 s long and wants to start at 1. A motion over 2.5–5.5 s leaves a start at 0.5
    // (0.5 s away) or at 5.5 (4.5 s away), so 0.5 wins. A motion ending at 7.5 lets the card end
    // at 9.5, before the end card at 10, but one ending at 8.2 would push it to 10.2, so no start
    // is left.
    const Case cases[] = {
        {"clear: stays", 4, 2, false, 1.0},
        {"over its end: later", 0, 1.5, false, 1.5},
        {"over its start: earlier than later", 2.5, 3, false, 0.5},
        {"no room before, clear before the end card", 0.5, 7, true, 7.5},
        {"no room before, the end card after", 0.5, 7.7, true, std::nullopt},
        {"a call to action is no frame-filling page", 0, 10, false, 1.0},
    };
    for (const Case& c : cases) {
        Project p = withCard();
        if (c.endCard) p.toggleEndCard(2, 1.0 / 30);
        Overlay motion;
        motion.kind = Overlay::Kind::motion;
        // The template is picked by the row's label, so the call-to-action row must keep its
        // opening words.
        motion.template_ = std::string_view(c.what).starts_with("a call") ? MotionTemplate::cta : MotionTemplate::title;
        motion.sourceStart = c.motionAt, motion.duration = c.motionLength;
        p.overlays.push_back(motion);
        std::vector<TextBox> others;
        for (const TextBox& b : textBoxes(p))
            if (b.overlay == 1u) others.push_back(b);
        // `others` holds just the motion's boxes. The end card reaches `clearStart` through the
        // project.
        const std::optional<double> start = clearStart(p, 0, others);
        ASSERT_EQ(start.has_value(), c.start.has_value()) << c.what;
        if (start) {
            EXPECT_NEAR(*start, *c.start, 1e-9) << c.what;
        }
    }
}

}  // namespace
}  // namespace tovik::Composer
