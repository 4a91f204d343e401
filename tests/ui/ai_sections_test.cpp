// The AI tab's later sections, each built alone over an editor whose AI is a
// fake Anthropic server on 127.0.0.1: which controls stay enabled without a
// provider, the post written by the AI and copied exactly, the rows that
// come and go with the project, and the view state handed to the commands.
#include "ui_fixture.h"

#include "editor/ai/agent_fixture.h"
#include "editor/motion_engines.h"
#include "editor/motions.h"
#include "ui/ai/ai_sections.h"
#include "ui/kit/controls.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::testing {
namespace {

// Words of a few short sentences, one clip per sentence.
Project falado(const std::vector<std::string>& frases) {
    // One clip of 2 s per sentence, but the words fill only the first second of it. The second
    // sentence "O primeiro é o mais comum" has six words, so its step is 1/6 s: its first word
    // starts at 2.0 and its second at about 2.167.
    Project p = withClips(std::vector<double>(frases.size(), 2.0));
    for (std::size_t i = 0; i < frases.size(); ++i) {
        QStringList pieces = QString::fromStdString(frases[i]).split(' ', Qt::SkipEmptyParts);
        const double step = 1.0 / double(pieces.size());
        for (int k = 0; k < pieces.size(); ++k) {
            const double at = double(i) * 2.0 + step * k;
            // The 0.02 s taken off leaves a short gap before the next word. A word keeps a
            // positive length only while the step is above 0.02, so a sentence has to stay under
            // 50 words.
            p.words.push_back(Word{pieces[k].toStdString(), at, at + step - 0.02});
        }
    }
    return p;
}

// Holds one panel at a time. painel() replaces it, and the helpers below look controls up by
// object name in whichever panel is current, so painel() has to be called before them.
class AiSections : public AgentTest {
protected:
    void SetUp() override {
        guiApp();
        AgentTest::SetUp();
    }
    void TearDown() override {
        // The sections were built over the editor by reference, so they go before the base fixture
        // is torn down.
        delete painel_;
        painel_ = nullptr;
        AgentTest::TearDown();
    }

    // The six sections stacked in the order of the tab, shown at the library's width.
    QWidget* painel(Editor& e, bool comIa) {
        // Every call starts from fresh sections. Pointers taken from the panel before, such as a
        // combo box or a button, dangle from here on; on the first call the delete of a null
        // pointer does nothing.
        delete painel_;
        painel_ = new QWidget;
        painel_->setObjectName("painelIa");
        // The rule is tied to the object name, so the dark background (#141415) applies to the
        // panel itself and does not cascade to the controls inside it.
        painel_->setStyleSheet(QString("#painelIa { background: %1; }").arg(QColor(20, 20, 21).name()));
        auto* column = new QVBoxLayout(painel_);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(18);
        // Each section is a child of painel_, so deleting the panel deletes all six.
        auto* edicao = new ui::CaptionAiSection(e, painel_);
        auto* motions = new ui::MotionsSection(e, painel_);
        auto* diretora = new ui::DirectorSection(e, painel_);
        auto* broll = new ui::BrollSection(e, painel_);
        auto* post = new ui::PostSection(e, painel_);
        auto* traduzir = new ui::TranslationSection(e, painel_);
        // The list's order is the order on screen. The element type is spelled out because the six
        // pointers have different types and none could be deduced from them.
        for (QWidget* s : std::initializer_list<QWidget*>{edicao, motions, diretora, broll, post, traduzir})
            column->addWidget(s);
        column->addStretch(1);
        // The sections are told whether there is a provider; comIa changes nothing in the editor.
        // A test that also wants the editor without a key calls noKey() itself.
        edicao->setAiAvailable(comIa), motions->setAiAvailable(comIa), diretora->setAiAvailable(comIa);
        broll->setAiAvailable(comIa), post->setAiAvailable(comIa), traduzir->setAiAvailable(comIa);
        // As tall as its rows at the library's width, as the tab's scrolling form lets it be.
        painel_->setFixedWidth(340);
        // Shown before it is measured and used: isVisible() on a child is false while its parent
        // window is hidden, which would fail every visibility check.
        painel_->show();
        ajustar();
        return painel_;
    }
    // Rows came or went: the stack grows or shrinks to them, as in the tab's scrolling form.
    void ajustar() {
        // Pending updates run first, so the layout measures the rows as they are now; the second
        // pass delivers the resize. The 340 has to match the width fixed in painel().
        QApplication::processEvents();
        painel_->setFixedHeight(painel_->layout()->heightForWidth(340));
        QApplication::processEvents();
    }
    void foto(const std::string& nome) {
        // Fits the height again first, since rows may have appeared or gone after painel()
        // measured them.
        ajustar();
        snapshot(painel_, nome);
    }

