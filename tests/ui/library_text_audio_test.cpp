// The library's text and audio sections through their real tiles, buttons,
// switches and slider: what each writes into the project, how many undo
// steps it leaves, and what the sections show of the project.
#include "ui_fixture.h"

#include "compose/sound_effects.h"
#include "document/enum_table.h"
#include "document/text_presets.h"
#include "editor/agent.h"
#include "editor/ai_engines.h"
#include "editor/overlays.h"
#include "editor/sheets.h"
#include "platform/media/media_fixture.h"
#include "ui/kit/controls.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>

namespace tovik::testing {
namespace {

// Runs a real editor window over a prepared project, clicks its library widgets by object name,
// then compares the project, the history and the widgets with what the click should have done. A
// test builds a Project, hands it to onTab, which loads it and notes the history length, and from
// then on steps counts what was added since. Clicks that open a file panel are answered by
// answerPanel, edits that commit late are settled with settleEdit, and background work is waited
// for with spinUntil before the project is read.
class TextAudioSections : public WindowTest {
protected:
    // The studio over `p` (its load committed) with the library on `aba`.
    ui::EditorWindow* onTab(Project p, Aba aba, std::optional<EditorServices> with = std::nullopt) {
        auto* w = window(with ? std::move(*with) : services());
        w->resize(1280, 900);
        Editor& e = w->editor();
        e.setProject(std::move(p));
        // The load has to be committed before the history is measured, or it would be counted
        // among the steps of the test's first click.
        e.flushPendingCommit();
        e.setAba(aba);
        QApplication::processEvents();
        // Taken last, after the tab change and its events, so that steps starts from 0 for
        // whatever the test does next.
        before_ = e.history().size();
        return w;
    }
    int steps(const Editor& e) const { return int(e.history().size() - before_); }
    // Every busy text the editor shows from now on.
    void watchBusy(Editor& e) {
        // The editor is both sender and context, so the connection ends with it. The signal also
        // fires when the work ends; busy is empty then and nothing is recorded. Call this after
        // onTab, which creates the editor.
        QObject::connect(&e, &Editor::busyChanged, &e, [&e, this] {
            if (e.busy()) busyTexts_.push_back(*e.busy());
        });
    }
    static void click(QWidget* in, const char* name) {
        auto* button = part<QAbstractButton>(in, name);
        // A missing button ends the helper here instead of crashing on the null pointer; the test
        // itself runs on.
        if (!button) return;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QApplication::processEvents();
    }
    // Looks the widget up directly and gives false both for a widget that does not exist and for
    // one that is hidden. isVisible also needs every parent shown, so a widget inside a hidden
    // group counts as not visible.
    static bool visible(QWidget* in, const char* name) {
        auto* found = in->findChild<QWidget*>(name);
        return found && found->isVisible();
    }
    // As with visible, a missing button reads as unchecked, so only a true result proves that the
    // button is there.
    static bool checked(QWidget* in, const char* name) {
        auto* found = in->findChild<QAbstractButton*>(name);
        return found && found->isChecked();
    }
    // The library panel in a window tall enough to show the whole section.
    static QWidget* wholePanel(ui::EditorWindow* w) {
        // The window stays at this height afterwards, so later clicks in the same test run in the
        // taller layout.
        w->resize(1280, 1500);
        QApplication::processEvents();
        return w->findChild<ui::Biblioteca*>("biblioteca");
    }
    // Builds an overlay covering source seconds 1 to 3. Text and shape differ only in kind here,
    // so the kind is what decides how a tile treats it.
    static Overlay placed(Overlay::Kind kind) {
        Overlay o;
        o.kind = kind;
        o.text = "Oi";
        o.sourceStart = 1, o.duration = 2, o.y = 0.4;
        return o;
    }
    // Answers the window's open panel with `file`, which is made first.
    static void answerPanel(QWidget* w, const fs::path& file) {
        writeText(file, "");
        auto* panel = w->findChild<QFileDialog*>();
        // A failed ASSERT returns from this helper alone, not from the test that called it.
        ASSERT_NE(panel, nullptr);
        // Typed into the name field, as a user may: with the field focused,
        // `selectFile` leaves it alone.
        auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.string()));
        // Checks that the typed path is what the panel would hand over, so a panel that ignored
        // the name field fails here and not later in the project.
        ASSERT_EQ(panel->selectedFiles(), QStringList{QString::fromStdString(file.string())});
        // QFileDialog makes done protected while QDialog has it public, so the call goes through
        // the base class; it is virtual and still reaches the file dialog's own version.
        static_cast<QDialog*>(panel)->done(QDialog::Accepted);  // the panel as the user closes it
        QApplication::processEvents();
        // processEvents does not by itself carry out deleteLater, so deferred deletions are sent
        // by hand. Otherwise a closed panel could linger and the next findChild could return it
        // instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void settleEdit(Editor& e) {
        // Commits an edit still waiting to become an undo step; the events after it let the
        // widgets catch up with the project.
        e.flushPendingCommit();
        QApplication::processEvents();
    }
    std::size_t before_ = 0;
    std::vector<std::string> busyTexts_;
};

