/*
 * Exercises the state an Editor holds: stored settings, the saved look, notices, ready-made edits,
 * captions, the transcript selection and text styles. Editors built in one test share one settings
 * file through separate Defaults objects, so a value set through one editor can be checked in a
 * second editor or in a Defaults opened on the same path. Order therefore matters: a file is
 * written before the editor that has to read it is made. Where the turn of the main loop counts,
 * processEvents() ends it, and checks placed before it show what happens at once.
 */
#include "editor_fixture.h"
#include "editor/exports.h"
#include "editor/templates.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"

#include <QCoreApplication>

#include <functional>
#include <utility>

namespace tovik::testing {
namespace {

using EditorState = EditorTest;

// SetUp has just emptied the test's folder, so neither the settings file nor modelos.json exists
// and the values here are the fallbacks.
TEST_F(EditorState, newEditorStartsWithDefaultSettingsAndEmptyState) {
    Editor& e = make();
    EXPECT_EQ(e.fillerList(), "né, ahn, hum, hã, éé, eh, uh");
    EXPECT_EQ(e.minSilence(), 0.4);
    EXPECT_EQ(e.silencePad(), 0.1);
    EXPECT_FALSE(e.exports().smallFile());
    EXPECT_FALSE(e.look());
    EXPECT_EQ(e.aba(), Aba::modelos);
    EXPECT_EQ(e.timeline().zoom(), 1.0);
    EXPECT_FALSE(e.selection());
    EXPECT_TRUE(e.also().empty());
    EXPECT_EQ(e.captionEditing().captionScope(), CaptionScope::all);
    EXPECT_TRUE(e.exports().revealsExports);
    EXPECT_TRUE(e.templates().modelos().empty());
    EXPECT_TRUE(e.captions().empty());
    EXPECT_EQ(e.project(), Project());
    EXPECT_TRUE(e.history().empty());
}

TEST_F(EditorState, storedSettingsAreReadAndOddValuesFallBack) {
    struct Case {
        std::string pausaMinima;
        double expected;
    };
    // A number in the text is taken as it is, "0.25" giving 0.25, while "muito" is no number and
    // gives 0.4, the value an editor has with no settings at all.
    for (const Case& c : {Case{"1", 1.0}, Case{"0.25", 0.25}, Case{"muito", 0.4}, Case{"", 0.4}}) {
        {
            // sync() has to come before make(), because the editor reads through a Defaults of its
            // own that services() builds on the same path.
            Defaults d(settings_);
            d.setText("pausaMinima", c.pausaMinima);
            d.setText("vicios", "tipo, sabe");
            d.setText("arquivoMenor", "true");
            d.sync();
        }
        Editor& e = make();
        EXPECT_EQ(e.minSilence(), c.expected) << c.pausaMinima;
        EXPECT_EQ(e.fillerList(), "tipo, sabe");
        EXPECT_TRUE(e.exports().smallFile());
    }
}

// A hand-edited folga=1e300 once cut a 12 s video into 76 clips.
TEST_F(EditorState, numericSettingsAreKeptWithinTheirRanges) {
    struct Case {
        std::string pausaMinima, folga;
        double minSilence, pad;
    };
    // The minimum silence is held between 0.1 and 10 and the pad between 0 and 2: 1e300 becomes 10
    // and 2, -1 and -5 become 0.1 and 0, and 0.3 with 0.5 lies inside both ranges and passes
    // unchanged.
    for (const Case& c : {Case{"1e300", "1e300", 10, 2}, Case{"-1", "-5", 0.1, 0}, Case{"0.3", "0.5", 0.3, 0.5}}) {
        {
            Defaults d(settings_);
            d.setText("pausaMinima", c.pausaMinima);
            d.setText("folga", c.folga);
            d.sync();
        }
        Editor& e = make();
        EXPECT_EQ(e.minSilence(), c.minSilence) << c.pausaMinima;
        EXPECT_EQ(e.silencePad(), c.pad) << c.folga;
    }
    Editor& e = make();
    // The setters apply the same limits as the reading does, so a value out of range cannot enter
    // through either way.
    e.setSilencePad(1e300);
    e.setMinSilence(-1);
    EXPECT_EQ(e.silencePad(), 2);
    EXPECT_EQ(e.minSilence(), 0.1);
    // Read through a new Defaults, the file holds the limited 2 and not the 1e300 that was passed
    // in.
    EXPECT_EQ(Defaults(settings_).number("folga"), 2);
}

TEST_F(EditorState, settingsAreStoredOnEveryAssignment) {
    Editor& e = make();
    e.setMinSilence(0.2);
    e.setSilencePad(0.3);
    e.setFillerList("");
    e.exports().setSmallFile(true);
    Look look;
    look.font = "Inter";
    e.setLook(look);
    // Made while the first editor is still alive and without a sync() in the test, so each setter
    // itself must have put its value where another Defaults finds it.
    Editor& next = make();
    EXPECT_EQ(next.minSilence(), 0.2);
    EXPECT_EQ(next.silencePad(), 0.3);
    EXPECT_EQ(next.fillerList(), "");
    EXPECT_TRUE(next.exports().smallFile());
    ASSERT_TRUE(next.look());
    EXPECT_EQ(next.look()->font, "Inter");

    // Clearing the look removes the stored text as well; a look dropped only in memory would
    // return with the next editor.
    next.setLook(std::nullopt);
    EXPECT_FALSE(Defaults(settings_).text("visual"));
    EXPECT_FALSE(make().look());
}

TEST_F(EditorState, aLookThatDoesNotDecodeIsNoneAndStaysStored) {
    {
        Defaults d(settings_);
        d.setText("visual", "{\"format\":\"3:2\"}");
        d.sync();
    }
    Editor& e = make();
    EXPECT_FALSE(e.look());
    // Reading a look that fails to decode must not erase or rewrite it, so the text is compared
    // whole after the editor has been made.
    EXPECT_EQ(Defaults(settings_).text("visual"), "{\"format\":\"3:2\"}");
}

TEST_F(EditorState, saveLookKeepsOrForgetsTheProjectLook) {
    Editor& e = make();
    e.saveLook(false);
    EXPECT_EQ(e.notice(), "Visual padrão esquecido");
    Project p = withClips({2});
    p.font = "Bebas Neue";
    e.setProject(p);
    e.saveLook(true);
    EXPECT_EQ(e.notice(), "Visual guardado: vale para os próximos vídeos");
    ASSERT_TRUE(e.look());
    EXPECT_EQ(e.look()->font, "Bebas Neue");
    // The load made by setProject is still waiting for its commit, since nothing here flushes it,
    // so an empty history shows that saveLook neither forces that commit nor adds a step of its
    // own.
    EXPECT_TRUE(e.history().empty());
}

// A notice speaks of the project as its command left it: undone, edited
// further or given a look, the project is another and the notice goes. One
// written before its own change, in the same turn, speaks of that change; an
// undo in that same turn takes it away.
TEST_F(EditorState, aNoticeGoesWhenItsProjectIsUndoneOrChanged) {
    const std::pair<const char*, std::function<void(Editor&)>> after[] = {
        {"undo", [](Editor& e) { e.undo(); }},
        {"a later edit", [](Editor& e) { e.change([](Project& p) { p.clips[0].speed = 2; }); }},
        {"a look", [](Editor& e) { e.timeline().applyVisual(1); }},
    };
    for (const auto& [what, then] : after) {
        SCOPED_TRACE(what);
        Editor& e = opened(withClips({2, 3}));
        e.setTime(1);
        e.timeline().alternateZoom();
        ASSERT_EQ(e.notice(), "Zoom alternado nos cortes (Ctrl+Z desfaz)");
        // Without this the later edit would share the notice's turn and pass for the change it
        // speaks of, as the case further down shows, and the notice would stay.
        QCoreApplication::processEvents();  // the command's turn ends
        e.setSelectedCaption(std::nullopt);
        EXPECT_TRUE(e.notice()) << "what is not the project leaves it";
        then(e);
        EXPECT_FALSE(e.notice());
    }

    Editor& e = opened(withClips({2, 3}));
    e.setNotice("Feito (Ctrl+Z desfaz)");
    e.change([](Project& p) { p.clips[0].speed = 2; });
    QCoreApplication::processEvents();
    EXPECT_EQ(e.notice(), "Feito (Ctrl+Z desfaz)");
    e.undo();
    EXPECT_FALSE(e.notice());

    // An undo in the command's own turn is no part of the command.
    Editor& f = opened(withClips({2, 3}));
    f.setTime(1);
    f.timeline().alternateZoom();
    ASSERT_TRUE(f.notice());
    f.undo();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.notice());
}

TEST_F(EditorState, readyMadeEditsAreReadOnceAndDamageGivesNone) {
    EXPECT_TRUE(make().templates().modelos().empty());  // no file
    // Cut off before the object and the list are closed, so it does not parse; the editor then has
    // no ready-made edits instead of failing to start.
    writeText(folder_ / "modelos.json", "[{\"id\":\"1\"");
    EXPECT_TRUE(make().templates().modelos().empty());
    writeText(folder_ / "modelos.json",
              R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","nome":"Minha","descricao":"d","legenda":"Caixa",)"
              R"("ritmo":"Natural","zoom":true,"filtro":"Normal","barra":false,"sons":false,"fade":false,)"
              R"("icone":"star","cores":["#000000","#FFFFFF"],"efeito":"vhs"}])");
    // Every state of the file gets a new editor, so no check depends on a living editor noticing
    // that the file changed.
    Editor& e = make();
    ASSERT_EQ(e.templates().modelos().size(), 1u);
    EXPECT_EQ(e.templates().modelos()[0].nome, "Minha");
    EXPECT_EQ(e.templates().modelos()[0].efeito, VideoEffect::vhs);
    // The entry has no "destaque" key; it still loads, and the field reads as false.
    EXPECT_FALSE(e.templates().modelos()[0].destaque);
}

TEST_F(EditorState, tabsHaveTheirNamesTitlesAndIcons) {
    EXPECT_EQ(allCases<Aba>().size(), 11u);
    EXPECT_EQ(titulo(Aba::fala), "Editar pela fala");
    EXPECT_EQ(titulo(Aba::texto), "Texto");
    EXPECT_EQ(titulo(Aba::ia), "Inteligência artificial");
    EXPECT_EQ(nome(Aba::audio), "Áudio");
    EXPECT_EQ(icone(Aba::transicoes), "square.split.2x1");
    EXPECT_EQ(fromRawValue<Aba>("legendas"), Aba::legendas);
    // Raw values are matched with their case, so "legendas" finds the tab and "Legendas" finds
    // none.
    EXPECT_FALSE(fromRawValue<Aba>("Legendas"));
}

TEST_F(EditorState, liveEditorsDropOutWhenFreed) {
    // The list covers the whole process and an operation may keep an editor past its test, so the
    // counts are compared with the starting size and not with zero.
    size_t before = Editor::live().size();
    make();
    make();
    EXPECT_EQ(Editor::live().size(), before + 2);
    editors_.pop_back();
    EXPECT_EQ(Editor::live().size(), before + 1);
}

TEST_F(EditorState, observablePropertiesNotifyEveryAssignmentEvenWhenEqual) {
    Editor& e = make();
    int zooms = 0, projects = 0;
    QObject::connect(&e.timeline(), &Timeline::zoomChanged, [&] { ++zooms; });
    QObject::connect(&e, &Editor::projectChanged, [&] { ++projects; });
    // The zoom of a new editor is already 1.0, so both calls assign an equal value and still
    // notify: two signals, not none. The project set to itself below counts the same way.
    e.timeline().setZoom(1.0);
    e.timeline().setZoom(1.0);
    e.setProject(e.project());
    EXPECT_EQ(zooms, 2);
    EXPECT_EQ(projects, 1);
}

TEST_F(EditorState, captionsFollowTheProjectAtOnce) {
    Editor& e = make();
    Project p = withClips({5});
    p.words = {Word{"Oi", 0.1, 0.4}, Word{"gente.", 0.5, 0.9}};
    e.setProject(p);
    ASSERT_EQ(e.captions().size(), 1u);
    // The pair is the first word's index and the one after the last, so two words give {0, 2}. No
    // turn of the loop comes between setProject and this check.
    EXPECT_EQ(e.captions()[0].words, (std::pair{0, 2}));
}

TEST_F(EditorState, transcriptSelectionGoesWhenThePiecesChangeNotWhenOnlyTimesDo) {
    Editor& e = make();
    Project p = withClips({5});
    p.words = {Word{"Oi", 0.1, 0.4}, Word{"gente.", 0.5, 0.9}, Word{"Tudo", 1.0, 1.3}};
    e.setProject(p);
    e.setWordSel(std::pair{0, 1});
    p.words[0].end = 0.45;  // timing only
    e.setProject(p);
    EXPECT_TRUE(e.wordSel());
    // The word removed is the third, outside the selected pair, yet the selection goes: a changed
    // list of words ends it, wherever the change lies.
    p.words.pop_back();
    e.setProject(p);
    EXPECT_FALSE(e.wordSel());
}

TEST_F(EditorState, savedTextStylesAreOneStoreForEveryWindow) {
    Editor& a = make();
    Editor& b = make();
    SavedTextStyle first;
    first.name = "Um";
    a.storeTextStyles([&](auto& styles) { styles.push_back(first); });
    // A style saved behind this editor's back is kept: each save re-reads.
    {
        Defaults d(settings_);
        auto styles = SavedTextStyle::load(d.text(SavedTextStyle::defaultsKey));
        SavedTextStyle other;
        other.name = "Dois";
        styles.push_back(other);
        d.setText(SavedTextStyle::defaultsKey, *SavedTextStyle::save(styles));
        d.sync();
    }
    // Editor b was made before any style existed. Adding to the list it started with would lose
    // "Um" and "Dois"; the result must be all three, in the order they were saved, and editor a
    // must show them too.
    SavedTextStyle third;
    third.name = "Três";
    b.storeTextStyles([&](auto& styles) { styles.push_back(third); });
    ASSERT_EQ(a.myStyles().size(), 3u);
    EXPECT_EQ(a.myStyles()[1].name, "Dois");
    EXPECT_EQ(b.myStyles(), a.myStyles());
    EXPECT_EQ(make().myStyles(), a.myStyles());
}

}  // namespace
}  // namespace tovik::testing