    // Clicks as a user would, after checking that the button can be clicked, because a click on a
    // disabled one would be lost silently. A failed ASSERT leaves only this helper; the calling
    // test carries on.
    void clicar(const char* nome) {
        auto* b = part<QAbstractButton>(painel_, nome);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible()) << nome;
        ASSERT_TRUE(b->isEnabled()) << nome;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        QApplication::processEvents();
    }
    // The name has to exist in the panel, as the result is dereferenced at once. False means built
    // but hidden, either by itself or by a parent.
    bool visivel(const char* nome) { return part(painel_, nome)->isVisible(); }
    QString texto(const char* nome) { return part<QLabel>(painel_, nome)->text(); }

    // Hashtags are given without "#", which is added when the post is shown or copied. The caption
    // has a line break and one tag an accent, so both are covered by the copy.
    static AI::Post umPost(std::vector<std::string> hashtags = {"reels", "café"}) {
        return AI::Post{"Três erros de quem começa", "Você comete algum deles?\nComenta aqui.", std::move(hashtags)};
    }

    QWidget* painel_ = nullptr;
};

TEST_F(AiSections, withoutAProviderOnlyTheRowsThatNeedNoAiStayEnabled) {
    Project p = falado({"Hoje eu vou falar de três erros", "O primeiro é o mais comum"});
    p.words[2].emphasis = true;  // brings "Tirar destaques e emojis" up
    // Gives the project a second language, so that "tirarSegundoIdioma" is on screen to be
    // checked.
    p.subtitles = std::vector<Subtitle>{{0, 2, std::nullopt, "Today I will talk"}};
    Editor& e = agentEditor(p);
    // A stored post brings up the post's own rows, "copiarTudo" among them.
    e.agent().setPost(umPost());

    struct Row {
        const char* name;
        // Whether the control stays enabled without a provider. With one, each row is expected to
        // be enabled.
        bool semIa;
    };
    const Row rows[] = {
        {"gancho", false},        {"revisar", false},       {"palavrasChave", false},   {"emojis", false},
        {"zoomPalavras", true},   {"titulo", false},        {"chamada", false},         {"tirarMarcas", true},
        {"montarMotions", false}, {"intensidade", true},    {"criarAvancada", false},   {"brollPasta", false},
        {"capa", true},           {"escreverPost", false},  {"copiarTudo", true},       {"para", true},
        {"manterOriginal", true}, {"traduzir", true},       {"tirarSegundoIdioma", true},
    };
    // The pass with AI comes first because noKey() takes the key away and nothing here puts it
    // back.
    for (bool comIa : {true, false}) {
        if (!comIa) noKey();
        QWidget* w = painel(e, comIa);
        for (const Row& row : rows) {
            QWidget* control = part(w, row.name);
            ASSERT_NE(control, nullptr);
            EXPECT_TRUE(control->isVisible()) << row.name;
            // "emojis" (false) is expected enabled in the first pass and disabled in the second;
            // "capa" (true) is enabled in both.
            EXPECT_EQ(control->isEnabled(), comIa || row.semIa) << row.name << (comIa ? " com IA" : " sem IA");
        }
        foto(comIa ? "ia-secoes-com-claude" : "ia-secoes-sem-ia");
    }
}