// --- Text ---

TEST_F(TextAudioSections, aLookTileWithNoTextSelectedAddsTheTextThenTheLookAsTwoSteps) {
    auto* w = onTab(withClips({4, 3}), Aba::texto);
    Editor& e = w->editor();
    const auto& looks = TextPreset::all();
    // The loop below indexes both the tiles and the names up to 18, so a change in the table's
    // length stops the test here.
    ASSERT_EQ(looks.size(), 18u);
    const char* names[] = {"Clássico",      "Caixa preta",  "Caixa amarela", "Caixa branca", "Caixa vermelha",
                           "Neon verde",    "Neon rosa",    "Sombra",        "Contorno grosso", "Elegante",
                           "Impacto",       "Fino espaçado", "Sombra colorida", "Contorno branco", "Etiqueta",
                           "Pôr do sol",    "Oceano",       "Pílula"};
    for (int i = 0; i < 18; ++i) {
        // The temporary byte array lives until the end of the full expression, so the pointer is
        // valid for the whole call to part.
        auto* tile = part<ui::CartaoDeGaleria>(w, QString("estiloTexto%1").arg(i).toUtf8().constData());
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->accessibleName(), QString::fromUtf8(names[i]));
        EXPECT_FALSE(tile->escolhido());
    }
    EXPECT_EQ(part<QLabel>(w, "notaEstilos")->text(),
              "Com um texto selecionado, o estilo vai para ele. Sem seleção, entra um texto novo nesse estilo.");
    EXPECT_EQ(part<QWidget>(w, "novoTexto")->toolTip(),
              "Põe um texto na linha vermelha e já abre para digitar (tecla T)");
    snapshot(wholePanel(w), "biblioteca-texto");

    e.setTime(2);
    click(w, "estiloTexto1");
    ASSERT_EQ(e.project().overlays.size(), 1u);
    // Copied, not referenced, because the undo below changes the project's overlays.
    Overlay boxed = e.project().overlays[0];
    EXPECT_EQ(boxed.text, "Seu texto");
    EXPECT_EQ(e.selection(), boxed.id);
    EXPECT_EQ(steps(e), 2);
    EXPECT_FALSE(part<ui::CartaoDeGaleria>(w, "estiloTexto1")->escolhido()) << "tiles never show a choice";

    e.undo();  // the look goes first
    ASSERT_EQ(e.project().overlays.size(), 1u);
    Overlay plain = e.project().overlays[0];
    EXPECT_FALSE(plain == boxed);
    // Applying the second look by hand to the undone text must give exactly the overlay the tile
    // made. That proves the first step added a plain text and the second wrote the look and
    // nothing else.
    looks[1].apply(plain);
    EXPECT_TRUE(plain == boxed);
    e.undo();
    EXPECT_TRUE(e.project().overlays.empty());
}

