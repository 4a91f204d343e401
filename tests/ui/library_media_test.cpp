// The library's media and ready-made edits sections in a window: the tiles
// call their commands, the file rows follow the project and the film
// strips, the ready-made cards apply their edits (the automatic edit once on
// a raw video), an AI-made edit comes from a fake Anthropic server on
// 127.0.0.1, and the user's own edits and saved templates come and go.
#include "editor/auto_edit.h"
#include "editor/previews.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui_fixture.h"

#include "ai/claude.h"
#include "ai/edit_templates.h"
#include "ai/providers.h"
#include "editor/answering_shell.h"
#include "editor/auto_edit_fakes.h"
#include "fake_http_server.h"
#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"
#include "styles/modelos.h"
#include "ui/home/ready_made_tile.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/library/library.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <nlohmann/json.hpp>

#include <cstring>

namespace tovik::testing {
namespace {

using nlohmann::json;

// A shell that also remembers what it was asked to show in the file manager.
class RevealRecordingShell : public AnsweringShell {
public:
    std::vector<std::vector<fs::path>> revealed;
    void reveal(const std::vector<fs::path>& files) override { revealed.push_back(files); }
    void chooseFiles(const std::string& title, const FileTypes&, ShellAnswer<std::vector<fs::path>> answer) override {
        panelTitles.push_back(title);
        answer({});
    }
};

// Media whose frames are a colour gradient, so the cards have something to
// draw on.
class GradientFrames : public FakeMedia {
public:
    class Painted : public Frames {
    public:
        explicit Painted(int shade = 0) : shade_(shade) {}
        std::optional<Image> at(double) override {
            Image image(320, 568);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    std::uint8_t* px = image.row(y) + 4 * x;
                    px[0] = std::uint8_t(90 + shade_ + 120 * y / image.height());  // blue
                    px[1] = std::uint8_t(70 + 100 * x / image.width());   // green
                    px[2] = std::uint8_t(200 - 100 * y / image.height()); // red
                    px[3] = 255;
                }
            return image;
        }

    private:
        int shade_;
    };
    std::unique_ptr<Frames> frames(const fs::path& file, media::PixelSize box) const override {
        FakeMedia::frames(file, box);  // counts, and refuses unknown files
        return std::make_unique<Painted>(int(file.filename().string().size()));  // each file its own
    }
};

const EdicaoPronta& edicaoChamada(const std::string& nome) {
    for (const EdicaoPronta& m : EdicaoPronta::prontas())
        if (m.nome == nome) return m;
    throw std::runtime_error(nome);
}

class LibrarySections : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        media = painted;
        fs::remove_all(Templates::templatesFolder());
    }
    void TearDown() override {
        panel_.reset();
        fs::remove_all(Templates::templatesFolder());
        WindowTest::TearDown();
    }

    ui::EditorWindow* open(Project p, Editor::Aba aba) {
        auto* w = window(servicesWith(shell));
        Editor& e = w->editor();
        e.automatic().setAutoEditEngines(fake.engines());
        e.setProject(std::move(p));
        e.flushPendingCommit();
        EXPECT_TRUE(spinUntil([&] { return !e.previews().building(); }));  // the preview build lands and seeks
        stepsFromHere(e);
        e.setAba(aba);
        QApplication::processEvents();
        return w;
    }

    // The library panel alone over an editor that answers through `shell`,
    // so that the file manager is never started. The load's preview build
    // has landed: its end sets the shown copies, which would undo a test's own.
    QWidget* library(Project p, Editor::Aba aba) {
        Editor& e = opened(std::move(p), servicesWith(shell));
        EXPECT_TRUE(spinUntil([&] { return !e.previews().building(); }));
        e.setAba(aba);
        panel_ = std::make_unique<ui::Biblioteca>(e);
        panel_->resize(ui::Biblioteca::largura, 900);
        panel_->show();
        QApplication::processEvents();
        return panel_.get();
    }
    static QWidget* section(QWidget* w, const char* name) { return part(w, name); }
    template <class T = QWidget>
    static std::vector<T*> shownIn(QWidget* section, const char* name) {
        QApplication::processEvents();  // new rows show on the next turn
        std::vector<T*> out;
        for (T* x : section->findChildren<T*>(name))
            if (x->isVisibleTo(section)) out.push_back(x);
        return out;
    }
    // The whole column, on the panel's surface.
    static void snapshotSection(QWidget* section, const std::string& name) {
        QWidget* content = qobject_cast<QScrollArea*>(section)->widget();
        const QString sheet = content->styleSheet();
        content->setStyleSheet(
            QString("QWidget#%1 { background: %2; }").arg(content->objectName(), ui::Marca::superficie.name()));
        snapshot(content, name);
        content->setStyleSheet(sheet);
    }
    static ui::CartaoDeModelo* card(QWidget* section, const std::string& nome) {
        for (auto* c : section->findChildren<ui::CartaoDeModelo*>())
            if (c->edicao().nome == nome && c->isVisibleTo(section)) return c;
        ADD_FAILURE() << "no card " << nome;
        return nullptr;
    }
    void click(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, std::min(w->height() / 2, 20)));
        QApplication::processEvents();
    }

    std::shared_ptr<GradientFrames> painted = std::make_shared<GradientFrames>();
    std::shared_ptr<RevealRecordingShell> shell = std::make_shared<RevealRecordingShell>();
    std::unique_ptr<ui::Biblioteca> panel_;
    FakeEngines fake;
};

