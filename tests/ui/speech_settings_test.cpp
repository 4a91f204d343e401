// Speech in the window: the settings window's "Fala" section (the language
// of new projects, the recogniser's download, the transcription server and
// its check, which languages this computer hears), the captions tab's
// language picker, and the automatic edit of a talking video whose language
// no engine hears: declined, then downloaded from the sheet, or heard
// through a server set in that section.
#include "ui_fixture.h"

#include "fake_http_server.h"
#include "raw_http_peer.h"

#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "editor/recogniser_download.h"
#include "editor/speech_settings.h"
#include "platform/defaults/defaults.h"
#include "platform/media/media_fixture.h"
#include "platform/secrets/secrets.h"
#include "platform/archive/archive.h"
#include "platform/speech/settings.h"
#include "platform/speech/speech.h"
#include "tiny_whisper_allowed.h"
#include "spoken_video.h"
#include "ui/kit/controls.h"
#include "ui/sheets/settings_window.h"

#include <QComboBox>
#include <QStackedWidget>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>

namespace tovik::testing {
namespace {

// Checks how speech recognition is set up and what the editor does with it, from the stored
// settings to the words in a project. The window, the editor and the test share one settings file,
// settings_, so a test can write a key through its own Defaults and see the window or the next
// edit act on it. Small HTTP servers play the transcription server and the place the recogniser is
// downloaded from. Recogniser and the local guard types change the process environment and restore
// it when they go out of scope, so they are created before the windows that depend on them.
const fs::path astronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

class SpeechSettingsUi : public WindowTest {
protected:
    // These variables are removed so that values set on the machine running the tests cannot
    // decide which engine hears a language.
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* name : {"MERVEX_SPEECH_URL", "MERVEX_SPEECH_LANGUAGE", "MERVEX_SPEECH_SERVER",
                                 "MERVEX_SPEECH_ENGINE_PT_BR", "MERVEX_SPEECH_ENGINE_EN_US"})
            ::unsetenv(name);
    }
    void TearDown() override {
        // An open settings window is destroyed before the base fixture goes. When none is open,
        // current() is null and the delete does nothing.
        delete ui::SettingsWindow::current();
        WindowTest::TearDown();
    }

    ui::SettingsWindow* settingsWindow() {
        auto* w = ui::SettingsWindow::open(ui::SettingsServices{std::make_shared<secrets::MemorySecrets>(), settings_,
                                                                "http://127.0.0.1:9"});
        QApplication::processEvents();
        return w;
    }
    // Unlike a call to click() on the button, this sends real mouse events, which a disabled
    // button ignores; the checks after it must therefore show that something happened.
    static void click(QWidget* w, const char* button) {
        QTest::mouseClick(part<QAbstractButton>(w, button), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        // Qt emits activated only when a person picks a row, not when setCurrentIndex is called,
        // so the signal is sent by hand to reach code that listens for a person's choice.
        emit combo->activated(index);
        QApplication::processEvents();
    }
    // How the section says a language is heard ("no computador", …).
    static QString heardAs(QWidget* w, const std::string& code) {
        // A language has a cell named idioma- plus its code, holding a label named como. A missing
        // cell or label gives the text "(missing)" instead of a null pointer, so a test fails with
        // a readable comparison.
        QWidget* cell = w->findChild<QWidget*>(QString::fromStdString("idioma-" + code));
        if (!cell) return "(missing)";
        auto* how = cell->findChild<QLabel*>("como");
        return how ? how->text() : "(missing)";
    }

    // A face off the centre of a wide picture, talking with pauses.
    fs::path talkingFace() {
        // This video lends only its sound to the result, through the 2:a mapping; the picture is
        // built from the grey background and the photograph.
        fs::path speech = spokenVideo(folder_, "fala.mp4", 1500, "320x180");
        fs::path out = folder_ / "rosto.mp4";
        // The photograph is scaled to 600 by 600 and laid at x 620 on a picture 1280 wide, so its
        // middle is at 920, or about 0.72 of the width, clearly away from the centre at 0.5. The
        // grey source and the looped image have no end of their own, so the two shortest options
        // are what ends the file with the speech.
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "color=c=gray:size=1280x720:rate=10", "-loop", "1", "-i", astronaut.string(), "-i", speech.string(),
             "-filter_complex", "[1:v]scale=600:600[a];[0:v][a]overlay=620:60:shortest=1[v]", "-map", "[v]", "-map",
             "2:a", "-shortest", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
             out.string()});
        return out;
    }

    // Opens the file as a vertical project with one clip from zero to the probed duration. It also
    // sets studio_, which the tests use to look for sheets and alerts.
    Editor& openVideo(const fs::path& file) {
        EditorServices s = services();
        s.media = std::make_shared<StandardMedia>();
        studio_ = window(s);
        Editor& e = studio_->editor();
        Project p;
        p.source = Url::file(file.string());
        p.format = Format::vertical;
        Clip c;
        c.end = probedDuration(file);
        p.clips = {c};
        e.setProject(p);
        // Commits the opening project now, so that it is a step of its own and a later undo comes
        // back to it.
        e.flushPendingCommit();
        // The editor's own engines (its settings), with no AI to ask.
        AutoEditEngines engines = e.automatic().autoEditEngines();
        // Just this answer is replaced in a copy of the editor's engines; the rest stay as they
        // were, so the choice of who hears the speech still follows the settings under test.
        engines.aiAvailable = [] { return false; };
        e.automatic().setAutoEditEngines(engines);
        return e;
    }

    // Null until openVideo() or the test itself opens a window. This class does not delete it.
    ui::EditorWindow* studio_ = nullptr;

    // A tiny recogniser served on 127.0.0.1 and named in the settings; the
    // application data folder is the test's own while it lives. Its random
    // weights are heard once a window and briefly: every window of theirs
    // reads wrong, and would be decoded again at each hotter temperature.
    struct Recogniser {
        fake::HttpServer server;
        fs::path data;
        Recogniser(const fs::path& folder, const fs::path& settings) : data(folder / "dados") {
            const fs::path made = folder / "modelo.bin";
            allowTinyWhisper();
            writeTinyWhisper(made);
            std::ifstream in(made, std::ios::binary);
            std::string bytes{std::istreambuf_iterator<char>(in), {}};
            // The bytes are captured by value because the handler goes on answering after the
            // constructor and its local variables are gone.
            server.answer([bytes](const fake::Recorded&) {
                fake::Reply r{200, bytes, "application/octet-stream"};
                // The server sends the whole file with status 200 even when asked for a range, so
                // what arrives is complete in one answer.
                r.ignoreRange = true;
                return r;
            });
            Defaults defaults(settings);
            defaults.setText("fala/whisper/origem1", server.url() + "/ggml-base.bin");
            // The digest is taken from the same file that is served, so the download passes its
            // check; any other value would have it refused.
            defaults.setText("fala/whisper/sha256", archive::sha256(made));
            // Written out at once, because the window reads the settings through an object of its
            // own.
            defaults.sync();
            // The earlier value is kept so the destructor can tell a variable that was set from
            // one that was not, and then restore it or remove it.
            if (const char* was = std::getenv("XDG_DATA_HOME")) before = was;
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            ::setenv("MERVEX_SPEECH_WHISPER_FALLBACK", "0", 1);
            ::setenv("MERVEX_SPEECH_WHISPER_TOKENS", "32", 1);
        }
        // releaseKept() comes first, while the data folder and the variables of this recogniser
        // still apply; only then is the environment put back for the next test.
        ~Recogniser() {
            speech::releaseKept();
            ::unsetenv("MERVEX_SPEECH_WHISPER_FALLBACK");
            ::unsetenv("MERVEX_SPEECH_WHISPER_TOKENS");
            if (before) ::setenv("XDG_DATA_HOME", before->c_str(), 1);
            else ::unsetenv("XDG_DATA_HOME");
        }
        std::optional<std::string> before;
    };

    static void autoEdit(Editor& e) {
        e.automatic().autoEdit();
        // The limit of five minutes is only an upper bound for slow machines, as the wait ends as
        // soon as the editor is idle. A failed ASSERT leaves this helper, not the test that called
        // it.
        ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 300000));
        // The text after << is evaluated only when the assertion fails, which is when error()
        // holds a value, so reading it there is allowed.
        ASSERT_FALSE(e.error()) << *e.error();
    }
};

