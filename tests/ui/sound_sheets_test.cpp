// The narration sheet and the recorder screen, driven as a user would: lavfi
// graphs paced in real time stand in for the camera and the microphone, and
// espeak-ng speaks.
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "ai/providers.h"
#include "fake_http_server.h"

#include "editor/recorder.h"
#include "editor/recording.h"
#include "platform/capture/devices.h"
#include "platform/defaults/defaults.h"
#include "ui/kit/controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/sheets/recorder_sheet.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <nlohmann/json.hpp>

namespace tovik::testing {
namespace {

// Runs the narration and recorder sheets inside a full editor window and checks what they leave in
// the project, the defaults and the recordings folder. A test builds its services, lets studio()
// open a window on a project, opens a sheet through the editor's sheets(), then finds widgets by
// object name and clicks them. Two kinds of time are at work: countdown and rehearsal are moved by
// hand with clock->advance(), while capture, speech and opening files need real time, given by
// spinUntil() or settleFor(). The order matters, since a sheet can be found only after it is
// opened and events are processed.
const char* kCamera = "testsrc2=size=640x360:rate=30,realtime";
// The realtime and arealtime filters hold these graphs to the wall clock; without them lavfi would
// produce frames and samples as fast as they are read.
const char* kMic = "sine=frequency=440:sample_rate=48000,arealtime";

class SoundSheets : public WindowTest {
protected:
    // The project is set after the window exists, and the pending commit is flushed so that a test
    // starts from a settled project and not in the middle of a change.
    ui::EditorWindow* studio(EditorServices s, Project p = withClips({4, 3})) {
        auto* w = window(std::move(s));
        w->editor().setProject(std::move(p));
        w->editor().flushPendingCommit();
        QApplication::processEvents();
        return w;
    }
    // An empty list stands for a computer without that kind of device, which is how the tests
    // reach the states with no camera or no microphone.
    EditorServices withDevices(std::vector<std::string> cameras, std::vector<std::string> mics) {
        EditorServices s = services();
        s.devices = std::make_shared<capture::GraphDevices>(std::move(cameras), std::move(mics));
        return s;
    }
    // Looks up a descendant by type and object name. A null parent or a missing child records a
    // failure and returns null without stopping the test, so a caller that dereferences the result
    // relies on the child being there, while click() checks for null itself.
    template <class T = QWidget>
    static T* child(QWidget* in, const char* name) {
        T* found = in ? in->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Qt drops mouse clicks on a disabled widget without a word, so the enabled check turns a
    // click that would do nothing into a failure naming the widget. The ASSERT lines leave this
    // helper only; the calling test carries on.
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        QApplication::processEvents();
    }
    static void settleFor(int ms) {
        // The condition is never true, so this spins for the whole time given, with events still
        // being handled, unlike a plain sleep.
        spinUntil([] { return false; }, ms);
    }
};

TEST_F(SoundSheets, NarrationSheetSpeaksTheTextIntoTheVideoAtThePlayhead) {
    auto* w = studio(services());
    Editor& ed = w->editor();
    // The overlay is later expected at sourceStart 5.0, the same number, so timeline and source
    // times coincide at this point of the project.
    ed.setTime(5.0);
    ed.sheets().setNarrationOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("narration");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->width(), 500);

    auto* ouvir = child<QAbstractButton>(sheet, "ouvir");
    auto* por = child<QAbstractButton>(sheet, "porNoVideo");
    auto* texto = child<QPlainTextEdit>(sheet, "texto");
    EXPECT_FALSE(ouvir->isEnabled());
    EXPECT_FALSE(por->isEnabled());
    texto->setPlainText("  \n  ");
    EXPECT_TRUE(ouvir->isEnabled());  // blanks can be heard, not put in
    EXPECT_FALSE(por->isEnabled());

    auto* vozes = child<QComboBox>(sheet, "voz");
    ASSERT_GE(vozes->count(), 2);
    EXPECT_EQ(vozes->itemText(0), "Padrão");
    EXPECT_EQ(vozes->itemData(0).toString(), "");
    // findData returns -1 when no row carries the value, so this asks for the Brazilian voice to
    // be listed without fixing its row.
    EXPECT_NE(vozes->findData("roa/pt-BR"), -1);
    EXPECT_EQ(vozes->currentIndex(), 0);

    texto->setPlainText("Olá! Este vídeo mostra três jeitos de gravar melhor.");
    EXPECT_TRUE(por->isEnabled());
    // "Ouvir" twice starts the preview over.
    auto* previa = sheet->findChild<ui::VozDePrevia*>();
    ASSERT_NE(previa, nullptr);
    click(ouvir);
    click(ouvir);
    // Two presses must count as two separate starts; a second press that was ignored, or that
    // merely stopped the preview, would leave the count at 1.
    EXPECT_EQ(previa->falas(), 2);
    snapshot(sheet, "narration-sheet");