TEST_F(AiSections, thePostTheAiWritesIsShownAsTextAndCopiedExactly) {
    Editor& e = agentEditor(falado({"Hoje eu vou falar de três erros", "O primeiro é o mais comum"}));
    painel(e, true);
    EXPECT_EQ(part<QAbstractButton>(painel_, "escreverPost")->text(), "Escrever o post");
    EXPECT_TRUE(visivel("notaPost"));
    EXPECT_FALSE(visivel("post"));

    // Title and caption carry markup on purpose: a QLabel left to detect the format could render
    // it as rich text, hiding the tags and making a link.
    const std::string titulo = "<b>x</b> Três erros";
    const std::string legenda = "Veja <a href=\"https://exemplo.invalid\">aqui</a>\nComenta ESTRATÉGIA.";
    // The answer has to be queued before the click that asks for it. "#dica" arrives with its own
    // "#", unlike the other two.
    taskAnswers({{"title", titulo}, {"caption", legenda}, {"hashtags", {"reels", "café", "#dica"}}});
    clicar("escreverPost");
    finish(e);
    QApplication::processEvents();
    ASSERT_TRUE(e.agent().post());
    // Title, caption and hashtags come from a single request.
    EXPECT_EQ(bodies().size(), 1u);

    EXPECT_EQ(part<QAbstractButton>(painel_, "escreverPost")->text(), "Escrever de novo");
    EXPECT_FALSE(visivel("notaPost"));
    ASSERT_TRUE(visivel("post"));
    for (const char* nome : {"postTitulo", "postLegenda", "postHashtags"}) {
        auto* label = part<QLabel>(painel_, nome);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << nome;
        EXPECT_FALSE(label->openExternalLinks()) << nome;
        EXPECT_FALSE(label->textInteractionFlags() & Qt::LinksAccessibleByMouse) << nome;
    }
    const AI::Post& post = *e.agent().post();
    EXPECT_EQ(texto("postTitulo").toStdString(), post.title);
    EXPECT_EQ(texto("postLegenda").toStdString(), post.caption);
    // One "#" before each entry as stored, whatever the entry holds.
    QString linha;
    // The space goes before every tag but the first: "reels" and "café" give "#reels #café".
    for (const std::string& tag : post.hashtags) linha += (linha.isEmpty() ? "#" : " #") + QString::fromStdString(tag);
    EXPECT_EQ(texto("postHashtags"), linha);
    foto("ia-com-claude-post");

    clicar("copiarTudo");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromStdString(post.title) + "\n\n" + QString::fromStdString(post.caption) + "\n\n" + linha);
    EXPECT_EQ(e.notice(), "Post copiado");

    // No hashtags: an empty line shown, the copy ending in the caption and a blank line.
    e.agent().setPost(umPost({}));
    QApplication::processEvents();
    EXPECT_EQ(texto("postHashtags"), "");
    clicar("copiarTudo");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Três erros de quem começa\n\nVocê comete algum deles?\nComenta aqui.\n\n"));
    // The same text built without the panel: with hashtags the copy ends in their line, with no
    // line break after it.
    EXPECT_EQ(ui::textoDoPostParaCopiar(umPost()),
              QString::fromUtf8("Três erros de quem começa\n\nVocê comete algum deles?\nComenta aqui.\n\n#reels #café"));

    // The post goes with the project; the section says so in place.
    e.agent().setPost(std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(part<QAbstractButton>(painel_, "escreverPost")->text(), "Escrever o post");
    EXPECT_FALSE(visivel("post"));
}