TEST_F(SpeechSettingsUi, theFalaSectionStoresTheLanguageAndTheServerAndSaysWhoHearsEachLanguage) {
    ui::SettingsWindow* w = settingsWindow();
    auto* language = part<QComboBox>(w, "idiomaPadrao");
    EXPECT_EQ(language->currentText(), "Português");
    EXPECT_EQ(heardAs(w, "pt-BR"), "não reconhece");
    // English depends on whether the packaged model is on this machine, so the expected text is
    // worked out from the file instead of being fixed.
    EXPECT_EQ(heardAs(w, "en-US"), fs::exists(speech::packagedEnglishModel) ? "no computador" : "não reconhece");
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-unheard");

    // The language of new projects: the built-in default is not written down.
    choose(language, language->findText("English"));
    // A new Defaults object is opened for each check, so that what is compared is the stored value
    // and not something the window merely remembers.
    EXPECT_EQ(Defaults(settings_).text("fala/idioma"), "en-US");
    choose(language, language->findText("Português"));
    EXPECT_FALSE(Defaults(settings_).text("fala/idioma"));

    // An address that is not a web address is refused and not stored.
    auto* address = part<QLineEdit>(w, "enderecoFala");
    address->setText("127.0.0.1:8178");
    click(w, "guardarFala");
    EXPECT_TRUE(w->speechStatus().startsWith("O endereço do servidor começa com http://")) << w->speechStatus().toStdString();
    EXPECT_FALSE(Defaults(settings_).text("fala/url"));

    // Nobody listens there: the check says so in a sentence.
    address->setText("http://127.0.0.1:9");
    click(w, "testarFala");
    // The check runs in the background and its status begins with "Testando" until it is over, so
    // any other text is the result.
    ASSERT_TRUE(spinUntil([&] { return !w->speechStatus().startsWith("Testando"); }, 30000));
    EXPECT_EQ(w->speechStatus(), "Não deu para conectar ao servidor de transcrição.");
    EXPECT_EQ(Defaults(settings_).text("fala/url"), "http://127.0.0.1:9");  // typed, so saved first
    // The check has just failed, yet the language counts as heard by the server: this label
    // follows the stored address, not whether the server answers.
    EXPECT_EQ(heardAs(w, "pt-BR"), "pelo servidor");

    // The OpenAI-compatible form and emptying the address.
    choose(part<QComboBox>(w, "formatoFala"), 1);
    // Row 1 of the format list is the OpenAI-compatible one, stored by the short name openai.
    EXPECT_EQ(Defaults(settings_).text("fala/servidor"), "openai");
    address->clear();
    click(w, "guardarFala");
    EXPECT_FALSE(Defaults(settings_).text("fala/url"));
    EXPECT_EQ(heardAs(w, "pt-BR"), "não reconhece");
}