// The selection decides the path: a selected text takes the look in place, while a selected shape
// is left alone and a new text is added as if nothing were selected.
TEST_F(TextAudioSections, aLookTileRestylesASelectedTextAndGivesAShapeANewText) {
    Project p = withClips({4, 3});
    p.overlays = {placed(Overlay::Kind::text), placed(Overlay::Kind::shape)};
    auto* w = onTab(p, Aba::texto);
    Editor& e = w->editor();
    e.setTime(2);

    e.setSelection(p.overlays[0].id);
    click(w, "estiloTexto5");
    ASSERT_EQ(e.project().overlays.size(), 2u);
    // The expected overlay is the original with preset 5 applied, so a tile that also moved the
    // text or changed its words would fail the comparison.
    Overlay expected = p.overlays[0];
    TextPreset::all()[5].apply(expected);
    EXPECT_TRUE(e.project().overlays[0] == expected);
    EXPECT_EQ(e.selection(), p.overlays[0].id);
    EXPECT_EQ(steps(e), 1);

    e.setSelection(p.overlays[1].id);
    click(w, "estiloTexto5");
    ASSERT_EQ(e.project().overlays.size(), 3u);
    EXPECT_TRUE(e.project().overlays[1] == p.overlays[1]);
    EXPECT_EQ(e.selection(), e.project().overlays[2].id);
    EXPECT_EQ(e.project().overlays[2].text, "Seu texto");
    // One step for restyling the text, plus two for adding a new text and giving it the look.
    EXPECT_EQ(steps(e), 3);
}

TEST_F(TextAudioSections, eachEmojiButtonAddsItsEmojiExactlyAsListed) {
    auto* w = onTab(withClips({4, 3}), Aba::texto);
    Editor& e = w->editor();
    const std::vector<std::string> listed = {"🔥", "😂", "😱", "🤯", "❤️", "👏", "👀", "💡", "✅", "❌",
                                             "⚠️", "💰", "🚀", "📈", "🎯", "👉", "🙌", "😍", "🤔", "⭐️"};
    // The heart is three bytes in UTF-8 and the variation selector after it three more. Losing the
    // selector would leave 3 bytes and could turn the emoji into a plain text symbol, so the
    // comparison below is by exact string.
    ASSERT_EQ(listed[4].size(), 6u) << "the heart as typed here carries its selector";
    ASSERT_EQ(Overlays::emojiNames().size(), listed.size());
    e.setTime(1);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "emoji" + std::to_string(i);
        // A symbol alone says nothing to a screen reader: each is named.
        auto* button = part<QWidget>(w, name.c_str());
        EXPECT_EQ(button->accessibleName(), ui::qtext(Overlays::emojiNames()[size_t(i)]));
        EXPECT_EQ(button->toolTip(), button->accessibleName() + ": põe o emoji grande na tela, na linha vermelha");
        // Each added emoji can end up selected when the next button is clicked; that click must
        // still add a new overlay and not replace the selected one.
        click(w, name.c_str());
    }
    ASSERT_EQ(e.project().overlays.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(e.project().overlays[size_t(i)].text, listed[size_t(i)]) << i;
        EXPECT_EQ(e.project().overlays[size_t(i)].size, 200);
    }
    EXPECT_EQ(e.selection(), e.project().overlays.back().id);
    // Twenty clicks at the same playhead stay twenty separate undo steps.
    EXPECT_EQ(steps(e), 20);
}

TEST_F(TextAudioSections, withNoSourceTimeUnderThePlayheadTheTextSectionAddsNothing) {
    // The window keeps the playhead inside the video, so only a video
    // without clips leaves it without a source time.
    Project p = withClips({});
    p.overlays = {placed(Overlay::Kind::shape)};
    auto* w = onTab(p, Aba::texto);
    Editor& e = w->editor();
    e.setSelection(p.overlays[0].id);
    // Takes the new text button, the first and last look tiles and an emoji, so each kind of
    // button in the section is tried.
    for (const char* name : {"novoTexto", "estiloTexto0", "estiloTexto17", "emoji0"}) click(w, name);
    // onTab received a copy, so p still holds the project as loaded and a single comparison covers
    // every field.
    EXPECT_TRUE(e.project() == p);
    EXPECT_EQ(e.selection(), p.overlays[0].id);
    EXPECT_EQ(steps(e), 0);
}