// --- Media ---

TEST_F(LibrarySections, theMediaTilesCallTheirCommandsAndTheRowsFollowTheProject) {
    // The files do not read: no film strip is made until the test gives one.
    Project p = withClips({2, 3, 2, 2}, "/tmp/mervex-nao-existe/fala.mov");
    p.clips[1].file = Url::file("/tmp/mervex-nao-existe/outro.mov");
    p.clips[3].file = p.source;  // named outright: the same file as the clips that name none
    p.music = Music{Url::file("/tmp/mervex-nao-existe/trilha calma.mp3"), 0.3, std::nullopt, std::nullopt};
    QWidget* w = library(p, Editor::Aba::midia);
    Editor& e = *editors_.back();
    QWidget* s = section(w, "secaoMidia");

    struct Tile {
        const char* name;
        const char* tip;
        std::optional<std::string> panel;  // the open panel the command puts up
        std::function<bool()> opened;      // the sheet flag it sets
    } tiles[] = {
        {"adicionarVideo", "Põe outro vídeo no fim do projeto (Ctrl+I)", "", nullptr},
        {"adicionarPorCima", "Foto ou vídeo por cima da fala, na linha vermelha (tela cheia, janela ou tela dividida)",
         "", nullptr},
        {"adicionarMusica", "Música de fundo: entra devagar, repete e some no fim", "", nullptr},
        {"adicionarGravacao", "Grava você com o teleprompter e põe no projeto", std::nullopt,
         [&] { return e.sheets().recorderOpen(); }},
        {"adicionarDaNuvem", "Abre um vídeo guardado na nuvem da TOVIK", std::nullopt,
         [&] { return e.sheets().boxOpen(); }},
        {"adicionarNarracao", "Escreva e uma voz do computador narra; o som entra na linha vermelha", std::nullopt,
         [&] { return e.sheets().narrationOpen(); }},
    };
    for (const Tile& t : tiles) {
        SCOPED_TRACE(t.name);
        auto* tile = s->findChild<ui::CartaoDeGaleria*>(t.name);
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->toolTip(), QString::fromUtf8(t.tip));
        const size_t panels = shell->panelTitles.size();
        click(tile);
        if (t.opened) { EXPECT_TRUE(t.opened()); }
        // Cancelled panels leave the project as it was.
        EXPECT_EQ(shell->panelTitles.size(), panels + (t.panel ? 1 : 0));
    }
    EXPECT_EQ(steps(e), 0);
    EXPECT_FALSE(e.error());

    // One row per file in clip order, the source's counting the clips that
    // name no file; the music last.
    auto rows = shownIn(s, "arquivo");
    ASSERT_EQ(rows.size(), 2u) << s->findChildren<QWidget*>("arquivo").size();
    auto nameOf = [](QWidget* row) { return row->findChild<QLabel*>("nomeDoArquivo")->text(); };
    auto countOf = [](QWidget* row) { return row->findChild<QLabel*>("trechos")->text(); };
    EXPECT_EQ(nameOf(rows[0]), "fala");
    EXPECT_EQ(countOf(rows[0]), "3 trechos na timeline");
    EXPECT_EQ(nameOf(rows[1]), "outro");
    EXPECT_EQ(countOf(rows[1]), "1 trecho na timeline");
    auto music = shownIn(s, "musica");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0]->findChild<QLabel*>("nomeDaMusica")->text(), "trilha calma");
    for (const char* name : {"nomeDoArquivo", "trechos", "nomeDaMusica"})
        for (QLabel* label : s->findChildren<QLabel*>(name)) EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;

    // No strip yet: the film symbol; the strip arrives, the frame shows.
    auto thumb = [&](size_t i) {
        const auto shown = shownIn(s, "arquivo");
        if (i >= shown.size()) {
            ADD_FAILURE() << "no row " << i;
            return QImage();
        }
        return shown[i]->findChild<QWidget*>("miniatura")->grab().toImage();
    };
    const QImage none = thumb(0);
    Strip strip;
    strip.frames.push_back(*GradientFrames::Painted().at(0));
    e.previews().setStrip(e.previews().visto(*p.source), strip);
    QApplication::processEvents();
    EXPECT_NE(thumb(0), none);
    EXPECT_EQ(thumb(1), none);
    snapshot(w, "biblioteca-midia");

    // The cleaned copy's strip shows; the file manager still gets the project's file.
    const Url copy = Url::file("/tmp/mervex-nao-existe/fala-limpa.mov");
    e.previews().setVistos({{*p.source, copy}});
    QApplication::processEvents();
    EXPECT_EQ(thumb(0), none);
    e.previews().setStrip(copy, strip);
    QApplication::processEvents();
    EXPECT_NE(thumb(0), none);
    rows = shownIn(s, "arquivo");
    ASSERT_FALSE(rows.empty());
    QAction* reveal = rows[0]->findChild<QAction*>("mostrarArquivo");
    ASSERT_TRUE(reveal);
    EXPECT_EQ(reveal->text(), "Mostrar no gerenciador de arquivos");
    reveal->trigger();
    ASSERT_EQ(shell->revealed.size(), 1u);
    EXPECT_EQ(shell->revealed[0], std::vector<fs::path>{"/tmp/mervex-nao-existe/fala.mov"});

    // A cut adds a piece to its file's row. Its preview build lands first:
    // the copies it sets redraw the rows once more.
    e.change([](Project& q) {
        q.clips.push_back(q.clips[1]);
        q.clips.back().id = Uuid::random();
    });
    e.flushPendingCommit();
    ASSERT_TRUE(spinUntil([&] { return !e.previews().building(); }));
    rows = shownIn(s, "arquivo");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(countOf(rows[1]), "2 trechos na timeline");
}