TEST_F(SpeechSettingsUi, theCaptionsTabShowsTheProjectsLanguageAndChangesItAsOneStep) {
    EditorServices s = services();
    auto* w = window(s);
    Editor& e = w->editor();
    Project p;
    // The file does not exist and need not: the test is about the language, and a project with one
    // clip is enough to have a captions tab to look at.
    p.source = Url::file("/tmp/mervex-nao-existe/fala.mov");
    Clip c;
    c.end = 4;
    p.clips = {c};
    e.setProject(p);
    e.flushPendingCommit();
    e.setAba(Aba::legendas);
    QApplication::processEvents();

    auto* picker = part<QComboBox>(w, "idiomaDaFala");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Português");
    auto* unheard = part<QLabel>(w, "naoReconhece");
    EXPECT_TRUE(unheard->isVisible());
    EXPECT_TRUE(unheard->text().contains("Configurações › Fala")) << unheard->text().toStdString();
    // The code is written with U+2011, the non-breaking hyphen, so that it is not split between
    // two lines. A search for "pt-BR" with an ordinary hyphen would not find it.
    EXPECT_TRUE(unheard->text().contains(QString("pt") + QChar(0x2011) + "BR")) << unheard->text().toStdString();
    snapshot(w, "studio-captions-language");

    // Counting from here shows that one choice in the picker makes exactly one step, so a single
    // undo takes it back.
    const std::size_t steps = e.history().size();
    choose(picker, picker->findText("English"));
    EXPECT_EQ(e.project().language, "en-US");
    EXPECT_EQ(e.history().size(), steps + 1);
    choose(picker, picker->findText("Português"));
    EXPECT_FALSE(e.project().language);  // the default is stored as none
    // The language went from en-US to none with the last choice, so one undo has to give en-US
    // again.
    e.undo();
    EXPECT_EQ(e.project().language, "en-US");
    QApplication::processEvents();
    // The picker is looked up again by name, so the check does not depend on the tab having kept
    // the same widget through the undo.
    EXPECT_EQ(part<QComboBox>(w, "idiomaDaFala")->currentText(), "English");

    // Under another default, Portuguese is written down, so the project keeps it.
    {
        Defaults other(settings_);
        other.setText("fala/idioma", "es-ES");
        other.sync();
    }
    // Row 0 is Portuguese, and the project stands at English after the undo, so this is a real
    // change. With es-ES as the default, storing none would now mean Spanish, which is why pt-BR
    // must be written out.
    choose(part<QComboBox>(w, "idiomaDaFala"), 0);
    EXPECT_EQ(e.project().language, "pt-BR");
}