TEST_F(TextAudioSections, newTextAddsAtThePlayheadAndOpensItForTyping) {
    auto* w = onTab(withClips({4, 3}), Aba::texto);
    Editor& e = w->editor();
    e.setTime(5);
    click(w, "novoTexto");
    ASSERT_EQ(e.project().overlays.size(), 1u);
    EXPECT_EQ(e.project().overlays[0].text, "Seu texto");
    // The overlay stores source time, so it is mapped back to the timeline. Second 5 lies in the
    // second clip, past the 4 seconds of the first. A start that maps to nothing becomes -1 and
    // fails the check.
    EXPECT_DOUBLE_EQ(e.project().timelineTime(e.project().overlays[0].sourceStart, e.project().overlays[0].file).value_or(-1), 5);
    // Opening the text for typing adds no step beyond the one that created it.
    EXPECT_EQ(steps(e), 1);
}

// --- Audio ---

TEST_F(TextAudioSections, theMusicGroupShowsTheChooserUntilThereIsMusicThenItsControls) {
    auto* w = onTab(withClips({4, 3}), Aba::audio);
    Editor& e = w->editor();
    EXPECT_TRUE(visible(w, "escolherMusica"));
    EXPECT_TRUE(visible(w, "dicaMusica"));
    for (const char* name : {"comMusica", "volumeDaMusica", "subirNasPausas", "zoomNaBatida", "tirarMusica"})
        EXPECT_FALSE(visible(w, name)) << name;

    click(w, "escolherMusica");
    answerPanel(w, folder_ / "minha.trilha.final.mp3");
    ASSERT_TRUE(e.project().music);
    EXPECT_EQ(e.project().music->volume, 0.15);
    // duck is an optional, so this checks that no value is stored at all; a stored false would
    // fail here.
    EXPECT_FALSE(e.project().music->duck);
    EXPECT_EQ(steps(e), 1);
    EXPECT_FALSE(visible(w, "semMusica"));
    // A panel closed without a file changes nothing.
    click(w, "trocarMusica");
    {
        auto* panel = w->findChild<QFileDialog*>();
        ASSERT_NE(panel, nullptr);
        panel->reject();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(e.project().music->url.lastComponent(), "minha.trilha.final.mp3");
    // Still the one step from choosing the music; opening and rejecting the panel left none.
    EXPECT_EQ(steps(e), 1);
    for (const char* name : {"volumeDaMusica", "subirNasPausas", "zoomNaBatida", "trocarMusica", "tirarMusica"})
        EXPECT_TRUE(visible(w, name)) << name;
    // This pointer is used again after the music is replaced, so the label has to be updated in
    // place, not built anew.
    auto* title = part<QLabel>(w, "nomeDaMusica");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->toolTip(), "minha.trilha.final") << "only the last extension goes";
    EXPECT_EQ(part<QLabel>(w, "rotuloVolume")->text(), "Volume 15%");
    EXPECT_TRUE(checked(w, "subirNasPausas")) << "absent ducking reads on";
    snapshot(wholePanel(w), "biblioteca-audio");

    // A name that looks like markup is shown as written.
    click(w, "trocarMusica");
    answerPanel(w, folder_ / "<b>forte.wav");
    EXPECT_EQ(title->text(), "<b>forte");
    // The label is set to plain text, but a Qt tooltip guesses whether its text is markup. The
    // name is therefore escaped and wrapped so that the tooltip shows the characters as they are.
    EXPECT_EQ(title->toolTip(), "<qt>&lt;b&gt;forte</qt>");
    EXPECT_EQ(e.project().music->volume, 0.15);

    click(w, "tirarMusica");
    EXPECT_FALSE(e.project().music);
    // Choosing, replacing and removing make one step each; the rejected panel adds none.
    EXPECT_EQ(steps(e), 3);
    EXPECT_TRUE(visible(w, "escolherMusica"));
    EXPECT_FALSE(e.busy());
}