TEST_F(LibrarySections, anEmptyProjectShowsOnlyItsMusicAndALongNameIsCutInTheMiddle) {
    Project p;
    p.source = Url::file("/tmp/m/fala.mov");
    p.music = Music{Url::file("/tmp/m/musica.mp3"), 0.3, std::nullopt, std::nullopt};
    QWidget* w = library(p, Editor::Aba::midia);
    Editor& e = *editors_.back();
    QWidget* s = section(w, "secaoMidia");
    EXPECT_TRUE(shownIn(s, "arquivo").empty());
    EXPECT_EQ(shownIn(s, "musica").size(), 1u);
    bool heading = false;
    for (auto* label : shownIn<ui::RotuloDeSecao>(s, nullptr)) heading |= label->text() == "NESTE PROJETO";
    EXPECT_TRUE(heading);

    const std::string longName = "gravacao-de-quinta-feira-a-tarde-no-estudio-novo-" + std::string(40, 'x') + "-final";
    media->durations[longName + ".mov"] = 10;
    const std::string file = "/tmp/m/" + longName + ".mov";
    e.setProject(withClips({2}, file));
    e.flushPendingCommit();
    // The file reads: its strip lands and draws the row anew.
    ASSERT_TRUE(spinUntil([&] { return e.previews().strips().count(Url::file(file)) > 0; }));
    auto rows = shownIn(s, "arquivo");
    ASSERT_EQ(rows.size(), 1u);
    const QString shown = rows[0]->findChild<QLabel*>("nomeDoArquivo")->text();
    EXPECT_TRUE(shown.startsWith("gravacao")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("-final")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

// --- Ready-made cards ---

TEST(ReadyMadeCards, theSummaryAndHelpTextOfEachEdit) {
    struct Case {
        const char* nome;
        const char* resumo;
        const char* dica;
    } cases[] = {
        {"Viral", "Intenso · zoom · Vivo · barra", "Cortes rápidos, legenda verde e zoom. Legenda Quorval, ritmo Intenso"},
        {"Podcast", "Natural · Cinema", "Conversa com legenda em caixa. Legenda Caixa, ritmo Natural"},
        {"Clean", "Natural", "Limpo, sem efeito nenhum. Legenda Minimalista, ritmo Natural"},
        {"Aula", "Dinâmico · zoom · barra", "Explicação com marcador e barra. Legenda Marcador, ritmo Dinâmico"},
        {"Cinema", "Natural · Cinema · Faixas de cinema",
         "Faixas pretas, cor de filme e fade. Legenda Elegante, ritmo Natural, efeito Faixas de cinema"},
        {"Retrô", "Natural · Vintage · VHS", "VHS, cor antiga e legenda karaokê. Legenda Karaokê, ritmo Natural, efeito VHS"},
    };
    for (const Case& c : cases) {
        const EdicaoPronta* m = nullptr;
        for (const EdicaoPronta& e : EdicaoPronta::prontas())
            if (e.nome == c.nome) m = &e;
        ASSERT_TRUE(m) << c.nome;
        EXPECT_EQ(ui::CartaoDeModelo::resumo(*m), QString::fromUtf8(c.resumo)) << c.nome;
        EXPECT_EQ(ui::CartaoDeModelo::dica(*m), QString::fromUtf8(c.dica)) << c.nome;
    }
    // Without a description the help text is the summary.
    EdicaoPronta own = EdicaoPronta::prontas()[0];
    own.descricao.clear();
    own.efeito = VideoEffect::bw;
    EXPECT_EQ(ui::CartaoDeModelo::dica(own), "Intenso · zoom · Vivo · barra · Preto e branco");
}

TEST(ReadyMadeCards, editsWithOneCaptionStyleAndHighlightShareOneDrawnSample) {
    guiApp();
    EdicaoPronta a = EdicaoPronta::prontas()[1];  // "Caixa"
    a.destaque = "#12AB34";
    EdicaoPronta b = a;
    b.id = Uuid::random();
    b.nome = "Outra";
    b.filtro = "Vivo";
    // The samples live as long as the process: a repeated run starts without them.
    for (const char* key : {"Caixa#12AB34", "Caixa#ABCDEF"}) ui::AmostraDaEdicao::legendas().erase(key);
    const size_t before = ui::AmostraDaEdicao::legendas().size();
    const QImage first = ui::AmostraDaEdicao::legenda(a);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.devicePixelRatio(), 2);
    EXPECT_EQ(ui::AmostraDaEdicao::legenda(b).cacheKey(), first.cacheKey());
    EXPECT_EQ(ui::AmostraDaEdicao::legendas().size(), before + 1);
    EXPECT_EQ(ui::AmostraDaEdicao::chaveDaLegenda(a), "Caixa#12AB34");

    b.destaque = "#ABCDEF";  // another highlight: a sample of its own
    EXPECT_NE(ui::AmostraDaEdicao::legenda(b).cacheKey(), first.cacheKey());
    EXPECT_EQ(ui::AmostraDaEdicao::legendas().size(), before + 2);

    b.legenda = "Nenhum estilo assim";  // no preset: no sample, nothing kept
    EXPECT_TRUE(ui::AmostraDaEdicao::legenda(b).isNull());
    EXPECT_EQ(ui::AmostraDaEdicao::legendas().size(), before + 2);

    // The progress bar's colour: the highlight, else the preset's, else yellow.
    EXPECT_EQ(ui::AmostraDaEdicao::corDaBarra(a), QColor("#12AB34"));
    b.destaque.reset();
    b.legenda = "Caixa";
    EXPECT_EQ(ui::AmostraDaEdicao::corDaBarra(b).name().toUpper().toStdString(),
              [] {
                  for (const CaptionPreset& p : CaptionStyle::presets())
                      if (p.name == "Caixa") return p.style.color;
                  return std::string();
              }());
    b.legenda = "Nenhum estilo assim";
    EXPECT_EQ(ui::AmostraDaEdicao::corDaBarra(b), QColor("#FFD400"));
}

TEST(ReadyMadeCards, aFrameRendersOnceAndALateRenderFindsNoCard) {
    guiApp();
    Image frame = *GradientFrames::Painted().at(0);
    auto* picture = new ui::AmostraDaEdicao(edicaoChamada("Cinema"), frame);
    picture->resize(120, 160);
    picture->show();
    ASSERT_TRUE(spinUntil([&] { return !picture->quadro().isNull(); }));
    EXPECT_EQ(picture->quadro().width(), ui::AmostraDaEdicao::larguraDoQuadro);
    EXPECT_EQ(picture->quadro().height(), 533);  // 568 × 300 / 320
    picture->setBase(frame);                     // the same frame: nothing to do
    picture->setBase(std::nullopt);              // none: the picture stays
    EXPECT_EQ(picture->renders(), 1);
    EXPECT_FALSE(picture->quadro().isNull());
    picture->setBase(frame.clone());             // another frame of the same width renders again
    EXPECT_EQ(picture->renders(), 2);
    delete picture;  // while it renders
    ASSERT_TRUE(spinUntil(workersIdle));  // the render ends
    QTest::qWait(20);                     // a negative check: its answer finds no card and draws nothing

    // A frame arriving during a render waits for it, and the last frame wins.
    Image blue(320, 568);
    for (int y = 0; y < blue.height(); ++y)
        for (int x = 0; x < blue.width(); ++x) std::memcpy(blue.row(y) + 4 * x, "\xFF\x00\x00\xFF", 4);
    auto* busy = new ui::AmostraDaEdicao(edicaoChamada("Clean"), frame);  // no filter: the pixels stay
    busy->show();
    const bool first = busy->renderizando();
    busy->setBase(blue);
    if (first) { EXPECT_EQ(busy->renders(), 1); }
    ASSERT_TRUE(spinUntil([&] { return !busy->renderizando() && !busy->quadro().isNull(); }));
    EXPECT_EQ(busy->renders(), 2);
    EXPECT_EQ(busy->quadro().pixelColor(10, 10), QColor(0, 0, 255));
    delete busy;
}

TEST_F(LibrarySections, aCardOnARawVideoRunsTheAutomaticEditOnceAndASecondOnlyChangesTheLook) {
    media->durations["fala.mov"] = 2.3;
    fake.state->levels["fala.mov"] = talk({{1, true}, {0.3, false}, {1, true}});
    auto* w = open(withClips({2.3}, (folder_ / "fala.mov").string()), Editor::Aba::modelos);
    Editor& e = w->editor();
    QWidget* s = section(w, "secaoModelos");
    EXPECT_EQ(shownIn<ui::CartaoDeModelo>(s, "pronta").size(), 8u);

    click(card(s, "Viral"));  // "Intenso" cuts the 0.3 s pause
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_FALSE(e.error()) << *e.error();
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_EQ(steps(e), 1);
    EXPECT_EQ(fake.state->levelCalls, 1);
    const Project viral = e.project();

    click(card(s, "Podcast"));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    EXPECT_EQ(fake.state->levelCalls, 1);  // no second automatic edit
    EXPECT_EQ(steps(e), 2);
    EXPECT_EQ(e.project().clips.size(), 2u);
    EXPECT_FALSE(e.project().progressBar);
    EXPECT_NE(e.project().color, viral.color);
    EXPECT_EQ(e.notice(), "Edição Podcast aplicada (Ctrl+Z desfaz)");
    e.undo();
    EXPECT_EQ(e.project(), viral);
}

TEST_F(LibrarySections, theCardsAreDrawnOnAFrameOfTheVideo) {
    media->durations["fala.mov"] = 20;
    Project p = withClips({4, 4}, (folder_ / "fala.mov").string());
    auto* w = open(p, Editor::Aba::modelos);
    QWidget* s = section(w, "secaoModelos");
    auto cards = shownIn<ui::CartaoDeModelo>(s, "pronta");
    ASSERT_EQ(cards.size(), 8u);
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(cards.begin(), cards.end(), [](auto* c) { return !c->amostra()->quadro().isNull(); });
    }));
    auto renders = [&] {
        std::vector<int> n;
        for (auto* c : cards) n.push_back(c->amostra()->renders());
        return n;
    };
    EXPECT_EQ(renders(), std::vector<int>(8, 1));
    snapshotSection(s, "biblioteca-modelos");

    // Moving the playhead or editing asks for no other frame; another video does.
    w->editor().setTime(5);
    w->editor().editProject([](Project& q) { q.clips[0].end = 3; });
    ASSERT_TRUE(spinUntil(workersIdle));
    settle(50);  // a negative check: no frame is asked for
    EXPECT_EQ(renders(), std::vector<int>(8, 1));
    media->durations["outra.mov"] = 20;
    w->editor().setProject(withClips({4}, (folder_ / "outra.mov").string()));
    ASSERT_TRUE(spinUntil([&] { return renders() == std::vector<int>(8, 2); }));

    // Back on the tab, the panel's kept frame draws the cards once; the
    // same frame fetched again renders nothing more.
    const int fetched = media->calls("frames:outra.mov");
    w->editor().setAba(Editor::Aba::midia);
    w->editor().setAba(Editor::Aba::modelos);
    cards = shownIn<ui::CartaoDeModelo>(section(w, "secaoModelos"), "pronta");
    ASSERT_EQ(cards.size(), 8u);
    ASSERT_TRUE(spinUntil([&] { return renders() == std::vector<int>(8, 1); }));
    // The new section fetches the frame again; once it is read, its answer
    // must render nothing (a negative check).
    ASSERT_TRUE(spinUntil([&] { return media->calls("frames:outra.mov") > fetched && workersIdle(); }));
    settle(50);
    EXPECT_EQ(renders(), std::vector<int>(8, 1));
}