TEST_F(SpeechSettingsUi, anUnheardLanguageStillCutsAndFramesThenAServerSetInTheSectionTranscribes) {
    if (!fs::exists(astronaut)) GTEST_SKIP() << "install python3-skimage (scripts/setup)";
    fake::HttpServer server;
    // The same answer goes to whatever path is asked, so it serves both the settings window's
    // check and the pieces of sound sent by the edit.
    server.answer([](const fake::Recorded&) {
        return fake::Reply{200, R"({"text":"olá mundo","words":[{"word":"olá","start":0.2,"end":0.6},)"
                                R"({"word":"mundo","start":0.7,"end":1.1}]})"};
    });

    fs::path file = talkingFace();
    Editor& e = openVideo(file);
    // A copy of the untouched project, used to measure how much was cut and, after the undo, to
    // show that nothing else remained.
    const Project before = e.project();

    // pt-BR, nothing installed or configured for it: one sheet offers the
    // recogniser's download; declined, no words, yet the rest runs.
    e.automatic().autoEdit();
    ASSERT_TRUE(spinUntil([&] { return studio_->findChild<QMessageBox*>() != nullptr; }, 20000));
    auto* sheet = studio_->findChild<QMessageBox*>();
    // There is a non-breaking space, U+00A0, between 141 and MB; the comparison fails with an
    // ordinary one.
    EXPECT_NE(sheet->text().indexOf(QString::fromUtf8("em português no computador, o app baixa uma vez o reconhecimento de fala (141\u00a0MB)")), -1) << sheet->text().toStdString();
    snapshot(sheet, "sheet-download-speech");
    // Rejecting is declining the sheet. The edit then goes on without words, so the wait that
    // follows has to allow for the cutting and the framing.
    sheet->reject();
    ASSERT_TRUE(spinUntil([&] { return !e.busy() && !studio_->findChild<QMessageBox*>(); }, 300000));
    ASSERT_TRUE(spinUntil([&] { return e.notice().has_value(); }, 300000));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_GT(e.project().clips.size(), 1u) << "the pauses are cut";
    EXPECT_LT(e.project().duration(), before.duration() - 1.5);
    bool framed = false;
    // A clip without an x has no framing of its own and is passed over. One clip placed more than
    // 0.05 from the centre is enough.
    for (const Clip& c : e.project().clips) framed = framed || (c.x && std::abs(*c.x - 0.5) > 0.05);
    EXPECT_TRUE(framed) << "the face is followed";
    EXPECT_TRUE(e.project().words.empty());
    ASSERT_TRUE(e.notice());
    const std::string notice = *e.notice();
    EXPECT_NE(notice.find(" (Ctrl+Z desfaz). Sem legenda, vícios, repetições e gancho: baixe o reconhecimento de "
                          "fala em Configurações › Fala (este computador não reconhece fala em pt-BR)."),
              std::string::npos)
        << notice;
    // The server is running but is not in the settings yet, so a request here would mean that an
    // address was used which nobody had set.
    EXPECT_TRUE(server.requests().empty());
    snapshot(studio_, "studio-automatic-without-speech");

    // "Legendar" asks the same and, declined, points to the same setting.
    e.automatic().autoCaptions();
    ASSERT_TRUE(spinUntil([&] { return studio_->findChild<QMessageBox*>() != nullptr; }, 20000));
    studio_->findChild<QMessageBox*>()->reject();
    ASSERT_TRUE(spinUntil([&] { return !e.busy() && e.error().has_value(); }, 30000));
    ASSERT_TRUE(e.error());
    EXPECT_NE(e.error()->find("Configurações › Fala"), std::string::npos) << *e.error();
    e.setError(std::nullopt);
    // The declined captions added no step of their own, so one undo takes back the whole automatic
    // edit, cuts and framing together.
    e.undo();
    ASSERT_EQ(e.project(), before);

    // The server, through the settings window, checked there.
    ui::SettingsWindow* w = settingsWindow();
    part<QLineEdit>(w, "enderecoFala")->setText(QString::fromStdString(server.url()));
    click(w, "guardarFala");
    click(w, "testarFala");
    ASSERT_TRUE(spinUntil([&] { return !w->speechStatus().startsWith("Testando"); }, 30000));
    EXPECT_EQ(w->speechStatus(), "O servidor de transcrição respondeu.");
    EXPECT_EQ(heardAs(w, "pt-BR"), "pelo servidor");
    w->showSpeechSection();
    snapshot(w, "settings-window-speech");
    w->close();

    // Same editor, same project and same call as before; the stored address is the one thing
    // changed, so it must be read afresh when an edit starts.
    autoEdit(e);
    EXPECT_FALSE(e.project().words.empty()) << "the same edit now transcribes";
    ASSERT_TRUE(e.notice());
    EXPECT_EQ(e.notice()->find("Sem legenda"), std::string::npos) << *e.notice();
    const auto sent = server.requests("/inference");
    // One request comes from the check button, and the edit adds at least one more, so two is the
    // least that proves it sent sound. How many pieces there are is left open.
    ASSERT_GE(sent.size(), 2u);  // the check and the pieces
    // The last request belongs to the edit. Its language field carries the short code pt, although
    // the project's language is pt-BR.
    EXPECT_EQ(sent.back().parts.at("language").second, "pt");
}

TEST_F(SpeechSettingsUi, theRecogniserDownloadedInTheSectionHearsItsLanguagesOnTheComputer) {
    // Created before the window opens, so that the window already finds the test's address, digest
    // and data folder.
    Recogniser recogniser(folder_, settings_);
    ui::SettingsWindow* w = settingsWindow();
    EXPECT_EQ(heardAs(w, "pt-BR"), "não reconhece");
    click(w, "baixarFala");
    auto* said = part<QLabel>(w, "modeloFala");
    // The label must already say "Baixando" when click() returns, since any other text ends this
    // wait at once.
    ASSERT_TRUE(spinUntil([&] { return !said->text().startsWith("Baixando"); }, 300000));
    EXPECT_EQ(said->text(), "Reconhecimento de fala baixado: os idiomas marcados são reconhecidos no computador.");
    EXPECT_TRUE(fs::exists(recogniser.data / "TOVIK Mervex" / "fala" / "ggml-base.bin"));
    EXPECT_EQ(heardAs(w, "pt-BR"), "no computador");
    // A single download covers several languages: German changes together with Portuguese.
    EXPECT_EQ(heardAs(w, "de-DE"), "no computador");
    EXPECT_FALSE(part<QAbstractButton>(w, "baixarFala")->isVisible());
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-downloaded");
}