TEST_F(TextAudioSections, theVolumeReadsAsAWholePercentAndTheSliderWritesIt) {
    Project p = withClips({4, 3});
    p.music = Music{Url::file("/tmp/mervex-nao-existe/musica.mp3"), 0.15, {}, {}};
    auto* w = onTab(p, Aba::audio);
    Editor& e = w->editor();
    // The percent is rounded to the nearest whole number with halves going up: 0.125 is 12.5 and
    // reads 13, 0.005 is 0.5 and reads 1, while 0.994 is 99.4 and reads 99.
    const std::pair<double, const char*> table[] = {{0.125, "Volume 13%"}, {1, "Volume 100%"}, {0, "Volume 0%"},
                                                    {0.005, "Volume 1%"},  {0.994, "Volume 99%"}};
    for (const auto& [volume, text] : table) {
        // A structured binding cannot be captured by name before C++20, so its value is copied
        // into v.
        e.change([v = volume](Project& q) { q.music->volume = v; });
        QApplication::processEvents();
        EXPECT_EQ(part<QLabel>(w, "rotuloVolume")->text(), text) << volume;
    }
    auto* slider = part<QSlider>(w, "volumeDaMusica");
    // The slider counts in thousandths, so 125 is written as 0.125, finer than the whole percent
    // the label shows.
    slider->setValue(125);
    settleEdit(e);
    EXPECT_DOUBLE_EQ(e.project().music->volume, 0.125);
    EXPECT_EQ(part<QLabel>(w, "rotuloVolume")->text(), "Volume 13%");
}

TEST_F(TextAudioSections, theSwitchesStoreTheirFieldsAsTheFileKeepsThem) {
    Project p = withClips({4, 3});
    p.music = Music{Url::file("/tmp/mervex-nao-existe/musica.mp3"), 0.15, {}, {}};
    auto* w = onTab(p, Aba::audio);
    Editor& e = w->editor();

    click(w, "subirNasPausas");  // off stores false
    settleEdit(e);
    // Comparing the optional with false holds only when false is really stored; an empty one would
    // not match.
    EXPECT_EQ(e.project().music->duck, false);
    EXPECT_FALSE(checked(w, "subirNasPausas"));
    click(w, "subirNasPausas");  // on again removes the field, never stores true
    settleEdit(e);
    EXPECT_EQ(e.project().music->duck, std::nullopt);
    EXPECT_TRUE(checked(w, "subirNasPausas"));

    // The automatic sounds have the opposite default: an absent field reads as off, so on stores
    // true and off removes the field.
    EXPECT_FALSE(checked(w, "sonsAutomaticos"));
    click(w, "sonsAutomaticos");
    settleEdit(e);
    EXPECT_EQ(e.project().sfx, true);
    click(w, "sonsAutomaticos");
    settleEdit(e);
    EXPECT_EQ(e.project().sfx, std::nullopt);
    // Four clicks, each settled before the next, give four steps.
    EXPECT_EQ(steps(e), 4);
}