    // The watcher is set up before the click, because the busy message may already be gone by the
    // time the test could look for it.
    BusySeen seen(ed);
    click(por);
    EXPECT_FALSE(ed.sheets().narrationOpen());  // it closes at once
    EXPECT_TRUE(seen.saw("Gravando a narração…"));
    ASSERT_TRUE(spinUntil([&] { return !ed.busy(); }));
    ASSERT_EQ(ed.project().overlays.size(), 1u);
    const Overlay& o = ed.project().overlays[0];
    EXPECT_EQ(o.kind, Overlay::Kind::sound);
    EXPECT_EQ(o.text, "Olá! Este vídeo mostra três jeitos de gravar melhor.");
    EXPECT_NEAR(o.sourceStart, 5.0, 1e-9);
    EXPECT_EQ(ed.selection(), o.id);
}

// The stored voice is not installed, and the sheet must neither invent a row for it nor quietly
// select another one. The stored speed is still honoured, and narrating still works.
TEST_F(SoundSheets, NarrationSheetKeepsNoRowForAVoiceNoLongerInstalled) {
    EditorServices s = services();
    s.defaults->setText("vozNarracao", "roa/voz-removida");
    s.defaults->setNumber("velocidadeNarracao", 0.6);
    Project p = withClips({4});
    p.language = "en-US";
    auto* w = studio(s, p);
    w->editor().sheets().setNarrationOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("narration");
    ASSERT_NE(sheet, nullptr);
    auto* vozes = child<QComboBox>(sheet, "voz");
    // An index of -1 is a combo box with nothing selected, which differs from row 0, the default
    // voice.
    EXPECT_EQ(vozes->currentIndex(), -1);
    // The voices of the video's language, not of Brazil.
    EXPECT_EQ(vozes->findData("roa/pt-BR"), -1);
    EXPECT_NE(vozes->findData("gmw/en-US"), -1);
    EXPECT_NEAR(child<ui::SliderReal>(sheet, "velocidade")->valor(), 0.6, 1e-3);
    snapshot(sheet, "narration-sheet-missing-voice");
    // The narration falls back to the language's default voice.
    child<QPlainTextEdit>(sheet, "texto")->setPlainText("Hello there");
    click(child<QAbstractButton>(sheet, "porNoVideo"));
    ASSERT_TRUE(spinUntil([&] { return !w->editor().busy(); }));
    EXPECT_FALSE(w->editor().error());
    EXPECT_EQ(w->editor().project().overlays.size(), 1u);
}

TEST_F(SoundSheets, NarrationSheetMicrophoneButtonClosesItAndStartsAVoiceOver) {
    // The camera list is empty on purpose: a voice-over needs the microphone alone.
    auto* w = studio(withDevices({}, {kMic}));
    Editor& ed = w->editor();
    ed.sheets().setNarrationOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("narration");
    ASSERT_NE(sheet, nullptr);
    click(child<QAbstractButton>(sheet, "gravarMicrofone"));
    EXPECT_FALSE(ed.sheets().narrationOpen());
    ASSERT_TRUE(ed.recording().voiceOver) << ed.error().value_or("");
    // The voice-over is stopped here so that it does not still be capturing when the fixture is
    // torn down.
    ed.recording().stopVoiceOver();
}

// The offset is the speed times the seconds since the roll began, and 0 while there is no start
// time. At 45 points a second, 6.667 s gives 300.015, within the 0.05 allowed. At 120, 10 s gives
// 1200 counted from the start of the roll, whatever speed was set before.
TEST_F(SoundSheets, TeleprompterMovesAtItsSpeedFromTheMomentItRolls) {
    // Just the difference between the two times counts, so the start can be any fixed moment;
    // using one keeps the results independent of the real clock.
    const TimePoint start = TimePoint(std::chrono::hours(1000));
    EXPECT_EQ(ui::deslocamentoDoRoteiro(std::nullopt, start, 45), 0);
    // A line 300 points below the band's top reaches it after about 6.7 s.
    const auto at = start + std::chrono::milliseconds(6667);
    EXPECT_NEAR(ui::deslocamentoDoRoteiro(start, at, 45), 300, 0.05);
    // A new speed moves the text at once to where that speed puts it.
    EXPECT_NEAR(ui::deslocamentoDoRoteiro(start, start + std::chrono::seconds(10), 120), 1200, 1e-6);
}

TEST_F(SoundSheets, RecorderScreenRecordsATakeAndOpensItAsAProject) {
    EditorServices s = withDevices({kCamera}, {kMic});
    s.media = std::make_shared<StandardMedia>();
    // The script goes in under the roteiro key before the window is built, the same key from which
    // the script-writing test reads its result back.
    s.defaults->setText("roteiro", "Oi, gente! Hoje eu vou mostrar três erros de quem posta todo dia. "
                                   "O primeiro é não olhar para a câmera.");
    auto* w = studio(s);
    Editor& ed = w->editor();
    ed.sheets().setRecorderOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("recorder");
    ASSERT_NE(screen, nullptr);
    screen->resize(1000, 640);
    QApplication::processEvents();
    EXPECT_GE(screen->width(), 860);

    // Off: the message, "Ligar a câmera", no pickers, "Gravar" disabled.
    auto* mensagem = child<QLabel>(screen, "mensagem");
    EXPECT_TRUE(mensagem->isVisible());
    EXPECT_EQ(mensagem->text(), "A câmera liga quando você clicar em Ligar a câmera.");
    EXPECT_FALSE(child<QComboBox>(screen, "cameras")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>(screen, "gravar")->isEnabled());
    snapshot(screen, "recorder-off");

    click(child<QAbstractButton>(screen, "ligar"));
    EXPECT_FALSE(mensagem->isVisible());
    auto* cameras = child<QComboBox>(screen, "cameras");
    EXPECT_TRUE(cameras->isVisible());
    EXPECT_EQ(cameras->currentText(), "Câmera de teste 1");
    EXPECT_EQ(child<QComboBox>(screen, "microfones")->currentText(), "Microfone de teste 1");
    auto* rec = screen->findChild<Recorder*>();
    ASSERT_NE(rec, nullptr);
    // The first picture comes from the capture graph in real time, so it has to be waited for;
    // advancing the test clock would not bring it.
    ASSERT_TRUE(spinUntil([&] { return rec->picture().has_value(); }));
    settleFor(100);
    snapshot(screen, "recorder-live");

    // Rehearsing scrolls the script and stops back at its start.
    auto* ensaiar = child<QAbstractButton>(screen, "ensaiar");
    click(ensaiar);
    EXPECT_EQ(ensaiar->text(), "Parar ensaio");
    // Moves the test clock two seconds for the scrolling; the short real wait after it lets the
    // window repaint before the snapshot.
    clock->advance(2000);
    settleFor(50);
    snapshot(screen, "recorder-rehearsing");
    click(ensaiar);
    EXPECT_EQ(ensaiar->text(), "Ensaiar");
    EXPECT_FALSE(rec->rolling());

    // The countdown, then the take: only "Parar" and a disabled "Fechar".
    click(child<QAbstractButton>(screen, "gravar"));
    EXPECT_EQ(rec->countdown(), 3);
    EXPECT_TRUE(child<QAbstractButton>(screen, "gravar")->isVisible());
    settleFor(50);
    snapshot(screen, "recorder-countdown");
    // Three seconds take the countdown from 3 to its end. Recording is asserted on the next line
    // without spinning, so the take has to start within the advance itself.
    clock->advance(3000);
    ASSERT_TRUE(rec->recording()) << rec->error().value_or("");
    EXPECT_FALSE(child<QAbstractButton>(screen, "gravar")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>(screen, "ensaiar")->isVisible());
    EXPECT_TRUE(child<QAbstractButton>(screen, "parar")->isVisible());
    EXPECT_FALSE(child<QAbstractButton>(screen, "fechar")->isEnabled());
    // This is real time, not the test clock: the paced graphs need it to put some picture and
    // sound into the take.
    settleFor(700);
    snapshot(screen, "recorder-recording");

    // "Parar": the take ends, the screen closes and the take opens.
    click(child<QAbstractButton>(screen, "parar"));
    EXPECT_FALSE(ed.sheets().recorderOpen());
    // The screen closes at once, but the take is opened afterwards, so the project's source can be
    // read only when the editor is no longer busy.
    ASSERT_TRUE(spinUntil([&] { return !ed.busy(); }));
    ASSERT_TRUE(ed.project().source);
    fs::path take = ed.project().source->path();
    EXPECT_EQ(take.parent_path(), Recorder::folder());
    EXPECT_EQ(take.extension(), ".mov");
    EXPECT_TRUE(fs::exists(take));
}

TEST_F(SoundSheets, RecorderScreenClosedDuringTheCountdownStartsNoTake) {
    auto* w = studio(withDevices({kCamera}, {kMic}));
    Editor& ed = w->editor();
    // Emptied beforehand, so that a file found in the folder at the end can come only from this
    // countdown.
    fs::remove_all(Recorder::folder());
    ed.sheets().setRecorderOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("recorder");
    ASSERT_NE(screen, nullptr);
    click(child<QAbstractButton>(screen, "ligar"));
    click(child<QAbstractButton>(screen, "gravar"));
    auto* fechar = child<QAbstractButton>(screen, "fechar");
    EXPECT_TRUE(fechar->isEnabled());  // "Fechar" stays enabled while counting down
    click(fechar);
    EXPECT_FALSE(ed.sheets().recorderOpen());
    // Five seconds is well past the three of the countdown, so a countdown still running behind
    // the closed screen would start its take here.
    clock->advance(5000);
    QApplication::processEvents();
    // The existence check comes first because is_empty throws for a missing folder, and a folder
    // that was not even created is a good result too.
    EXPECT_TRUE(!fs::exists(Recorder::folder()) || fs::is_empty(Recorder::folder()));
}

// Without a camera the microphone picker stays hidden as well, although a microphone is present.
TEST_F(SoundSheets, RecorderScreenWithoutCamerasHidesThePickersAndShowsTheAiState) {
    auto* w = studio(withDevices({}, {kMic}));
    w->editor().sheets().setRecorderOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("recorder");
    ASSERT_NE(screen, nullptr);
    click(child<QAbstractButton>(screen, "ligar"));
    EXPECT_FALSE(child<QComboBox>(screen, "microfones")->isVisible());  // even with a microphone found
    auto* escrever = child<QAbstractButton>(screen, "escrever");
    EXPECT_FALSE(escrever->isEnabled());
    child<QLineEdit>(screen, "assunto")->setText("   ");
    EXPECT_TRUE(escrever->isEnabled());  // blanks are a topic
    snapshot(screen, "recorder-no-camera");
}

TEST_F(SoundSheets, RecorderScreenWritesTheScriptWithTheLocalModelInTheProjectsStyle) {
    fake::HttpServer local;
    local.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
    // The script travels as JSON inside JSON: this object is dumped to text and becomes the
    // message's content, so the sheet has to parse the reply and then parse its content again.
    nlohmann::json answer = {{"hook", "Você posta todo dia e ninguém vê?"},
                             {"body", {"Olhe para a lente.", "Comece pelo fim.", "Diga o que fazer."}},
                             {"cta", "Salve e teste amanhã."}};
    nlohmann::json reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", answer.dump()}}}}}}};
    local.reply("/v1/chat/completions", {200, reply.dump(), "application/json", 150});
    ::setenv(AI::localURLVariable, local.url().c_str(), 1);
    ::unsetenv("ANTHROPIC_API_KEY");

    Project p = withClips({4});
    // Two caption words with their times; joined with a space they must turn up in the request as
    // the text "Bora gravar!".
    Word w1;
    w1.text = "Bora";
    w1.start = 0.1, w1.end = 0.4;
    Word w2;
    w2.text = "gravar!";
    w2.start = 0.5, w2.end = 0.9;
    p.words = {w1, w2};
    auto* w = studio(services(), p);
    w->editor().sheets().setRecorderOpen(true);
    QApplication::processEvents();
    QDialog* screen = w->openSheet("recorder");
    ASSERT_NE(screen, nullptr);
    child<QLineEdit>(screen, "assunto")->setText("3 erros de quem posta todo dia");
    auto* escrever = child<QAbstractButton>(screen, "escrever");
    click(escrever);
    // Checked straight after the click, before the test waits for the reply, because this state
    // lasts only while the request is under way.
    EXPECT_EQ(escrever->text(), "Escrevendo…");
    EXPECT_FALSE(escrever->isEnabled());
    // The button becoming enabled again marks the end of the writing, and the model's address
    // stays in the environment until then.
    ASSERT_TRUE(spinUntil([&] { return escrever->isEnabled(); }));
    ::unsetenv(AI::localURLVariable);
    // The hook, the three body lines and the cta are put together in that order with an empty line
    // between them, not shown as the raw JSON.
    EXPECT_EQ(child<QPlainTextEdit>(screen, "roteiro")->toPlainText(),
              "Você posta todo dia e ninguém vê?\n\nOlhe para a lente.\n\nComece pelo fim.\n\nDiga o que "
              "fazer.\n\nSalve e teste amanhã.");
    // Read through a fresh services() object, so the script must have been stored and not merely
    // shown. rfind with position 0 tests for a prefix.
    EXPECT_EQ(services().defaults->text("roteiro").value_or("").rfind("Você posta", 0), 0u);
    // The style sample is the spoken captions of the open project.
    auto asked = local.requests("/v1/chat/completions");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find("Bora gravar!"), std::string::npos);
    snapshot(screen, "recorder-script-written");
}

}  // namespace
}  // namespace tovik::testing