TEST_F(SpeechSettingsUi, anAddressOfOnesOwnNeedsItsDigestAndTheNextDownloadComesFromIt) {
    Recogniser recogniser(folder_, settings_);
    // Both values are taken out and then removed from the settings, so the window opens as if no
    // address had ever been given, while the test keeps the right pair to type in later.
    const std::string url = *Defaults(settings_).text("fala/whisper/origem1");
    const std::string digest = *Defaults(settings_).text("fala/whisper/sha256");
    {
        Defaults defaults(settings_);
        defaults.remove("fala/whisper/origem1");
        defaults.remove("fala/whisper/sha256");
        defaults.sync();
    }
    ui::SettingsWindow* w = settingsWindow();
    auto* block = w->findChild<QWidget*>("origemBloco");
    ASSERT_TRUE(block);
    EXPECT_FALSE(block->isVisible()) << "closed while no address of one's own is stored";
    click(w, "avancadoFala");
    EXPECT_TRUE(block->isVisible());

    // Typed without a digest: the window says what the download would refuse, and keeps nothing.
    auto* origin = part<QLineEdit>(w, "origemFala");
    auto* said = part<QLabel>(w, "origemStatus");
    // Typed key by key, because a QLineEdit emits textEdited for typing but not for setText. The
    // sentence about the digest has to appear before any button is pressed.
    QTest::keyClicks(origin, QString::fromStdString(url));
    EXPECT_EQ(said->text().toStdString(), SpeechSettings::recogniserDigestNeeded());
    EXPECT_TRUE(said->isVisible());
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-own-address");
    click(w, "guardarOrigem");
    EXPECT_EQ(said->text().toStdString(), SpeechSettings::recogniserDigestNeeded());
    EXPECT_FALSE(Defaults(settings_).text("fala/whisper/origem1"));

    // Plain http leaves this computer: refused, with a digest or without.
    auto* sum = part<QLineEdit>(w, "resumoFala");
    origin->setText("http://espelho.example/ggml-base.bin");
    QTest::keyClicks(sum, QString::fromStdString(digest));
    EXPECT_FALSE(said->isVisible()) << "a whole digest answers the sentence";
    click(w, "guardarOrigem");
    EXPECT_TRUE(said->text().startsWith("O endereço do reconhecimento de fala começa com https://"))
        << said->text().toStdString();
    EXPECT_FALSE(Defaults(settings_).text("fala/whisper/origem1"));

    // The address and its digest (typed in capitals) stored; the download comes from there.
    origin->setText(QString::fromStdString(url));
    sum->setText(QString::fromStdString(digest).toUpper());
    click(w, "guardarOrigem");
    EXPECT_EQ(said->text(), "Endereço guardado: o próximo download vem dele.");
    EXPECT_EQ(Defaults(settings_).text("fala/whisper/origem1"), url);
    // The digest was entered in capitals but is compared with the original lower-case text, so it
    // must be brought to lower case before it is stored.
    EXPECT_EQ(Defaults(settings_).text("fala/whisper/sha256"), digest);
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-own-address-saved");
    click(w, "baixarFala");
    auto* model = part<QLabel>(w, "modeloFala");
    ASSERT_TRUE(spinUntil([&] { return !model->text().startsWith("Baixando"); }, 60000));
    EXPECT_EQ(model->text(), "Reconhecimento de fala baixado: os idiomas marcados são reconhecidos no computador.");
    // Saving the address does not try it out: the one request is the download itself.
    EXPECT_EQ(recogniser.server.requests().size(), 1u);

    // Emptied: back to the published model and its own digest.
    origin->clear();
    click(w, "guardarOrigem");
    EXPECT_EQ(said->text(), "De volta ao endereço publicado.");
    // Address and digest are removed together, because the digest of one's own file would make the
    // published model fail its check.
    EXPECT_FALSE(Defaults(settings_).text("fala/whisper/origem1"));
    EXPECT_FALSE(Defaults(settings_).text("fala/whisper/sha256"));
    EXPECT_TRUE(sum->text().isEmpty());
}