TEST_F(TextAudioSections, theSoundTilesFollowTheTableAndBoomAddsItsLength) {
    auto* w = onTab(withClips({4, 3}), Aba::audio);
    Editor& e = w->editor();
    auto* box = part<QWidget>(w, "efeitosSonoros");
    std::vector<QString> shown;
    // The tiles are gathered in child order and compared as a whole list, so a missing, extra or
    // misplaced tile fails.
    for (auto* tile : box->findChildren<ui::CartaoDeGaleria*>()) {
        shown.push_back(tile->accessibleName());
        EXPECT_FALSE(tile->escolhido());
    }
    std::vector<QString> table;
    // The length is passed along, so the conversion does not depend on a terminating zero.
    for (const Composer::SoundEffect& s : Composer::sounds) table.push_back(QString::fromUtf8(s.name.data(), s.name.size()));
    EXPECT_EQ(shown, table);

    e.setTime(2.5);
    click(w, "som_boom");
    ASSERT_EQ(e.project().overlays.size(), 1u);
    // Refers into the project's overlay list. Adding another overlay may move the list's contents,
    // so boom is not read after the second sound goes in.
    const Overlay& boom = e.project().overlays[0];
    EXPECT_EQ(boom.kind, Overlay::Kind::sound);
    EXPECT_EQ(boom.sound, "boom");
    EXPECT_DOUBLE_EQ(boom.duration, 0.9);
    EXPECT_EQ(e.selection(), boom.id);
    EXPECT_EQ(steps(e), 1);

    // The user's own sound: its length, from the playhead.
    media->durations["bip.wav"] = 0.5;
    // The chosen file is empty; its length of 0.5 comes from the entry set in the media fixture
    // under the file's name.
    click(w, "umSomSeu");
    answerPanel(w, folder_ / "bip.wav");
    // The sound is added while the editor is busy, so the project is read only once that work has
    // ended.
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_EQ(e.project().overlays.size(), 2u);
    const Overlay& own = e.project().overlays[1];
    EXPECT_EQ(own.kind, Overlay::Kind::sound);
    ASSERT_TRUE(own.media);
    EXPECT_EQ(own.media->lastComponent(), "bip.wav");
    EXPECT_DOUBLE_EQ(own.duration, 0.5);
    EXPECT_EQ(steps(e), 2);
}

TEST_F(TextAudioSections, turningTheVoiceCleanupOffWithNoEffectIsOneStepAndNoWait) {
    Project p = withClips({4, 3});
    p.voice = true;
    auto* w = onTab(p, Aba::audio);
    Editor& e = w->editor();
    // Connected after the project is open, so only work started by the click is recorded.
    watchBusy(e);
    EXPECT_TRUE(checked(w, "melhorarAVoz"));
    EXPECT_TRUE(part<ui::CartaoDeGaleria>(w, "vozNormal")->escolhido());
    click(w, "melhorarAVoz");
    // Read straight after the click with no settling: with no effect set, the change is committed
    // at once.
    EXPECT_EQ(e.project().voice, std::nullopt);
    EXPECT_EQ(steps(e), 1);
    EXPECT_TRUE(busyTexts_.empty());
    EXPECT_FALSE(checked(w, "melhorarAVoz"));
    e.undo();
    QApplication::processEvents();
    EXPECT_EQ(e.project().voice, true);
    EXPECT_TRUE(checked(w, "melhorarAVoz"));
}

TEST_F(TextAudioSections, theChosenVoiceTileMovesOnceTheEffectIsApplied) {
    const fs::path video = folder_ / "fala.mp4";
    // Makes a real one-second video with a 300 Hz tone, because the voice effect is rendered from
    // the file's own sound.
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "color=c=gray:size=64x64:rate=10:duration=1",
         "-f", "lavfi", "-i", "sine=frequency=300:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-shortest", video.string()});
    media->durations["fala.mp4"] = 1;
    auto* w = onTab(withClips({1}, video.string()), Aba::audio);
    Editor& e = w->editor();
    // Returns the names of all marked tiles, so comparing with a one-element list also proves that
    // no second tile is marked.
    auto marked = [&] {
        std::vector<QString> chosen;
        for (auto* tile : part<QWidget>(w, "voz")->findChildren<ui::CartaoDeGaleria*>())
            if (tile->escolhido()) chosen.push_back(tile->accessibleName());
        return chosen;
    };
    EXPECT_EQ(marked(), std::vector<QString>{"Normal"});
    // Set up before the click so that a short busy spell is not missed.
    BusySeen seen(e);
    click(w, "voz_robot");
    EXPECT_TRUE(seen.saw("Aplicando o efeito na voz…"));
    // A fast render may already be over, so the old mark is checked only while the work is still
    // running.
    if (e.busy()) {
        EXPECT_EQ(marked(), std::vector<QString>{"Normal"}) << "the mark waits for the render";
    }
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.project().voiceFX, VoiceEffect::robot);
    EXPECT_EQ(marked(), std::vector<QString>{"Robô"});
    EXPECT_EQ(steps(e), 1);

    click(w, "vozNormal");  // no clean-up: the effect goes at once
    EXPECT_FALSE(e.busy());
    EXPECT_EQ(e.project().voiceFX, std::nullopt);
    EXPECT_EQ(marked(), std::vector<QString>{"Normal"});
}

