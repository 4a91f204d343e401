// The explainer screen, opened from the editor's flag and driven offscreen:
// a pasted engine script fills the scene rows and the narration text; the
// render runs off the window's thread with its progress in the footer, can
// be cancelled, and narrates through the account against a local backend.
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "ai/providers.h"
#include "audio/narration.h"
#include "document/json_coding.h"
#include "editor/explicativo_render.h"
#include "explainer/explicativo.h"
#include "online/conta.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"
#include "platform/media/media_fixture.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/controls.h"

#include <nlohmann/json.hpp>
#include <chrono>
#include <memory>
#include <semaphore>

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace tovik::testing {
namespace {

// Three one-word scenes: the render stays a few dozen frames.
constexpr const char* kCurto = R"({"titulo":"Resposta: rápida?","cenas":[{"tipo":"frase","fala":"Responda"},)"
                               R"({"tipo":"frase","fala":"rápido"},{"tipo":"frase","fala":"hoje."}]})";

// Joins the explainer sheet to a local backend and an account that starts signed out. Tests that
// need the account call entrar(), and the others run without it.
class ExplicativoScreen : public WindowTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // The process id keeps test runs at the same time out of each other's folder.
    fs::path pasta = fs::temp_directory_path() / ("explicativo-ui-" + std::to_string(::getpid()));

    void SetUp() override {
        WindowTest::SetUp();
        ::unsetenv("ANTHROPIC_API_KEY");
        ::setenv(AI::localURLVariable, "http://127.0.0.1:9", 1);  // no local model answers there
        fs::create_directories(pasta);
        conta = fake::accountOn(hub);
    }
    void TearDown() override {
        ::unsetenv(AI::localURLVariable);
        WindowTest::TearDown();
        fs::remove_all(pasta);
    }

    // Signs in; afterwards the backend answers through `funcoes`.
    void entrar(std::function<fake::HubReply(const fake::HubRequest&)> funcoes) {
        // The sign-in and account requests are answered here and the rest go to the test's own
        // function. It is captured by copy because the hub keeps the handler after this method has
        // returned.
        hub.answer([funcoes](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R","expires_in":3600})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1","email":"a@b.c"}})"};
            return funcoes(r);
        });
        // Comes after the handler is installed, because signing in is itself a request to the hub.
        conta->entrar("a@b.c", "x");
    }

    // Takes the services by value, so adding the account does not change the caller's copy. The
    // sheet appears while events are processed, which is why it is looked up last.
    QDialog* abrir(EditorServices s) {
        s.conta = conta;
        auto* w = window(std::move(s));
        w->editor().sheets().setExplicativoOpen(true);
        QApplication::processEvents();
        return w->openSheet("explicativo");
    }

    // Returns nothing because the ASSERT macros need a void function. A failed one ends this
    // helper only, and the calling test goes on.
    static void clicar(QDialog* sheet, const char* nome) {
        auto* b = sheet->findChild<QAbstractButton*>(nome);
        ASSERT_NE(b, nullptr) << nome;
        // A simulated click would reach a hidden button too, so visibility is checked first to
        // keep to what a person could do.
        ASSERT_TRUE(b->isVisible()) << nome;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QApplication::processEvents();
    }

    static void colar(QDialog* sheet, const std::string& json) {
        // The paste box is unfolded only when it is hidden, so that a second call in the same test
        // does not press the button again.
        if (!sheet->findChild<QWidget*>("dobraColado")->isVisible()) clicar(sheet, "revelarColado");
        // Replaces the text of an earlier call, so each paste stands alone.
        sheet->findChild<QPlainTextEdit*>("colado")->setPlainText(QString::fromStdString(json));
        clicar(sheet, "usar");
    }

    static QString estado(QDialog* sheet) { return sheet->findChild<QLabel*>("estado")->text(); }
    // The spinner's visibility stands for a task at work.
    static bool ocupada(QDialog* sheet) { return sheet->findChild<QWidget*>("girador")->isVisible(); }
    // Turns the event loop until the frames are being drawn; false when the task ended first.
    static bool ateDesenhar(QDialog* sheet) {
        // Waits for either outcome, because a task that fails early would otherwise hold the test
        // for the whole limit.
        spinUntil([&] { return estado(sheet).startsWith("Desenhando ") || !ocupada(sheet); }, 600000);
        // Read again to tell the outcomes apart. Callers print the state when this is false, which
        // shows the sentence the task ended with.
        return estado(sheet).startsWith("Desenhando ");
    }

    // English speech made here, as the given container.
    fs::path fala(const std::string& nome) {
        const bool mp3 = fs::path(nome).extension() == ".mp3";
        // The speech is made as WAV first. For voz.mp3 that is voz.mp3.wav, which is then
        // converted, while minha.wav is returned as it is.
        fs::path wav = pasta / (mp3 ? nome + ".wav" : nome);
        run({"espeak-ng", "-v", "en-us", "-w", wav.string(), "Answer fast."});
        if (!mp3) return wav;
        fs::path out = pasta / nome;
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", wav.string(), "-c:a",
             "libmp3lame", out.string()});
        return out;
    }

    static std::vector<fs::path> filmes() {
        std::vector<fs::path> out;
        // The folder may not exist when no movie has been made, and iterating over a missing
        // folder throws. It counts as no movies.
        if (fs::exists(Explicativo::pasta()))
            for (const auto& e : fs::directory_iterator(Explicativo::pasta())) out.push_back(e.path());
        return out;
    }
};

