/*
 * Checks the fixed table of text looks and the list of saved styles. A preset overwrites the whole
 * look of an overlay: what it sets is written, what it does not set is cleared, and text, timing
 * and position stay. The tests see this through the JSON keys left on an overlay and by putting
 * the old look back and comparing whole overlays. Saved styles go through save and load as one
 * JSON text, and both treat the list as a unit: one bad entry fails all of it.
 */
#include "document/json_coding.h"
#include "document/text_presets.h"
#include "project_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik {
namespace {

// The 17 fields a preset writes, copied from `from` onto `to`.
void copyLook(const Overlay& from, Overlay& to) {
    // An absent field is copied as absent, so it clears the target. A look field missing from this
    // list would show as a difference when the tests put an old look back.
    to.color = from.color, to.outline = from.outline, to.outlineColor = from.outlineColor;
    to.box = from.box, to.boxColor = from.boxColor, to.shadow = from.shadow, to.glow = from.glow;
    to.font = from.font, to.weight = from.weight, to.spacing = from.spacing;
    to.shadowColor = from.shadowColor, to.shadowBlur = from.shadowBlur;
    to.shadowDistance = from.shadowDistance, to.boxOpacity = from.boxOpacity;
    to.color2 = from.color2, to.boxRadius = from.boxRadius;
}

// Drops everything but the look, so a preset put on a styled overlay can be compared with the same
// key string as on a bare one.
Overlay withLookOf(const Overlay& from) {
    Overlay bare;
    copyLook(from, bare);
    return bare;
}

// The style keys a bare overlay holds once a preset is applied to it.
std::string styleKeys(const Overlay& o) {
    Json j = toJson(o);
    // A bare overlay writes these keys by itself. The rest keep the order of the encoder, so the
    // expected strings must follow it too: color, box, outline.
    for (const char* key : {"id", "kind", "sourceStart", "duration", "text", "y", "scale", "mediaStart"}) j.erase(key);
    return j.dump();
}

TEST(TextPreset, eachLookWritesItsFieldsWithTheDefaultsLeftAbsent) {
    // An outline of 0.0 is a value and gets written; an absent outline means the default.
    // "Clássico" sets nothing, so no key is left.
    struct Case {
        const char* name;
        const char* keys;
    } cases[] = {
        {"Clássico", R"({})"},
        {"Caixa preta", R"({"box":true,"outline":0.0})"},
        {"Caixa amarela", R"({"color":"#111111","box":true,"outline":0.0,"boxColor":"#FFD400"})"},
        {"Caixa branca", R"({"color":"#111111","box":true,"outline":0.0,"boxColor":"#FFFFFF"})"},
        {"Caixa vermelha", R"({"box":true,"outline":0.0,"boxColor":"#E5262B"})"},
        {"Neon verde", R"({"color":"#39FF88","outline":0.0,"glow":true})"},
        {"Neon rosa", R"({"color":"#FF4FD8","outline":0.0,"glow":true})"},
        {"Sombra", R"({"outline":0.0,"shadow":true})"},
        {"Contorno grosso", R"({"color":"#FFD400","outline":11.0})"},
        {"Elegante", R"({"font":"Georgia","outline":0.0,"shadow":true})"},
        {"Impacto", R"({"font":"Impact","outline":8.0})"},
        {"Fino espaçado", R"({"outline":0.0,"shadow":true,"weight":3,"spacing":0.18})"},
        {"Sombra colorida", R"({"outline":0.0,"shadow":true,"shadowColor":"#E5262B"})"},
        {"Contorno branco", R"({"color":"#111111","outlineColor":"#FFFFFF"})"},
        {"Etiqueta", R"({"color":"#111111","box":true,"outline":0.0,"boxColor":"#39FF88","weight":9,"spacing":0.04})"},
        {"Pôr do sol", R"({"color":"#FFD400","outline":0.0,"shadow":true,"color2":"#FF4F6D"})"},
        {"Oceano", R"({"color":"#39FF88","outline":4.0,"outlineColor":"#0B1F3A","color2":"#2F80ED"})"},
        {"Pílula", R"({"box":true,"outline":0.0,"boxColor":"#7B2FF7","weight":9,"boxRadius":60.0})"},
    };
    const auto& all = TextPreset::all();
    ASSERT_EQ(all.size(), std::size(cases));
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, cases[i].name) << i;
        Overlay bare;
        all[i].apply(bare);
        EXPECT_EQ(styleKeys(bare), cases[i].keys) << cases[i].name;
        // Over a fully styled overlay the look comes out the same.
        Overlay styled = fixture::fullOverlay();
        all[i].apply(styled);
        EXPECT_EQ(styleKeys(withLookOf(styled)), cases[i].keys) << cases[i].name;
    }
}

TEST(TextPreset, applyingClearsTheOldLookButKeepsEverythingElse) {
    const Overlay before = fixture::fullOverlay();
    for (const auto& preset : TextPreset::all()) {
        Overlay o = before;
        preset.apply(o);
        // No look in the table sets these three, so they must be empty after every preset.
        EXPECT_FALSE(o.shadowBlur || o.shadowDistance || o.boxOpacity) << preset.name;
        // Putting the look fields back gives the overlay as it was: nothing
        // else (text, timing, position, animations, media) moved.
        copyLook(before, o);
        EXPECT_EQ(o, before) << preset.name;
    }

    // The first look sets nothing, so applying it is the way back to the defaults: every old style
    // value goes.
    Overlay classic = before;
    TextPreset::all()[0].apply(classic);
    EXPECT_FALSE(classic.color || classic.outline || classic.outlineColor || classic.box || classic.shadow ||
                 classic.glow || classic.boxColor || classic.font || classic.weight || classic.spacing ||
                 classic.shadowColor || classic.color2 || classic.boxRadius);

    Overlay blackBox = before;
    TextPreset::all()[1].apply(blackBox);
    EXPECT_EQ(blackBox.box, true);
    EXPECT_EQ(blackBox.boxColor, std::nullopt);  // the renderer's translucent black

    // The last of the 18 looks sets a weight but no spacing, so the spacing must come out absent,
    // not kept from before.
    Overlay pill = before;
    TextPreset::all()[17].apply(pill);
    EXPECT_EQ(pill.weight, 9);
    EXPECT_EQ(pill.boxRadius, 60.0);
    EXPECT_EQ(pill.spacing, std::nullopt);
}

TEST(TextPreset, positionsOutsideTheTableNameNoPreset) {
    EXPECT_EQ(TextPreset::at(0), &TextPreset::all()[0]);
    EXPECT_EQ(TextPreset::at(17)->name, "Pílula");
    // -1 and 18 are the nearest positions outside the table. The low 32 bits of 1 << 40 are all
    // zero, so cutting it down to 32 bits would wrongly name the first preset.
    for (long long bad : {-1LL, 18LL, 1LL << 40}) EXPECT_EQ(TextPreset::at(bad), nullptr) << bad;
}

SavedTextStyle style(const char* name, const char* color) {
    SavedTextStyle s;
    s.name = name;
    s.look.text = "Seu texto";
    s.look.color = color;
    return s;
}

TEST(SavedTextStyle, storesTheWholeListAsOneJsonArray) {
    EXPECT_EQ(SavedTextStyle::defaultsKey, "estilosDeTexto");
    // An empty list is stored as "[]", which differs from nullopt, the answer when a list cannot
    // be written. Loading accepts nullopt too and gives an empty list.
    EXPECT_EQ(SavedTextStyle::save({}), "[]");
    EXPECT_TRUE(SavedTextStyle::load(std::string("[]")).empty());
    EXPECT_TRUE(SavedTextStyle::load(std::nullopt).empty());

    std::vector<SavedTextStyle> two = {style("Meu amarelo", "#FFD400"), style("Meu rosa", "#FF4FD8")};
    auto stored = SavedTextStyle::save(two);
    ASSERT_TRUE(stored);
    EXPECT_EQ(SavedTextStyle::load(stored), two);

    Json first = parseJsonText(*stored)[0];
    std::vector<std::string> keys;
    // Collected into a vector because the order counts: id, name, then look.
    for (const auto& [key, value] : first.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "look"}));
    EXPECT_EQ(first["id"], two[0].id.text());
    EXPECT_EQ(first["look"], toJson(two[0].look));
}

TEST(SavedTextStyle, anyDamagedEntryLoadsAsAnEmptyList) {
    std::string good = *SavedTextStyle::save({style("Bom", "#FFFFFF")});
    Json noName = parseJsonText(good);
    // Doubles the good entry and then damages only the second, so a loader that kept the readable
    // entries would return one style and fail here.
    noName.push_back(noName[0]);
    noName[1].erase("name");
    // Cutting the last two characters removes the brackets that close the entry and the list.
    // 1e400 is well-formed JSON but too large for a double.
    const std::string cases[] = {
        jsonText(noName),
        "",
        "não é JSON",
        R"({"id":"x"})",
        good.substr(0, good.size() - 2),
        R"([{"id":"nada","name":"a","look":{}}])",
        "[1e400]",
    };
    for (const auto& bytes : cases) EXPECT_TRUE(SavedTextStyle::load(bytes).empty()) << bytes;
}

TEST(SavedTextStyle, aListThatCannotBeWrittenGivesNothingToStore) {
    SavedTextStyle bad = style("Infinito", "#FFFFFF");
    // JSON has no way to write infinity. One such value makes the whole save give nullopt; the
    // good style is not stored without it.
    bad.look.size = std::numeric_limits<double>::infinity();
    EXPECT_EQ(SavedTextStyle::save({style("Bom", "#FFFFFF"), bad}), std::nullopt);
}

}  // namespace
}  // namespace tovik
