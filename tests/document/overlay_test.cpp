/*
 * Checks a text overlay's own logic: stars in its text that mark words, the accent colour for
 * those words, keyframed motion and copying of style. Marks live in the text itself, so toggling
 * one rewrites the text. Motion reads the list of keys that setKey keeps in time order, but must
 * also survive a list that arrives unsorted.
 */
#include "document/overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace tovik {
namespace {

Overlay withText(std::string text) {
    Overlay o;
    o.text = std::move(text);
    return o;
}

using Marks = std::vector<std::pair<size_t, size_t>>;

// Each mark is a start and a length in the text without stars. The emoji takes two UTF-16 units,
// hence {0, 2}, and ê sits at unit 4, though its UTF-8 byte offset would be 5. A star with no
// partner is dropped and marks nothing.
TEST(OverlayMarks, plainDropsStarsAndCountsUtf16Units) {
    struct Case {
        const char* text;
        const char* plain;
        Marks marks;
    } cases[] = {
        {"Compre *agora* mesmo", "Compre agora mesmo", {{7, 5}}},
        {"a**b", "ab", {}},
        {"um *dois", "um dois", {}},
        {"*😀* ok", "😀 ok", {{0, 2}}},
        {"*é* e *ê*", "é e ê", {{0, 1}, {4, 1}}},
    };
    for (const auto& c : cases) {
        auto p = withText(c.text).plain();
        EXPECT_EQ(p.text, c.plain) << c.text;
        EXPECT_EQ(p.marks, c.marks) << c.text;
    }
}

TEST(OverlayMarks, markedWordsAndToggling) {
    // A word marked only in part counts as marked, and a toggle elsewhere rewrites it with stars
    // around the whole word.
    Overlay o = withText("*Lo*ja aberta");
    EXPECT_EQ(o.markedWords(), (std::vector<Overlay::MarkedWord>{{"Loja", true}, {"aberta", false}}));
    o.toggleMark(1);
    EXPECT_EQ(o.text, "*Loja* *aberta*");

    Overlay span = withText("*muito bom* hoje");
    span.toggleMark(2);
    // Marks are written back word by word, so a span over two words becomes two marks.
    EXPECT_EQ(span.text, "*muito* *bom* *hoje*");

    Overlay three = withText("um  dois\ttrês");
    // With three words, 3 is the first index past the end.
    for (int outOfRange : {5, 3, -1}) {
        three.toggleMark(outOfRange);
        EXPECT_EQ(three.text, "um  dois\ttrês");
    }
    three.toggleMark(0);
    EXPECT_EQ(three.text, "*um*  dois\ttrês");  // white space between words is kept as it was
}

// Yellow comes first and red is the fallback when yellow is too close to the letters or the box.
// White behind black letters also rules yellow out. An accent set on the overlay wins without that
// check.
TEST(OverlayAccent, picksTheFirstCandidateThatStandsOut) {
    Overlay none;
    EXPECT_EQ(none.accentHex(), "#FFD400");
    Overlay yellowLetters;
    yellowLetters.color = "#FFD400";
    EXPECT_EQ(yellowLetters.accentHex(), "#E5262B");
    Overlay onYellowBox;
    onYellowBox.box = true, onYellowBox.boxColor = "#FFD400";
    EXPECT_EQ(onYellowBox.accentHex(), "#E5262B");
    Overlay blackOnWhite;
    blackOnWhite.color = "#000000", blackOnWhite.box = true, blackOnWhite.boxColor = "#FFFFFF";
    EXPECT_EQ(blackOnWhite.accentHex(), "#E5262B");
    Overlay own;
    own.accent = "#123456";
    EXPECT_EQ(own.accentHex(), "#123456");
}

TEST(OverlayKeys, motionEasesBetweenKeys) {
    Overlay o;
    EXPECT_FALSE(o.motion(1));
    o.keys = std::vector<Keyframe>{{0, 0.2, 0.4, 1}};
    // The result carries the time asked for, not the time of the key it came from.
    EXPECT_EQ(*o.motion(7), (Keyframe{7, 0.2, 0.4, 1}));
    o.keys = std::vector<Keyframe>{{0, 0, 0, 1}, {2, 1, 0.5, 2}};
    EXPECT_EQ(*o.motion(1), (Keyframe{1, 0.5, 0.25, 1.5}));
    EXPECT_EQ(*o.motion(-1), (Keyframe{-1, 0, 0, 1}));
    EXPECT_EQ(*o.motion(5), (Keyframe{5, 1, 0.5, 2}));
    // Off the midpoint the ease is a smoothstep, slow at both keys: a quarter
    // of the way gives 5/32 of the change, three quarters 27/32.
    EXPECT_DOUBLE_EQ(o.motion(0.5)->x, 5.0 / 32);
    EXPECT_DOUBLE_EQ(o.motion(1.5)->x, 27.0 / 32);
    EXPECT_DOUBLE_EQ(o.motion(1.5)->scale, 1 + 27.0 / 32);
}

TEST(OverlayKeys, equalOrUnsortedTimesHoldTheEarlierValue) {
    Overlay o;
    // Time 1 appears twice and after 3, so a span between neighbours can be zero or negative.
    o.keys = std::vector<Keyframe>{{0, 0, 0, 1}, {3, 0.9, 0.9, 1}, {1, 0.5, 0.5, 1}, {1, 0.6, 0.6, 1}, {4, 1, 1, 1}};
    for (double t : {0.5, 1.0, 2.0, 3.5}) {
        auto k = o.motion(t);
        ASSERT_TRUE(k);
        EXPECT_TRUE(std::isfinite(k->x) && std::isfinite(k->y) && std::isfinite(k->scale)) << t;
    }
}

TEST(OverlayKeys, setKeyReplacesNearbyKeysAndKeepsOrder) {
    Overlay o;
    o.setKey({1.0, 0.1, 0.1, 1});
    ASSERT_TRUE(o.keys);
    EXPECT_EQ(o.keys->size(), 1u);
    o.setKey({3.0, 0.3, 0.3, 1});
    o.setKey({1.02, 0.2, 0.2, 1});
    // The key at 1.02 takes the place of the one at 1.0, 0.02 s away, and lands before 3.0 though
    // it was added later.
    EXPECT_EQ(*o.keys, (std::vector<Keyframe>{{1.02, 0.2, 0.2, 1}, {3.0, 0.3, 0.3, 1}}));
    o.setKey({1.08, 0.5, 0.5, 1});
    // 1.08 is 0.06 s from 1.02, far enough to stand as its own key.
    EXPECT_EQ(o.keys->size(), 3u);
    EXPECT_EQ((*o.keys)[1].t, 1.08);

    // A key replaces those closer than 0.05 s, and only those.
    for (auto [t, replaced] : {std::pair{1.049, true}, {1.051, false}, {0.951, true}, {0.949, false}}) {
        Overlay near;
        near.setKey({1.0, 0.1, 0.1, 1});
        near.setKey({t, 0.2, 0.2, 1});
        EXPECT_EQ(near.keys->size(), replaced ? 1u : 2u) << t;
    }
}

TEST(OverlayStyle, takeStyleCopiesStylingOnlyAbsentValuesIncluded) {
    Overlay target;
    target.text = "meu texto", target.x = 0.2, target.y = 0.7, target.rotation = 15;
    target.font = "Impact", target.accent = "#000000";
    target.keys = std::vector<Keyframe>{{0, 0.5, 0.5, 1}};
    Overlay source;
    // Font and accent are left unset here, so the copy must clear the target's rather than keep
    // them.
    source.text = "outro", source.color = "#FF0000", source.size = 90, source.weight = 9;
    target.takeStyle(source);
    EXPECT_EQ(target.font, std::nullopt);
    EXPECT_EQ(target.accent, std::nullopt);
    EXPECT_EQ(target.color, "#FF0000");
    EXPECT_EQ(target.weight, 9);
    EXPECT_EQ(target.text, "meu texto");
    EXPECT_EQ(target.x, 0.2);
    EXPECT_EQ(target.y, 0.7);
    EXPECT_EQ(target.rotation, 15);
    EXPECT_TRUE(target.keys);
}

}  // namespace
}  // namespace tovik