TEST_F(ExplicativoScreen, aPastedScriptFillsTheScenesAndTheNarration) {
    QDialog* sheet = abrir(services());
    ASSERT_NE(sheet, nullptr);
    auto* criar = sheet->findChild<QAbstractButton*>("criar");
    auto* escrever = sheet->findChild<QAbstractButton*>("escrever");
    // Without a script there is nothing to render, so the button starts disabled.
    EXPECT_FALSE(criar->isEnabled());
    EXPECT_FALSE(escrever->isEnabled());  // no subject yet
    EXPECT_FALSE(sheet->findChild<QWidget*>("dobraColado")->isVisible());  // the paste box starts folded
    sheet->findChild<QLineEdit*>("assunto")->setText("  ");
    // A subject of blanks counts as empty.
    EXPECT_FALSE(escrever->isEnabled());
    sheet->findChild<QLineEdit*>("assunto")->setText("Responder rápido");
    EXPECT_TRUE(escrever->isEnabled());
    snapshot(sheet, "explicativo-vazio");

    // This is valid JSON, but a bare list of numbers is not a script. The sentence is about the
    // shape and not only the syntax.
    colar(sheet, "[1, 2]");
    EXPECT_EQ(estado(sheet), "Esse texto não é um JSON de roteiro.");
    // Fifty thousand levels under a scene list are refused, not copied.
    colar(sheet, R"({"cenas":)" + std::string(50000, '[') + std::string(50000, ']') + "}");
    EXPECT_EQ(estado(sheet), "Esse texto não é um JSON de roteiro.");
    colar(sheet, R"({"titulo":"T","cenas":[{"tipo":"frase","fala":"Cliente some?"},)"
                 R"({"tipo":"numero","valor":3,"fala":"Três minutos"},{"tipo":"cta","palavra":"guia"}]})");
    // The third scene has no fala, so the narration joins only the other two, with a space between
    // them.
    EXPECT_EQ(sheet->findChild<QLabel*>("narracao")->text(), "Cliente some? Três minutos");
    // The label changes once there is a script, whether it was pasted or written by the account.
    EXPECT_EQ(escrever->text(), "Escrever outro");
    EXPECT_EQ(estado(sheet), "Esse texto não é um JSON de roteiro.");  // kept until the next task
    EXPECT_TRUE(criar->isEnabled());  // the account's voice needs no file
    clicar(sheet, "minhaVoz");
    EXPECT_FALSE(criar->isEnabled());  // own voice, no file chosen yet
    EXPECT_TRUE(sheet->findChild<QLabel*>("narracao")->isVisible());
    snapshot(sheet, "explicativo-roteiro");
}

TEST_F(ExplicativoScreen, theChosenVoiceIsKeptForTheNextScreen) {
    // Both screens are opened from the same services, so they share the defaults in which the
    // choice is kept.
    EditorServices s = services();
    QDialog* sheet = abrir(s);
    colar(sheet, kCurto);
    auto* voz = sheet->findChild<QComboBox*>("voz");
    ASSERT_EQ(voz->count(), 4);
    EXPECT_EQ(voz->currentData().toString(), "marin");
    EXPECT_EQ(voz->itemText(3), "Ash (masculina, grave)");
    voz->setCurrentIndex(1);
    // The voice is stored as soon as the selection changes, without pressing another button.
    EXPECT_EQ(s.defaults->text(Explicativo::kChaveDaVoz), "cedar");
    snapshot(sheet, "explicativo-voz");
    sheet->reject();
    QApplication::processEvents();
    // A new sheet in a new window, so the voice can only have come from the stored defaults and
    // not from the old widget.
    QDialog* again = abrir(s);
    EXPECT_EQ(again->findChild<QComboBox*>("voz")->currentData().toString(), "cedar");
}

