// What the "Visual", "Formato e enquadramento" and "Legendas" groups show,
// from plain values: speed labels and the shared speed, the two video flags
// and what they enable, the notes, the looks summary and the guide's bold.
#include "editor/editor_fixture.h"
#include "ui/properties/properties_look_values.h"

#include "compose/fonts.h"
#include "editor/caption_editing.h"

#include <gtest/gtest.h>

namespace tovik::testing {
namespace {

using namespace ui::look;

// The labels are joined so that one comparison fixes their wording, order and number.
TEST(InspectorLookValues, speedLabelsUseADecimalCommaAndNormalForOne) {
    QStringList labels;
    for (const auto& c : speedChoices()) labels << c.text;
    EXPECT_EQ(labels.join(" "), QString::fromUtf8("0,1× 0,25× 0,5× 0,75× Normal 1,1× 1,25× 1,5× 2× 3× 5× 10× Variada"));
    // A tag that no real speed can have; sharedSpeed() returns the same -1 for mixed speeds, which
    // is how the picker lands on "Variada".
    EXPECT_EQ(speedChoices().back().tag, -1);
}

TEST(InspectorLookValues, theSharedSpeedCountsAnAbsentSpeedAsOne) {
    // Builds one clip for each speed; nullopt leaves the speed absent, as for a clip that was
    // never changed.
    auto clips = [](std::vector<std::optional<double>> speeds) {
        std::vector<Clip> out;
        for (auto s : speeds) {
            Clip c;
            c.end = 1;
            c.speed = s;
            out.push_back(c);
        }
        return out;
    };
    struct Case {
        std::vector<std::optional<double>> speeds;
        double shown;
    };
    const Case cases[] = {
        {{1, 1, std::nullopt}, 1},  // "Normal"
        {{1, 2}, -1},               // "Variada"
        {{}, -1},                   // no clips: "Variada"
        {{0.8, 0.8}, 0.8},          // shared but not offered: no choice matches
        {{2, 2}, 2},
    };
    // Compared exactly, since the shared speed comes back as it was stored. The clip count in the
    // message tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(sharedSpeed(clips(c.speeds)), c.shown) << c.speeds.size();

    // 0.8 is no entry, so the picker chooses none.
    bool offered = false;
    // An exact match is what counts, so 0.8 is not taken for the 0.75 on offer.
    for (const auto& choice : speedChoices()) offered |= choice.tag == 0.8;
    EXPECT_FALSE(offered);
}

TEST(InspectorLookValues, videoFlagsAndWhatTheyEnable) {
    auto project = [](std::optional<Format> f) {
        Project p;
        p.format = f;
        return p;
    };
    struct Case {
        std::optional<Format> format;
        std::optional<Size> video;
        bool fits, liesDown;
    };
    // fitsFrame compares the video's shape with the frame's, an absent format standing for 9:16.
    // liesDown looks at the video alone and wants a width of more than 1.2 times the height:
    // 1920×1080 gives 1.78 and lies down in either format.
    const Case cases[] = {
        {std::nullopt, Size{1080, 1920}, true, false},
        {Format::horizontal, Size{1080, 1920}, false, false},
        {std::nullopt, Size{1920, 1080}, false, true},
        {Format::horizontal, Size{1920, 1080}, true, true},
        {std::nullopt, Size{1200, 1000}, false, false},  // 1.2 is not more than 1.2
        {std::nullopt, Size{1210, 1000}, false, true},
        {std::nullopt, Size{1190, 1000}, false, false},
        {std::nullopt, Size{1080, 1350}, false, false},  // 4:5 in a 9:16 frame
        {Format::portrait, Size{1080, 1350}, true, false},
        {std::nullopt, Size{0, 1920}, false, false},  // a zero side is unknown
        {std::nullopt, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const ui::VideoFlags flags = ui::videoFlags(project(c.format), c.video);
        // An absent video prints as -1.
        EXPECT_EQ(flags.fitsFrame, c.fits) << (c.video ? c.video->width : -1);
        EXPECT_EQ(flags.liesDown, c.liesDown) << (c.video ? c.video->width : -1);
    }

    // A switch already on stays usable whatever the video.
    Project on;
    // Both switches are on while the flags below speak against them, so only the stored value can
    // make them usable.
    on.blur = true;
    on.podcast = true;
    EXPECT_TRUE(blurUsable(on, {.fitsFrame = true}));
    EXPECT_TRUE(podcastUsable(on, {.liesDown = false}));
    EXPECT_FALSE(blurUsable(Project{}, {.fitsFrame = true}));
    EXPECT_FALSE(podcastUsable(Project{}, {.liesDown = false}));
    EXPECT_TRUE(podcastUsable(Project{}, {.liesDown = true}));
}

TEST(InspectorLookValues, theBlurNoteTakesTheFirstMatchingCase) {
    Project vertical;
    // No format is stored, yet the note has to name 9:16.
    EXPECT_EQ(blurNote(vertical, {.fitsFrame = true}),
              QString::fromUtf8("Seu vídeo já tem o formato 9:16: enche o quadro e não sobra nada para desfocar. "
                                "Serve para vídeo deitado em 9:16 ou em pé em 16:9."));
    Project square;
    square.format = Format::square;
    square.blur = true;
    // The blur is on here too, but a video that already fits is the first case and wins; the note
    // also names the project's own format.
    EXPECT_TRUE(blurNote(square, {.fitsFrame = true}).startsWith(QString::fromUtf8("Seu vídeo já tem o formato 1:1:")));
    // The same project with a video that does not fit moves on to the next case, the blur being
    // on.
    EXPECT_EQ(blurNote(square, {}),
              QString::fromUtf8("Ligado: o vídeo aparece inteiro e as sobras ficam com ele mesmo desfocado."));
    EXPECT_EQ(blurNote(Project{}, {}), QString::fromUtf8("Desligado: o vídeo é cortado para encher o quadro. Ligado: "
                                                         "aparece inteiro, com ele mesmo desfocado nas sobras."));
}

TEST(InspectorLookValues, theZoomButtonNamesWhatItWillDo) {
    std::vector<Clip> clips(2);
    EXPECT_EQ(zoomTitle(clips), "Zoom alternado nos cortes");
    // Without clips there is no zoom to take off.
    EXPECT_EQ(zoomTitle({}), "Zoom alternado nos cortes");
    // One scaled clip is enough to turn the title round.
    clips[1].scale = 1.15;
    EXPECT_EQ(zoomTitle(clips), "Tirar zoom alternado");
}

TEST(InspectorLookValues, theCaptionsNoteNamesThePresetPositionsAside) {
    EXPECT_EQ(captionsNote(false, std::nullopt),
              QString::fromUtf8("Ainda sem legenda: gere na aba Legendas (ou em Legendar, em cima da timeline)."));
    // Captions without a stored style match no preset by name, so they read as the user's own.
    EXPECT_EQ(captionsNote(true, std::nullopt), QString::fromUtf8("Estilo: próprio. Tudo da legenda fica na aba Legendas."));

    // Each preset given to a project reads back by its name, also moved.
    const auto& presets = CaptionStyle::presets();
    for (int i = 0; i < int(presets.size()); ++i) {
        Project p;
        p.captionStyle = presets[size_t(i)].style;
        // The font lives in the project and not in the style, and the match looks at both, so it
        // has to be set as well.
        p.font = CaptionEditing::presetFont(i);
        p.captionStyle->y = 0.2;
        p.captionStyle->x = 0.3;
        const auto name = projectPreset(p);
        ASSERT_TRUE(name) << presets[size_t(i)].name;
        // Two presets may share a style; the first one is named.
        EXPECT_EQ(*name, presets[size_t(*CaptionEditing::currentPreset({p.style(), p.font}))].name);
    }
    Project edited;
    edited.captionStyle = presets[0].style;
    edited.font = CaptionEditing::presetFont(0);
    // Seven more in size is a change of style and not of place, so no preset may claim it.
    edited.captionStyle->size += 7;
    EXPECT_EQ(projectPreset(edited), std::nullopt);
}

TEST(InspectorLookValues, theLooksSummaryFollowsTheTable) {
    EXPECT_EQ(looksSummary(Timeline::visuals()),
              QString::fromUtf8("Clássico: legenda Destaque, zoom alternado. Limpo: legenda Minimalista. Impacto: "
                                "legenda Pop, zoom alternado, sons automáticos, barra de progresso."));
    const auto choices = visualChoices(Timeline::visuals());
    // The three looks and "Escolher…" ahead of them.
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0].text, QString::fromUtf8("Escolher…"));
    EXPECT_EQ(choices[0].tag, -1);
    EXPECT_EQ(choices[3].text, "Impacto");
    // A look's tag is its index in the table and not in the menu: "Impacto" is entry 3 but look 2.
    // The -1 of "Escolher…" points at no look.
    EXPECT_EQ(choices[3].tag, 2);
}

TEST(InspectorLookValues, templatesAreListedByNameAndFoundByTheirEntriesOnly) {
    const fs::path folder = home() / "modelos-de-teste";
    // Clears what an interrupted run may have left, so the first check really meets a missing
    // folder.
    fs::remove_all(folder);
    EXPECT_FALSE(anyTemplate(folder));  // missing
    fs::create_directories(folder);
    writeText(folder / "notas.txt", "x");
    // The folder is there and not empty, but only the template extension counts.
    EXPECT_FALSE(anyTemplate(folder));
    writeText(folder / "Aula.tovikmodelo", "not even JSON");  // never read here
    EXPECT_TRUE(anyTemplate(folder));

    // Neither file was ever created: the entries are made from the paths alone and keep the order
    // given.
    const auto choices = templateChoices({folder / "Bb.tovikmodelo", folder / "aa.tovikmodelo"});
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].text, "Bb");
    // The tag carries the whole path, so the chosen file is found without searching for its name
    // again.
    EXPECT_EQ(choices[0].tag, (folder / "Bb.tovikmodelo").string());
    fs::remove_all(folder);
}

TEST(InspectorLookValues, guideLinesShowTheMarkedWordsInBold) {
    // The text is shown as rich text, so a literal <x> must be escaped or it would vanish as an
    // unknown tag. The bold tags have to go in unescaped.
    EXPECT_EQ(boldMarks("Clique em **Automático** ou <x> **Exportar**."),
              QString::fromUtf8("Clique em <b>Automático</b> ou &lt;x&gt; <b>Exportar</b>."));
    EXPECT_EQ(boldMarks("sem marcas"), "sem marcas");
}

}  // namespace
}  // namespace tovik::testing