TEST_F(AiSections, theUndoMarksRowShowsOnlyWhileAWordCarriesAMark) {
    struct Case {
        const char* what;
        // Unset and stored as false are separate cases, and both have to count as no mark.
        std::optional<bool> emphasis;
        std::optional<std::string> emoji;
        bool shown;
    };
    const Case cases[] = {
        {"no mark", std::nullopt, std::nullopt, false},
        {"emphasis stored as false", false, std::nullopt, false},
        {"an emoji", std::nullopt, "🔥", true},
        {"an emphasis", true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        Project p = falado({"Hoje eu vou falar de três erros"});
        // The mark sits on the last word, so a check of the first word alone would not pass.
        p.words.back().emphasis = c.emphasis;
        p.words.back().emoji = c.emoji;
        Editor& e = agentEditor(p);
        painel(e, false);
        EXPECT_EQ(visivel("tirarMarcas"), c.shown) << c.what;
    }

    Project p = falado({"Hoje eu vou falar de três erros"});
    p.words[1].emphasis = true;
    Editor& e = agentEditor(p);
    painel(e, false);
    clicar("tirarMarcas");
    // Settles the removal as a step of its own before undo() is asked to take it back.
    e.flushPendingCommit();
    QApplication::processEvents();
    EXPECT_FALSE(visivel("tirarMarcas"));
    // Accepts either outcome of the removal, the field emptied or set to false.
    EXPECT_FALSE(e.project().words[1].emphasis.value_or(false));
    e.undo();
    QApplication::processEvents();
    EXPECT_TRUE(visivel("tirarMarcas"));

    // Without keywords the zoom row changes nothing and says why.
    Editor& f = agentEditor(falado({"Hoje eu vou falar de três erros"}));
    painel(f, false);
    clicar("zoomPalavras");
    EXPECT_EQ(f.notice(), "Destaque as palavras-chave antes (aba IA)");
    EXPECT_EQ(steps(f), 0);
}

TEST_F(AiSections, theTranslationGetsThePickedLanguageAndTheSecondLanguageComesAndGoes) {
    Editor& e = agentEditor(falado({"Hoje eu vou falar de três erros", "O primeiro é o mais comum"}));
    painel(e, false);
    auto* para = part<QComboBox>(painel_, "para");
    EXPECT_EQ(para->currentText(), "English");
    EXPECT_EQ(para->count(), 6);
    EXPECT_FALSE(part<QAbstractButton>(painel_, "manterOriginal")->isChecked());
    EXPECT_FALSE(visivel("tirarSegundoIdioma"));

    // Portuguese into Portuguese: the command got the picked language.
    para->activated(para->findData("pt-BR"));
    clicar("traduzir");
    finish(e);
    EXPECT_EQ(e.error(), "As legendas já estão nesse idioma");
    // The refusal comes before anything is sent, so this needs no provider.
    EXPECT_TRUE(bodies().empty());

    e.change([](Project& p) { p.subtitles = std::vector<Subtitle>{{0, 2, std::nullopt, "Today"}}; });
    QApplication::processEvents();
    // Restarts the count after the subtitle was put in, so the 1 expected below is the removal
    // alone.
    stepsFromHere(e);
    ASSERT_TRUE(visivel("tirarSegundoIdioma"));
    clicar("tirarSegundoIdioma");
    EXPECT_FALSE(e.project().subtitles);
    EXPECT_FALSE(visivel("tirarSegundoIdioma"));
    EXPECT_EQ(steps(e), 1);
    e.undo();
    QApplication::processEvents();
    EXPECT_TRUE(visivel("tirarSegundoIdioma"));

    // A new section starts on English with the switch off again.
    painel(e, false);
    EXPECT_EQ(part<QComboBox>(painel_, "para")->currentText(), "English");
}

TEST_F(AiSections, theDirectorGetsThePickedIntensityAndANewSectionStartsBalanced) {
    Editor& e = agentEditor(falado({"Hoje eu vou falar de três erros"}));
    // Shared between the test and the stub engine, so both see the same value however often the
    // function is copied. Empty means the engine was never called.
    auto asked = std::make_shared<std::optional<Director::Intensity>>();
    MotionEngines engines;
    engines.direct = [asked](const Project& p, Director::Intensity i) {
        *asked = i;
        // Hands the project back unchanged; only the intensity it was asked for matters here.
        return Director::Directed{p, 0};
    };
    e.motion().setMotionEngines(engines);
    painel(e, true);
    // Finds a segment by its visible text. It reads painel_ on each call, so it still works after
    // the panel is rebuilt at the end of the test.
    auto segmento = [&](const char* nome) -> QAbstractButton* {
        for (auto* b : part(painel_, "intensidade")->findChildren<QAbstractButton*>())
            if (b->text() == nome) return b;
        return nullptr;
    };
    ASSERT_NE(segmento("Equilibrada"), nullptr);
    EXPECT_TRUE(segmento("Equilibrada")->isChecked());
    EXPECT_FALSE(segmento("Sutil")->isChecked());
    QTest::mouseClick(segmento("Máxima"), Qt::LeftButton);
    clicar("criarAvancada");
    finish(e);
    ASSERT_TRUE(asked->has_value());
    EXPECT_EQ(**asked, Director::Intensity::max);

    // Same editor, new panel: the choice of "Máxima" does not outlive the section it was made in.
    painel(e, true);
    EXPECT_TRUE(segmento("Equilibrada")->isChecked());
}

TEST(HorarioSugerido, anInternetDateTimeIsWrittenAsAnAbbreviatedDateAndShortTimeAndAnythingElseIsLeftOut) {
    // A fixed zone keeps the expected hours the same on every machine. With it, 19:30 at -03:00 is
    // shown as 22:30, its half second dropped.
    const QTimeZone utc = QTimeZone::utc();
    struct Case {
        const char* iso;
        // Empty where the input must be rejected: no time, no offset, a month 13, plain words or
        // nothing at all.
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {"2026-12-20T19:00:00.000Z", "20 de dez. de 2026 19:00"},
        {"2026-12-20T19:00:00Z", "20 de dez. de 2026 19:00"},
        {"2026-12-20T19:30:00.5-03:00", "20 de dez. de 2026 22:30"},
        {"2026-12-20T19:00:00+00:00", "20 de dez. de 2026 19:00"},
        {"2026-12-20", std::nullopt},
        {"2026-12-20T19:00:00", std::nullopt},  // no offset: which 19h?
        {"2026-13-40T19:00:00Z", std::nullopt},
        {"amanhã às 19h", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::horarioSugerido(c.iso, utc), c.shown) << c.iso;
}

}  // namespace
}  // namespace tovik::testing