TEST_F(ExplicativoScreen, signedOutTheAccountsVoiceAsksForTheAccount) {
    QDialog* sheet = abrir(services());
    colar(sheet, kCurto);
    clicar(sheet, "criar");
    EXPECT_EQ(estado(sheet), "Entre com a sua conta TOVIK.");
    // The window opened last, which is the one abrir() has just made.
    auto* w = ui::EditorWindow::windows().back();
    EXPECT_TRUE(w->editor().sheets().loginOpen());
    // The missing account is noticed before anything is sent, so the backend sees no narration
    // request.
    EXPECT_TRUE(hub.requests("/functions/v1/mervex-narrar").empty());
}

// The window keeps turning while the account narrates and the frames are
// drawn: the footer shows the render's own progress, then the movie opens.
TEST_F(ExplicativoScreen, theAccountNarratesAndTheRenderReportsLive) {
    // The reply has to carry real audio, since the render goes on to use it. It is made here and
    // sent as base64 inside the JSON.
    QFile mp3(QString::fromStdString(fala("voz.mp3").string()));
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    const std::string base64 = mp3.readAll().toBase64().toStdString();
    entrar([base64](const fake::HubRequest& r) -> fake::HubReply {
        if (r.target == "/functions/v1/mervex-narrar") return {200, nlohmann::json{{"mp3", base64}}.dump()};
        return {404, "{}"};
    });
    EditorServices s = services();
    s.media = std::make_shared<StandardMedia>();  // the finished movie opens for real
    QDialog* sheet = abrir(s);
    ASSERT_NE(sheet, nullptr);
    colar(sheet, kCurto);
    // The third voice in the list, sent to the backend as "coral" and checked below.
    sheet->findChild<QComboBox*>("voz")->setCurrentIndex(2);
    clicar(sheet, "criar");
    // While the task runs a second one cannot be started, and cancelling becomes possible.
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>("criar")->isEnabled());
    EXPECT_TRUE(sheet->findChild<QAbstractButton*>("cancelar")->isEnabled());
    ASSERT_TRUE(ateDesenhar(sheet)) << estado(sheet).toStdString();
    EXPECT_TRUE(sheet->findChild<QWidget*>("girador")->isVisible());
    snapshot(sheet, "explicativo-desenhando");
    auto sent = nlohmann::json::parse(hub.requests("/functions/v1/mervex-narrar").at(0).body);
    EXPECT_EQ(sent["voz"], "coral");
    // The voice gets the text that textoDaVoz() derives from the script. The expected value is
    // computed with the same function from the pasted script.
    EXPECT_EQ(sent["texto"], Explicativo::textoDaVoz(Json::parse(kCurto)));

    // The sheet closes by itself at the end and may be deleted then, so a guarded pointer is
    // needed. The wait accepts either a deleted sheet or a hidden one.
    QPointer<QDialog> aberta(sheet);
    auto* w = ui::EditorWindow::windows().back();
    ASSERT_TRUE(spinUntil([&] { return !aberta || !aberta->isVisible(); }, 900000));
    ASSERT_EQ(filmes().size(), 1u);
    // The name comes from the title "Resposta: rápida?" without the colon and the question mark.
    EXPECT_EQ(filmes()[0].filename(), "Resposta rápida.mov");
    // Opening the movie goes on after the sheet has closed, so the source is checked only when the
    // editor is idle.
    spinUntil([&] { return !w->editor().busy(); }, 60000);
    ASSERT_TRUE(w->editor().project().source.has_value()) << w->editor().error().value_or("");
    EXPECT_EQ(fs::path(w->editor().project().source->path()).filename(), "Resposta rápida.mov");
    snapshot(w, "explicativo-pronto");
    // The narration stays in the narrations folder.
    ASSERT_TRUE(fs::exists(Speech::folder()));
    EXPECT_FALSE(fs::is_empty(Speech::folder()));
}