TEST_F(SpeechSettingsUi, cancellingTheDownloadStopsItKeepsWhatCameForTheNextTryAndOffersTheButtonAgain) {
    // A peer that sends the model 32 kB every 20 ms until told to hurry.
    const fs::path made = folder_ / "modelo.bin";
    allowTinyWhisper();
    writeTinyWhisper(made);
    std::ifstream in(made, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Set by the test's thread and read by the server's, hence atomic; the list of ranges is
    // shared in the same way and has its mutex.
    std::atomic<bool> hurry{false};
    std::mutex mutex;
    std::vector<std::string> ranges;
    httplib::Server peer;
    peer.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            // Held only while the header is noted, so that sending the file does not keep the
            // lock.
            std::lock_guard lock(mutex);
            ranges.push_back(request.get_header_value("Range"));
        }
        // httplib calls this provider again and again with the next offset, and works out the
        // answer to a Range request itself. At 32768 bytes every 20 ms the file comes at no more
        // than about 1.6 MB a second, slow enough to be cancelled halfway.
        response.set_content_provider(bytes.size(), "application/octet-stream",
                                      [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          if (!hurry) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                          return sink.write(bytes.data() + offset,
                                                            std::min<std::size_t>(length, hurry ? length : 32768));
                                      });
    });
    const int port = peer.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own. The
    // port is bound before that, so its number is already known.
    std::thread serving([&] { peer.listen_after_bind(); });
    while (!peer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stops the server and then joins its thread, in that order, since the thread does not end
    // until the server stops. As a destructor this also runs when an ASSERT leaves the test early;
    // destroying a thread that is still joinable would end the program.
    struct Stop {
        httplib::Server& peer;
        std::thread& serving;
        ~Stop() {
            peer.stop();
            serving.join();
        }
    } stop{peer, serving};

    const fs::path data = folder_ / "dados";
    const std::optional<std::string> before =
        std::getenv("XDG_DATA_HOME") ? std::optional<std::string>(std::getenv("XDG_DATA_HOME")) : std::nullopt;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Puts the data folder variable back on every way out of the test. It is declared after Stop
    // and so runs before it.
    struct Restore {
        const std::optional<std::string>& before;
        ~Restore() {
            speech::releaseKept();
            if (before) ::setenv("XDG_DATA_HOME", before->c_str(), 1);
            else ::unsetenv("XDG_DATA_HOME");
        }
    } restore{before};
    {
        Defaults defaults(settings_);
        defaults.setText("fala/whisper/origem1", "http://127.0.0.1:" + std::to_string(port) + "/ggml-base.bin");
        defaults.setText("fala/whisper/sha256", archive::sha256(made));
        defaults.sync();
    }
    const fs::path installed = data / "TOVIK Mervex" / "fala" / "ggml-base.bin";
    const fs::path partial = data / "TOVIK Mervex" / "fala" / "ggml-base.bin.parcial";
    // Uses the form of file_size that reports through an error code, so a file that is not there
    // yet counts as 0 bytes and the function can be polled from the start.
    auto sizeOf = [](const fs::path& file) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        return error ? std::uintmax_t(0) : size;
    };

    ui::SettingsWindow* w = settingsWindow();
    auto* said = part<QLabel>(w, "modeloFala");
    click(w, "baixarFala");
    // 64 kB is two of the peer's 32768-byte pieces, so something worth keeping has arrived while
    // the download is still running.
    ASSERT_TRUE(spinUntil([&] { return sizeOf(partial) >= 64 * 1024; }, 30000));
    EXPECT_TRUE(said->text().startsWith("Baixando o reconhecimento de fala…")) << said->text().toStdString();
    EXPECT_FALSE(part<QAbstractButton>(w, "baixarFala")->isVisible());
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-downloading");
    click(w, "cancelarFala");
    ASSERT_TRUE(spinUntil([&] { return !said->text().startsWith("Baixando"); }, 30000));
    EXPECT_EQ(said->text(), "Download cancelado.");
    EXPECT_FALSE(fs::exists(installed));
    // Measured once the download has ended. It must be more than nothing and less than the whole,
    // otherwise there would be nothing to resume.
    const std::uintmax_t kept = sizeOf(partial);
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, bytes.size());
    EXPECT_TRUE(part<QAbstractButton>(w, "baixarFala")->isVisible());
    EXPECT_FALSE(part<QAbstractButton>(w, "cancelarFala")->isVisible());
    snapshot(w, "settings-window-speech-cancelled");

    // The next try says it goes on, asks for the rest only, and installs the whole file.
    hurry = true;
    click(w, "baixarFala");
    // Waits for the cancel button to go instead of for a change of text, as the button is on
    // screen for as long as a download runs.
    ASSERT_TRUE(spinUntil([&] { return !part<QAbstractButton>(w, "cancelarFala")->isVisible(); }, 60000));
    EXPECT_EQ(said->text(), "Reconhecimento de fala baixado: os idiomas marcados são reconhecidos no computador.");
    EXPECT_EQ(sizeOf(installed), bytes.size());
    EXPECT_FALSE(fs::exists(partial));
    // The server's thread writes this list too. The lock is declared after Stop, so it is released
    // before Stop joins that thread.
    std::lock_guard lock(mutex);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "");
    EXPECT_TRUE(ranges[1].starts_with("bytes=")) << ranges[1];
    // The header reads "bytes=" and a first byte: substr(6) drops those six characters and stoull
    // stops at the dash, so "bytes=65536-" gives 65536. Starting below what was kept would fetch
    // the same bytes twice.
    EXPECT_GE(std::stoull(ranges[1].substr(6)), kept) << ranges[1];
}