// --- The AI-made edit and the user's own edits ---

TEST_F(LibrarySections, criarModeloAsksClaudeListsTheNewEditFirstAndAppliesIt) {
    fake::HttpServer anthropic;
    auto keychain = std::make_shared<secrets::MemorySecrets>();
    keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), "sk-ant-teste");
    const fs::path settings = folder_ / "ia.ini";
    Defaults(settings).setText(AI::localURLKey, "http://127.0.0.1:1");
    const json answer = {{"nome", "Receita"}, {"descricao", "Calmo"}, {"legenda", "Caixa"}, {"ritmo", "Natural"},
                         {"filtro", "Quente"}, {"efeito", "nenhum"},  {"destaque", "#ffcc00"}, {"zoom", false},
                         {"barra", true},      {"sons", false},       {"fade", true}};
    const json reply = {{"id", "msg_1"},
                        {"type", "message"},
                        {"content", json::array({{{"type", "text"}, {"text", answer.dump()}}})},
                        {"stop_reason", "end_turn"}};
    anthropic.reply("/v1/messages", {200, reply.dump()});

    Modelos::guardar(folder_ / "modelos.json", edicaoChamada("Vlog"));
    auto* w = open(withClips({2, 3}), Editor::Aba::modelos);
    Editor& e = w->editor();
    AutoEditEngines engines = fake.engines();
    engines.modelo = [keychain, settings, url = anthropic.url()](const std::string& pedido) {
        return AI::criarModelo(pedido, AI::Providers(Claude(keychain, settings, url), settings));
    };
    e.automatic().setAutoEditEngines(engines);
    QWidget* s = section(w, "secaoModelos");
    auto* field = s->findChild<QPlainTextEdit*>("pedido");
    auto* create = s->findChild<QAbstractButton*>("criarModelo");
    ASSERT_TRUE(field && create);
    EXPECT_FALSE(create->isEnabled());
    field->setPlainText("  \tabc  ");  // three letters between spaces
    EXPECT_FALSE(create->isEnabled());
    field->setPlainText("  \tabcd  ");
    EXPECT_TRUE(create->isEnabled());
    field->setPlainText("  receita calma, legenda em caixa ");
    snapshotSection(s, "biblioteca-modelos-pedido");

    click(create);
    EXPECT_TRUE(field->toPlainText().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_FALSE(e.error()) << *e.error();
    ASSERT_EQ(anthropic.requests("/v1/messages").size(), 1u);
    EXPECT_EQ(json::parse(anthropic.requests("/v1/messages")[0].body)["messages"][0]["content"],
              "receita calma, legenda em caixa");

    auto mine = shownIn<ui::CartaoDeModelo>(s, "meuModelo");
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0]->edicao().nome, "Receita");
    EXPECT_EQ(mine[1]->edicao().nome, "Vlog");
    EXPECT_EQ(e.project().captionStyle->color, "#FFCC00");
    EXPECT_TRUE(e.project().progressBar.value_or(false));
    EXPECT_EQ(e.notice(), "Edição Receita aplicada (Ctrl+Z desfaz)");
    EXPECT_EQ(steps(e), 1);
}