TEST_F(ExplicativoScreen, cancelStopsTheRenderAndLeavesNoMovie) {
    const fs::path wav = fala("minha.wav");
    QDialog* sheet = abrir(services());
    // No sign-in in this test: with a recording of one's own the render does not need the account.
    colar(sheet, kCurto);
    clicar(sheet, "minhaVoz");
    // The file panel is the desktop's; its answer is what the screen takes.
    clicar(sheet, "audio");
    auto* panel = sheet->findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    // Emits the panel's signal with the chosen path instead of working through its list, then
    // closes the panel.
    emit panel->fileSelected(QString::fromStdString(wav.string()));
    panel->close();
    // The button shows the name of the file without its folder.
    EXPECT_EQ(sheet->findChild<QAbstractButton*>("audio")->text(), "minha.wav");
    clicar(sheet, "criar");
    // Cancelling only once frames are being drawn tests the hard case, in which the render is
    // already at work.
    ASSERT_TRUE(ateDesenhar(sheet)) << estado(sheet).toStdString();
    clicar(sheet, "cancelar");
    // Cancelling is a request. The sheet says so at once, and the task ends some time later, when
    // the button to create is enabled again.
    EXPECT_EQ(estado(sheet), "Cancelando…");
    snapshot(sheet, "explicativo-cancelando");
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QAbstractButton*>("criar")->isEnabled(); }, 600000));
    EXPECT_TRUE(sheet->isVisible());
    // A cancelled task is not an error, so the footer is emptied and the sheet stays open with its
    // script.
    EXPECT_EQ(estado(sheet), "");
    EXPECT_TRUE(filmes().empty());
}

TEST_F(ExplicativoScreen, theAccountWritesTheScriptWhenSignedIn) {
    // Each entry is a pair that begins with a string, so the JSON library builds an object from
    // the list. The lists of three strings stay arrays.
    nlohmann::json draft = {
        {"titulo", "Agenda cheia"}, {"gancho", "Cliente some quando você demora?"}, {"destaque", "demora"},
        {"lugar", "loja"}, {"acaoDor", "preocupado"}, {"falaDor", "A Ana mandou mensagem."}, {"tela", "whatsapp"},
        {"busca", "bolo"}, {"mensagens", {"Oi", "Alguém?", "Tchau"}}, {"opcoes", {"A", "B", "C"}},
        {"falaCelular", "Ela desistiu."}, {"tituloCards", "Por que"}, {"cards", {"Lenta", "Sem preço", "Some"}},
        {"icone1", "relogio"}, {"icone2", "dinheiro"}, {"icone3", "x"}, {"falaCards", "Demora afasta."},
        {"ruim", "Demorado"}, {"itensRuins", {"a", "b", "c"}}, {"bom", "Rápido"}, {"itensBons", {"d", "e", "f"}},
        {"falaComparacao", "Quem responde vende."}, {"virada", "Rapidez vende."}, {"destaqueVirada", "Rapidez"},
        {"tituloSolucao", "Faça hoje"}, {"solucao", {"g", "h", "i"}}, {"falaSolucao", "Deixe respostas prontas."},
        {"recompensa", "o modelo"}};
    // The object is wrapped in sentences, as a language model may answer, so the reader has to
    // find the JSON within the text.
    const std::string texto = "Aqui está:\n" + draft.dump() + "\nBoa sorte!";
    // The reply waits until the test has seen the sheet at work: a fast peer
    // could otherwise answer while the click's events are processed.
    auto gate = std::make_shared<std::binary_semaphore>(0);
    entrar([texto, gate](const fake::HubRequest& r) -> fake::HubReply {
        if (r.target != "/functions/v1/mervex-ia") return {404, "{}"};
        // The limit keeps the backend's handler from waiting for good if the test ends before it
        // releases the gate.
        gate->try_acquire_for(std::chrono::seconds(10));
        return {200, nlohmann::json{{"texto", texto}}.dump()};
    });
    QDialog* sheet = abrir(services());
    sheet->findChild<QLineEdit*>("assunto")->setText("Responder rápido");
    clicar(sheet, "escrever");
    // Checked while the reply is still held back, so the working state is sure to be seen.
    EXPECT_EQ(estado(sheet), "Escrevendo o roteiro…");
    gate->release();
    // The button is enabled again when the task is over, whichever way it ended. The empty footer
    // checked next shows that it went well.
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QAbstractButton*>("escrever")->isEnabled(); }, 60000));
    EXPECT_EQ(estado(sheet), "");
    EXPECT_EQ(sheet->findChild<QAbstractButton*>("escrever")->text(), "Escrever outro");
    // The narration starts with the draft's gancho, so the answer was turned into scenes and not
    // just kept as text.
    EXPECT_TRUE(sheet->findChild<QLabel*>("narracao")->text().startsWith("Cliente some quando você demora?"));
    auto sent = nlohmann::json::parse(hub.requests("/functions/v1/mervex-ia").at(0).body);
    EXPECT_EQ(sent["max_tokens"], 3000);
    // The second message carries the subject. The test fills in nothing else, so the niche and the
    // call word show the values the sheet uses by default.
    EXPECT_EQ(sent["mensagens"][1]["content"], "Assunto: Responder rápido\nNegócio ou nicho de quem assiste: pequenas "
                                               "empresas\nPalavra da chamada: QUERO");
    snapshot(sheet, "explicativo-escrito");
}

}  // namespace
}  // namespace tovik::testing