TEST_F(SpeechSettingsUi, theDownloadFromTheSheetStopsAtCancelarOrEscAtOnceAndAStalledOneEndsWithItsSentence) {
    // A peer that sends the headers and 4 kB (from the asked byte on), then nothing.
    const fs::path made = folder_ / "modelo.bin";
    writeTinyWhisper(made);
    std::ifstream in(made, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    fake::RawPeer peer([&](const std::string& head) {
        std::size_t from = 0;
        // "Range: bytes=" is 13 characters long, so the number begins right after it, and stoul
        // stops at the dash that follows. Without the header the answer starts at byte 0.
        if (const auto range = head.find("Range: bytes="); range != std::string::npos)
            from = std::stoul(head.substr(range + 13));
        const std::string status = from ? "206 Partial Content" : "200 OK";
        // Content-Length announces everything from the asked byte to the end, but at most 4096
        // bytes follow, so the client keeps waiting for more. Asked from 4096, it sends bytes 4096
        // to 8191.
        return fake::RawPeer::Answer{"HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(bytes.size() - from) +
                                         "\r\nContent-Range: bytes " + std::to_string(from) + "-" +
                                         std::to_string(bytes.size() - 1) + "/" + std::to_string(bytes.size()) +
                                         "\r\n\r\n" + bytes.substr(from, 4096),
                                     true};
    });
    // Used here for its data folder, digest and environment. The address it stored is replaced
    // just below by that of the stalling peer.
    Recogniser recogniser(folder_, settings_);
    {
        Defaults defaults(settings_);
        defaults.setText("fala/whisper/origem1", peer.url());
        defaults.setNumber("fala/whisper/espera", 600);  // no stall while Cancelar is the test
        defaults.sync();
    }
    const fs::path partial = recogniser.data / "TOVIK Mervex" / "fala" / "ggml-base.bin.parcial";
    auto sizeOf = [](const fs::path& file) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        return error ? std::uintmax_t(0) : size;
    };

    EditorServices s = services();
    studio_ = window(s);
    Editor& e = studio_->editor();
    Project p;
    p.source = Url::file("/tmp/mervex-nao-existe/fala.mov");
    Clip c;
    c.end = 4;
    p.clips = {c};
    e.setProject(p);
    e.flushPendingCommit();
    // The window's main content, a direct child, is disabled while the editor is busy; its state
    // tells whether the person can work again.
    auto* content = studio_->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(content);
    // "Legendar" asks first; the download runs until it has `until` bytes.
    auto downloading = [&](std::uintmax_t until) {
        e.automatic().autoCaptions();
        QMessageBox* sheet = nullptr;
        EXPECT_TRUE(spinUntil([&] {
            // A sheet closed earlier may still be a child of the window, so only a visible box
            // counts as the one just opened.
            for (auto* box : studio_->findChildren<QMessageBox*>())
                if (box->isVisible()) sheet = box;
            return sheet != nullptr;
        }, 20000));
        if (!sheet) return false;
        for (QAbstractButton* b : sheet->buttons())
            if (b->text() == "Baixar e continuar") QTest::mouseClick(b, Qt::LeftButton);
        // True once the partial file has reached the size asked for. The partial grows by 4096
        // with each try, so the callers ask for 4096, 8192 and 12288.
        return spinUntil([&] { return sizeOf(partial) >= until; }, 30000);
    };

    // Cancelar on the busy card: the window is the person's again at once.
    ASSERT_TRUE(downloading(4096));
    auto* cancel = part<QAbstractButton>(studio_, "cancelarTrabalho");
    EXPECT_TRUE(e.busy());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(content->isEnabled());
    snapshot(studio_, "studio-recogniser-download-cancellable");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // No events are processed between the click and this line: the window has to be released by
    // the cancel itself, not when the download gets round to stopping.
    EXPECT_FALSE(e.busy());
    EXPECT_TRUE(content->isEnabled());
    EXPECT_FALSE(cancel->isVisible());
    // The download itself ends a moment later, and says so.
    ASSERT_TRUE(spinUntil([&] { return workersIdle() && e.notice(); }, 30000));
    EXPECT_FALSE(e.error()) << *e.error();
    EXPECT_FALSE(e.busy()) << "the edit does not go on";
    EXPECT_EQ(e.notice(), "Download cancelado: o que já veio fica guardado para a próxima vez.");
    // Exactly the one piece the peer sent; cancelling neither drops nor shortens it.
    EXPECT_EQ(sizeOf(partial), 4096u) << "what came is kept";
    snapshot(studio_, "studio-recogniser-download-cancelled");

    // Esc does the same; the next try went on from the part kept.
    ASSERT_TRUE(downloading(8192));
    // The key goes to the native window and not to a widget, because the content is disabled and
    // Esc has to work without any of its widgets having the focus.
    QTest::keyClick(studio_->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(e.busy());
    EXPECT_TRUE(content->isEnabled());
    // The worker must be finished before the size is compared and before the next try opens the
    // same partial file.
    ASSERT_TRUE(spinUntil([&] { return workersIdle(); }, 30000));
    EXPECT_EQ(sizeOf(partial), 8192u);

    // Left alone, a peer that sends nothing more ends the wait with its sentence.
    {
        Defaults defaults(settings_);
        // Down from 600 seconds to 1, so that this time the silence itself ends the download. The
        // sentence expected below names this 1 second.
        defaults.setNumber("fala/whisper/espera", 1);
        defaults.sync();
    }
    ASSERT_TRUE(downloading(12288));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 60000));
    ASSERT_TRUE(e.error());
    EXPECT_EQ(*e.error(), "O download do reconhecimento de fala parou: o endereço das configurações deixou de mandar "
                          "dados por 1 segundo. O que já veio continua guardado: tente de novo e o download continua de "
                          "onde parou.");
    EXPECT_TRUE(!e.notice() || e.notice()->find("Download cancelado") == std::string::npos)
        << "the cancelled download's notice went with the next try: " << e.notice().value_or("");
    // Three tries of 4096 bytes make 12288: the stalled download keeps its part just as the
    // cancelled ones did.
    EXPECT_EQ(sizeOf(partial), 12288u);
    EXPECT_FALSE(fs::exists(recogniser.data / "TOVIK Mervex" / "fala" / "ggml-base.bin"));
    EXPECT_TRUE(e.project().words.empty());
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Matched by visibility and by its opening words, so the download sheets shown earlier are
        // not taken for the alert.
        for (auto* box : studio_->findChildren<QMessageBox*>())
            if (box->isVisible() && box->text().startsWith("O download")) alert = box;
        return alert != nullptr;
    }, 20000));
    snapshot(alert, "studio-recogniser-download-stalled");
    // One request for each of the three tries; the stalled one was not repeated behind the
    // person's back.
    EXPECT_EQ(peer.requests(), 3);
}