TEST_F(LibrarySections, deletingTheLastOwnEditRemovesItsHeadingAndADamagedFileIsKeptAside) {
    const fs::path file = folder_ / "modelos.json";
    EdicaoPronta mine = edicaoChamada("Aula");
    mine.id = Uuid::random();
    mine.nome = "Minha <b>aula</b>";
    Modelos::guardar(file, mine);
    auto* w = open(withClips({2, 3}), Editor::Aba::modelos);
    Editor& e = w->editor();
    QWidget* s = section(w, "secaoModelos");
    auto* heading = s->findChild<QWidget*>("meusModelos");
    EXPECT_TRUE(heading->isVisibleTo(s));
    auto cards = shownIn<ui::CartaoDeModelo>(s, "meuModelo");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]->accessibleName(), "Edição pronta Minha <b>aula</b>");
    QAction* forget = cards[0]->findChild<QAction*>("apagarModelo");
    ASSERT_TRUE(forget);
    EXPECT_EQ(forget->text(), "Apagar este modelo");
    forget->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(heading->isVisibleTo(s));
    EXPECT_TRUE(shownIn<ui::CartaoDeModelo>(s, "meuModelo").empty());
    EXPECT_EQ(steps(e), 0);  // not an undo step

    // Another window damaged the file meanwhile: deleting keeps it aside.
    Modelos::guardar(file, mine);
    e.templates().setModelos(Modelos::ler(file));
    QApplication::processEvents();
    ASSERT_EQ(shownIn<ui::CartaoDeModelo>(s, "meuModelo").size(), 1u);
    writeText(file, "[{\"nome\": ");
    shownIn<ui::CartaoDeModelo>(s, "meuModelo")[0]->findChild<QAction*>("apagarModelo")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(shownIn<ui::CartaoDeModelo>(s, "meuModelo").empty());
    EXPECT_FALSE(heading->isVisibleTo(s));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("modelos.json.danificado", 0) == 0) {
            ++kept;
            EXPECT_EQ(readText(entry.path()), "[{\"nome\": ");
        }
    EXPECT_EQ(kept, 1);
}

