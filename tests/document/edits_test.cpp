/*
 * Checks the small edits that change a project's settings and the rule they share: a value equal
 * to the default is stored as absent. Speed 1, the vertical format and the default caption style
 * thus leave their fields empty, and projects that look the same also compare equal. Caption
 * presets have a further rule, that a position the user has changed outlives the preset.
 */
#include "document/edits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tovik {
namespace {

TEST(Edits, ASpeedMustBeFiniteAndAboveZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Negative zero equals zero, so it fails the test for being above zero too.
    for (double bad : {0.0, -0.0, -1.0, nan, inf, -inf}) EXPECT_FALSE(edits::validSpeed(bad)) << bad;
    for (double good : {1e-9, 0.25, 1.0, 16.0}) EXPECT_TRUE(edits::validSpeed(good)) << good;
}

TEST(Edits, SpeedOneIsStoredAbsentAndACurveGoes) {
    Project p;
    p.clips.resize(2);
    p.clips[0].curve = SpeedCurve{};
    p.clips[1].speed = 3;
    // A constant speed and a curve exclude each other, so setting one removes the other.
    EXPECT_TRUE(edits::setClipSpeed(p, p.clips[0].id, 2));
    EXPECT_EQ(p.clips[0].speed, 2.0);
    EXPECT_FALSE(p.clips[0].curve);
    EXPECT_TRUE(edits::setClipSpeed(p, p.clips[1].id, 1));
    EXPECT_FALSE(p.clips[1].speed);
    const Project before = p;
    // An unknown id returns false and must leave the project equal to its copy.
    EXPECT_FALSE(edits::setClipSpeed(p, Uuid::random(), 2));
    EXPECT_EQ(p, before);
}

// On the project or on one caption's words, a moved caption keeps its
// place; one at the default height takes the preset's.
TEST(Edits, ACaptionPresetKeepsAMovedCaptionInPlace) {
    const CaptionPreset& impact = CaptionStyle::presets()[4];
    // If the preset sat at the default height, keeping and replacing the height would look the
    // same and the checks below would prove nothing.
    ASSERT_NE(impact.style.y, CaptionStyle().y);

    Project atDefault;
    edits::applyCaptionPreset(atDefault, impact, {});
    EXPECT_DOUBLE_EQ(atDefault.style().y, impact.style.y);

    Project moved;
    moved.captionStyle = CaptionStyle();
    moved.captionStyle->y = 0.7;
    moved.captionStyle->x = 0.2;
    // The height differs from the default, so it counts as moved: position stays, while the size
    // comes from the preset.
    edits::applyCaptionPreset(moved, impact, {});
    EXPECT_DOUBLE_EQ(moved.style().y, 0.7);
    EXPECT_EQ(moved.style().x, 0.2);
    EXPECT_EQ(moved.style().size, impact.style.size);

    Project words;
    words.words = {Word{"um", 0, 0.5}, Word{"dois", 0.5, 1}, Word{"três", 1, 1.5}};
    Caption second;
    second.words = {1, 2};
    CaptionLook own{CaptionStyle(), std::nullopt};
    own.style.y = 0.6;
    // The look sits on the caption's first word, index 1, and its height of 0.6 marks this caption
    // as moved.
    words.words[1].look = own;
    // Given a caption, the preset goes to that caption's words alone; word 0 lies outside it and
    // gets no look.
    edits::applyCaptionPreset(words, impact, {}, second);
    EXPECT_FALSE(words.captionStyle);  // the project's style is untouched
    EXPECT_FALSE(words.words[0].look);
    ASSERT_TRUE(words.words[1].look);
    EXPECT_DOUBLE_EQ(words.words[1].look->style.y, 0.6);
    EXPECT_EQ(words.words[1].look->style.size, impact.style.size);
}

// The default style with the default preset is a change of nothing.
TEST(Edits, TheDefaultPresetOnTheDefaultStyleStoresNothing) {
    Project p;
    edits::applyCaptionPreset(p, CaptionStyle::presets()[0], {});
    EXPECT_FALSE(p.captionStyle);
    EXPECT_FALSE(p.font);
}

TEST(Edits, VerticalIsStoredAbsent) {
    Project p;
    edits::setFormat(p, Format::square);
    EXPECT_EQ(p.format, Format::square);
    // The earlier square must be cleared, not replaced by a stored vertical.
    edits::setFormat(p, Format::vertical);
    EXPECT_FALSE(p.format);
}

TEST(Edits, AFreshOverlayHasOnlyItsAnchorAndTheCommonDefaults) {
    const Project::SourcePoint at{2.5, Url::file("/tmp/b.mov")};
    Overlay a = edits::freshOverlay(Overlay::Kind::zoom, at);
    Overlay b = edits::freshOverlay(Overlay::Kind::zoom, at);
    EXPECT_NE(a.id, b.id);
    // Comparing whole overlays means that any further field set by freshOverlay would fail here.
    // The id is copied over first because it is new on each call.
    Overlay expected;
    expected.id = a.id;
    expected.kind = Overlay::Kind::zoom;
    expected.sourceStart = 2.5;
    expected.file = at.file;
    expected.y = 0.75;
    expected.scale = 1.25;
    EXPECT_EQ(a, expected);
}

}  // namespace
}  // namespace tovik