// The download belongs to the program: Esc closes the settings window and
// it goes on, the window opened again shows it with Cancelar, and its
// failure (the peer gone) is an alert on whatever screen the window shows.
TEST_F(SpeechSettingsUi, theDownloadOutlivesTheSettingsWindowAndItsFailureIsAnAlert) {
    // A peer that sends the headers and 4 kB, then holds the connection silent until it ends.
    const fs::path made = folder_ / "modelo.bin";
    writeTinyWhisper(made);
    std::ifstream in(made, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // Held by pointer so that the test can destroy the peer in the middle of the download, which
    // is what makes it fail.
    auto peer = std::make_unique<fake::RawPeer>([&](const std::string&) {
        return fake::RawPeer::Answer{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bytes.size()) +
                                         "\r\n\r\n" + bytes.substr(0, 4096),
                                     true};
    });
    Recogniser recogniser(folder_, settings_);
    {
        Defaults defaults(settings_);
        defaults.setText("fala/whisper/origem1", peer->url());
        // With a wait this long the silence cannot end the download first, so the failure has to
        // come from the cut connection.
        defaults.setNumber("fala/whisper/espera", 600);
        defaults.sync();
    }
    const fs::path partial = recogniser.data / "TOVIK Mervex" / "fala" / "ggml-base.bin.parcial";
    auto sizeOf = [](const fs::path& file) {
        std::error_code error;
        const auto size = fs::file_size(file, error);
        return error ? std::uintmax_t(0) : size;
    };
    studio_ = window(services());
    Editor& e = studio_->editor();
    auto closeWithEsc = [](ui::SettingsWindow* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        // A window that deletes itself later leaves a DeferredDelete event behind, and
        // processEvents may not act on it at this level. Sending such events here makes the window
        // really go, which current() then confirms.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ui::SettingsWindow::current() == nullptr;
    };

    ui::SettingsWindow* w = settingsWindow();
    click(w, "baixarFala");
    ASSERT_TRUE(spinUntil([&] { return sizeOf(partial) >= 4096; }, 30000));
    ASSERT_TRUE(closeWithEsc(w));
    // The window is gone, and with it all its widgets; the download lives in the shared object and
    // must still be running.
    ASSERT_TRUE(RecogniserDownload::shared().running());

    w = settingsWindow();
    // The label found in the first window died with it, so it has to be looked up again in the new
    // one.
    auto* said = part<QLabel>(w, "modeloFala");
    ASSERT_TRUE(spinUntil([&] { return said->text().startsWith("Baixando o reconhecimento de fala…"); }, 10000))
        << said->text().toStdString();
    EXPECT_TRUE(part<QAbstractButton>(w, "cancelarFala")->isVisible());
    EXPECT_FALSE(part<QAbstractButton>(w, "baixarFala")->isVisible());
    w->showSpeechSection();
    snapshot(w, "settings-window-speech-download-reopened");

    ASSERT_TRUE(closeWithEsc(w));
    peer.reset();  // the connection is cut
    ASSERT_TRUE(spinUntil([&] { return !RecogniserDownload::shared().running(); }, 30000));
    ASSERT_TRUE(e.error());
    // The settings window is closed at this moment, so the failure has to reach the person through
    // the editor, in the same words the download holds.
    EXPECT_EQ(*e.error(), RecogniserDownload::shared().said());
    EXPECT_FALSE(e.error()->starts_with("Baixando")) << *e.error();
    EXPECT_EQ(sizeOf(partial), 4096u) << "what came is kept";
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (auto* box : studio_->findChildren<QMessageBox*>())
            if (box->isVisible() && box->text() == QString::fromStdString(*e.error())) alert = box;
        return alert != nullptr;
    }, 20000));
    snapshot(alert, "studio-recogniser-download-failed-alert");
    alert->accept();

    w = settingsWindow();
    EXPECT_TRUE(part<QAbstractButton>(w, "baixarFala")->isVisible());
    EXPECT_FALSE(part<QAbstractButton>(w, "cancelarFala")->isVisible());
}

TEST_F(SpeechSettingsUi, theSheetBeforeTheAutomaticEditDownloadsTheRecogniserAndTheEditGoesOnToCaptions) {
    Recogniser recogniser(folder_, settings_);
    Editor& e = openVideo(spokenVideo(folder_, "fala.mp4", 1500, "180x320"));
    e.automatic().autoEdit();
    ASSERT_TRUE(spinUntil([&] { return studio_->findChild<QMessageBox*>() != nullptr; }, 20000));
    auto* sheet = studio_->findChild<QMessageBox*>();
    // The button is found by its text; if that text changes, go stays null and the assertion stops
    // the test before the click.
    QAbstractButton* go = nullptr;
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == "Baixar e continuar") go = b;
    ASSERT_TRUE(go);
    QTest::mouseClick(go, Qt::LeftButton);
    // A notice alone is not the end: the editor must also be idle, or the words could be read
    // before the edit is complete.
    ASSERT_TRUE(spinUntil([&] { return e.notice().has_value() && !e.busy(); }, 300000));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_FALSE(e.project().words.empty()) << *e.notice();
    EXPECT_EQ(e.notice()->find("Sem legenda"), std::string::npos) << *e.notice();
    // One request for the whole file, although the download and the transcription both happen
    // within the same edit.
    EXPECT_EQ(recogniser.server.requests().size(), 1u);
    // Once there, nothing is asked again.
    e.undo();
    e.automatic().autoCaptions();
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 300000));
    // Even a hidden sheet would be found here, so the first one must have been destroyed and no
    // second one created.
    EXPECT_FALSE(studio_->findChild<QMessageBox*>());
    EXPECT_EQ(recogniser.server.requests().size(), 1u);
}

}  // namespace
}  // namespace tovik::testing