TEST_F(LibrarySections, savedTemplatesAndTheReferenceButton) {
    writeText(Templates::templatesFolder() / "Quebrado.tovikmodelo", "{ nada disso");
    const Project p = withClips({2, 3});
    auto* w = open(p, Editor::Aba::modelos);
    Editor& e = w->editor();
    QWidget* s = section(w, "secaoModelos");
    EXPECT_TRUE(s->findChild<QWidget*>("salvosDeUmProjeto")->isVisibleTo(s));
    auto saved = shownIn<ui::BotaoDoPainel>(s, "modeloSalvo");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->text(), "Quebrado");
    click(saved[0]);
    ASSERT_TRUE(e.error());
    EXPECT_EQ(e.error()->rfind("Não deu para ler o modelo: ", 0), 0u) << *e.error();
    EXPECT_EQ(e.project(), p);
    EXPECT_EQ(steps(e), 0);

    click(s->findChild<QAbstractButton*>("editarIgualReferencia"));
    EXPECT_TRUE(e.sheets().referenciasOpen());

    // No saved template: no heading.
    fs::remove_all(Templates::templatesFolder());
    e.editProject([](Project& q) { q.name = "outro"; });
    QApplication::processEvents();
    EXPECT_FALSE(s->findChild<QWidget*>("salvosDeUmProjeto")->isVisibleTo(s));
}

TEST_F(LibrarySections, theStartScreensCardHasNoFrame) {
    auto* w = window(services());
    QWidget* home = w->findChild<QWidget*>("home");
    ASSERT_TRUE(home);
    auto cards = home->findChildren<ui::CartaoDeModelo*>();
    ASSERT_GE(cards.size(), 8u);
    for (auto* c : cards) {
        EXPECT_EQ(c->width(), 150);
        EXPECT_TRUE(c->amostra()->quadro().isNull());
    }
    QWidget frame;
    frame.setStyleSheet("background: #0A0A0B;");
    frame.resize(170, cards[0]->height() + 20);
    auto* single = new ui::CartaoDeModelo(edicaoChamada("Cinema"), std::nullopt, 1.7, nullptr, &frame);
    single->setGeometry(10, 10, 150, single->heightForWidth(150));
    frame.show();
    QApplication::processEvents();
    snapshot(&frame, "inicio-cartao-sem-quadro");
    EXPECT_EQ(single->amostra()->renders(), 0);
}

}  // namespace
}  // namespace tovik::testing
