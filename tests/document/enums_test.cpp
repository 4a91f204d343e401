/*
 * Checks the tables that tie each enum case to its stored text and, for most enums, to a name
 * shown to the user. Stored texts are read and written through fromRawValue and rawValue, so
 * changing one would make saved projects unreadable. One template walks each table for order and
 * duplicates, and the other checks pin individual texts, names and derived properties.
 */
#include "document/enums.h"
#include "document/overlay.h"
#include "document/records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tovik {
namespace {

TEST(Enums, formatIsStoredAsItsRatio) {
    EXPECT_EQ(fromRawValue<Format>("9:16"), Format::vertical);
    EXPECT_EQ(rawValue(Format::horizontal), "16:9");
    // The case's name in the code is not its stored text, so it must not be accepted as one.
    EXPECT_EQ(fromRawValue<Format>("vertical"), std::nullopt);
}

TEST(Enums, storedTextsMatchExactly) {
    EXPECT_EQ(fromRawValue<Transition>("fade"), Transition::fade);
    // Case, a trailing space and emptiness all count: an unknown text gives no value and does not
    // fall back to a default.
    for (const char* text : {"Fade", "fade ", ""}) EXPECT_EQ(fromRawValue<Transition>(text), std::nullopt) << text;
    EXPECT_EQ(rawValue(Transition::zoomThrough), "zoomThrough");
}

TEST(Enums, derivedProperties) {
    EXPECT_FALSE(mixesClips(Transition::fade));
    EXPECT_FALSE(mixesClips(Transition::light));
    EXPECT_TRUE(mixesClips(Transition::dissolve));
    EXPECT_TRUE(mixesClips(Transition::zoomThrough));
    EXPECT_TRUE(moves(VideoEffect::pulse));
    EXPECT_TRUE(moves(VideoEffect::kenBurns));
    EXPECT_FALSE(moves(VideoEffect::strobe));
    EXPECT_FALSE(moves(VideoEffect::lightBeat));
}

TEST(Enums, videoEffectsRunDownTheLeftColumnThenTheRight) {
    auto all = allCases<VideoEffect>();
    // Two columns of 20 make 40, so index 19 ends the left column and index 20 starts the right.
    // Inserting a case in the left column shifts those after it.
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all.front(), VideoEffect::bw);
    EXPECT_EQ(all[19], VideoEffect::sway);
    EXPECT_EQ(all[20], VideoEffect::kenBurns);
    EXPECT_EQ(all.back(), VideoEffect::vortex);
}

// Enums without names pass false for named, which skips the name checks; order and stored texts
// are checked regardless.
template <class E>
void expectWellFormed(const char* label, bool named) {
    std::set<std::string_view> raws, names;
    size_t index = 0;
    for (const auto& c : enumCases<E>) {
        // A case's numeric value must equal its row, so moving a row without moving its case fails
        // here.
        EXPECT_EQ(static_cast<size_t>(c.value), index++) << label;  // table order is case order
        // insert reports false in second when the text is already there. Two cases with one text
        // could not be told apart on reading.
        EXPECT_TRUE(raws.insert(c.raw).second) << label << " " << c.raw;
        if (named) {
            EXPECT_FALSE(c.name.empty()) << label << " " << c.raw;
            // Names need to be distinct only within one enum, as the sets are new for each call.
            EXPECT_TRUE(names.insert(c.name).second) << label << " repeats " << c.name;
        }
    }
}

TEST(Enums, everyTableIsInCaseOrderWithDistinctTextsAndNames) {
    expectWellFormed<Format>("Format", false);
    expectWellFormed<Transition>("Transition", true);
    expectWellFormed<VideoEffect>("VideoEffect", true);
    expectWellFormed<SpeedCurve>("SpeedCurve", true);
    expectWellFormed<ClipAnimation>("ClipAnimation", true);
    expectWellFormed<TextAnimation>("TextAnimation", true);
    expectWellFormed<ExitAnimation>("ExitAnimation", true);
    expectWellFormed<LoopAnimation>("LoopAnimation", true);
    expectWellFormed<ShapeKind>("ShapeKind", true);
    expectWellFormed<CardKind>("CardKind", true);
    expectWellFormed<MediaLayout>("MediaLayout", true);
    expectWellFormed<WindowShape>("WindowShape", true);
    expectWellFormed<BlendMode>("BlendMode", true);
    expectWellFormed<MotionTemplate>("MotionTemplate", true);
    expectWellFormed<MotionTheme>("MotionTheme", true);
    expectWellFormed<VoiceEffect>("VoiceEffect", true);
    expectWellFormed<Background::Kind>("Background::Kind", true);
    expectWellFormed<Overlay::Kind>("Overlay::Kind", false);
}

TEST(Enums, namesAndTips) {
    EXPECT_EQ(name(Transition::fade), "Escurecer");
    // The same name as the fade transition is allowed because it belongs to a different enum.
    EXPECT_EQ(name(BlendMode::darken), "Escurecer");
    EXPECT_EQ(name(Background::Kind::image), "Imagem");
    EXPECT_EQ(tip(MotionTemplate::cta), "Botão no fim (\"QUERO SABER\"), por cima de você");
    EXPECT_EQ(tip(SpeedCurve::flashOut), "Normal e acelera no fim");
    EXPECT_EQ(tip(MediaLayout::behind), "O outro vídeo de fundo e você sem o fundo por cima (a IA do computador recorta)");
}

}  // namespace
}  // namespace tovik