TEST_F(TextAudioSections, aFailedVoiceRenderKeepsTheVoiceAndItsEffect) {
    Project p = withClips({4, 3});  // its video does not exist
    p.voice = true;
    p.voiceFX = VoiceEffect::robot;
    auto* w = onTab(p, Aba::audio);
    Editor& e = w->editor();
    // The failing renders below leave the project as it was, so the recorded busy texts are what
    // shows that a render was started.
    watchBusy(e);
    std::vector<QString> chosen;
    for (auto* tile : part<QWidget>(w, "voz")->findChildren<ui::CartaoDeGaleria*>())
        if (tile->escolhido()) chosen.push_back(tile->accessibleName());
    EXPECT_EQ(chosen, std::vector<QString>{"Robô"});

    click(w, "voz_echo");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 20000));
    EXPECT_TRUE(e.error());
    click(w, "melhorarAVoz");  // off with an effect set renders again, and fails again
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 20000));
    QApplication::processEvents();
    // Neither failure may leave a partial change: the whole project still equals the loaded one,
    // with both the voice clean-up and the robot effect in place.
    EXPECT_TRUE(e.project() == p);
    EXPECT_EQ(steps(e), 0);
    EXPECT_TRUE(checked(w, "melhorarAVoz")) << "the switch shows the project, not the failed wish";
    EXPECT_TRUE(part<ui::CartaoDeGaleria>(w, "voz_robot")->escolhido());
    EXPECT_FALSE(part<ui::CartaoDeGaleria>(w, "voz_echo")->escolhido());
    ASSERT_FALSE(busyTexts_.empty());
    // The first text belongs to the click on the echo tile, since it was the first work started
    // after watching began.
    EXPECT_EQ(busyTexts_.front(), "Aplicando o efeito na voz…");
}

TEST_F(TextAudioSections, beatZoomsTellWhatTheyFoundAndNarrationOpensItsSheet) {
    Project p = withClips({10});
    p.music = Music{Url::file("/tmp/mervex-nao-existe/musica.mp3"), 0.3, {}, {}};
    auto* w = onTab(p, Aba::audio);
    Editor& e = w->editor();
    // Shared with the engine's function, so the test can change the answer between clicks without
    // installing the engines again.
    auto beats = std::make_shared<Silence::Beats>();
    // Starts from the engines already installed and replaces the beat finder alone.
    AiEngines engines = e.agent().aiEngines();
    engines.beats = [beats](const std::filesystem::path&) { return *beats; };
    e.agent().setAiEngines(engines);

    *beats = {{}, 10};
    click(w, "zoomNaBatida");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    // Finding no beats is reported as a notice and leaves no undo step.
    EXPECT_EQ(e.notice(), "Não achei batidas fortes na música");
    EXPECT_EQ(steps(e), 0);
    *beats = {{1.0, 3.0, 5.0}, 10};
    click(w, "zoomNaBatida");
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(e.notice(), "3 zooms na batida (Ctrl+Z desfaz)");
    // The three zooms share one step, so a single undo removes them together, as the notice says.
    EXPECT_EQ(steps(e), 1);

    auto* voice = part<QAbstractButton>(w, "vozDoComputador");
    EXPECT_EQ(voice->text(), "Voz do computador…");
    EXPECT_EQ(voice->toolTip(), "Escreva o texto e uma voz do computador narra");
    click(w, "vozDoComputador");
    EXPECT_TRUE(e.sheets().narrationOpen());
}

}  // namespace
}  // namespace tovik::testing
