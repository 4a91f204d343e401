// The AI tab in a window: its sections against a fake Anthropic server on
// 127.0.0.1 and with no AI at all, the client request, and the assistant
// through a backend on 127.0.0.1.
#include "editor/account.h"
#include "editor/agent.h"
#include "editor/ai_engines.h"
#include "editor/sheets.h"
#include "editor/timeline.h"
#include "ui_fixture.h"

#include "fake_http_server.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"
#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include <nlohmann/json.hpp>

#include <map>

namespace tovik::testing {
namespace {

using nlohmann::json;

// 40 s in ten clips of 4 s, two sentences of twenty words of 1 s, a client
// request. Its check-up passes the length, the captions, the start of the
// speech, the rhythm and the pauses, and fails the title, the call to
// action and the voice: 5 of 8.
Project aiFixture() {
    Project p = withClips(std::vector<double>(10, 4.0));
    for (int i = 0; i < 40; ++i) {
        std::string text = "palavra" + std::to_string(i + 1);
        if (i == 19 || i == 39) text += ".";
        p.words.push_back(Word{text, double(i), i + 0.98});
    }
    p.pedido = Pedido{"p-1",         "c-9",        "Loja da Ana", "Reels de <b>março</b>", "Três dicas rápidas", {},
                      "Legenda <i>pronta</i>", "2025-03-01T10:00:00Z", "Mirt", "editando", std::nullopt};
    return p;
}

std::vector<AI::Cut> aiTwoCuts() {
    return {AI::Cut{"Primeiro", 0, 19.98, 90, "Olha isso", "<b>x</b>", "Prende", {"a"}},
            AI::Cut{"Segundo", 20, 39.98, 84, std::nullopt, std::nullopt, "Só a razão", {}}};
}

class AiPanel : public WindowTest {
protected:
    fake::HttpServer anthropic;
    std::shared_ptr<secrets::MemorySecrets> keychain = std::make_shared<secrets::MemorySecrets>();

    // Claude over the fake server, or no AI (no key, nothing where the
    // local model should answer).
    void useAi(Editor& e, bool claude) {
        const fs::path settings = folder_ / (claude ? "ia-claude.ini" : "ia-nenhuma.ini");
        Defaults(settings).setText(AI::localURLKey, "http://127.0.0.1:1");
        if (claude) keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), "sk-ant-teste");
        AiEngines engines;
        engines.providers = [keys = keychain, settings, url = anthropic.url(), claude] {
            auto store = claude ? keys : std::make_shared<secrets::MemorySecrets>();
            return AI::Providers(Claude(store, settings, url), settings);
        };
        e.agent().setAiEngines(engines);
    }

    ui::EditorWindow* open(Project p, bool claude, std::optional<EditorServices> with = std::nullopt) {
        auto* w = window(with ? *with : services());
        useAi(w->editor(), claude);
        w->editor().setProject(std::move(p));
        w->editor().flushPendingCommit();
        w->editor().setAba(Editor::Aba::ia);
        EXPECT_TRUE(spinUntil([&] { return w->editor().agent().aiProvider().has_value(); }));
        QApplication::processEvents();
        return w;
    }

    static QWidget* panel(ui::EditorWindow* w) { return part(w, "painelIA"); }
    static bool shown(ui::EditorWindow* w, const char* name) {
        auto* found = panel(w)->findChild<QWidget*>(name);
        return found && found->isVisibleTo(panel(w));
    }
    static std::vector<QWidget*> visible(ui::EditorWindow* w, const char* name) {
        std::vector<QWidget*> out;
        for (auto* x : panel(w)->findChildren<QWidget*>(name))
            if (x->isVisibleTo(panel(w))) out.push_back(x);
        return out;
    }
    // "enabled", "disabled" or "absent" (hidden, or in a hidden section).
    static std::string state(ui::EditorWindow* w, const char* name) {
        auto shownOnes = visible(w, name);
        if (shownOnes.empty()) return "absent";
        return shownOnes.front()->isEnabled() ? "enabled" : "disabled";
    }
    // The "Resolver" of the check titled `title`.
    static std::string resolver(ui::EditorWindow* w, const QString& title) {
        for (auto* row : visible(w, "checagem"))
            if (row->findChild<QLabel*>("tituloChecagem")->text() == title) {
                auto* b = row->findChild<QAbstractButton*>("resolver");
                if (!b->isVisibleTo(row)) return "absent";
                return b->isEnabled() ? "enabled" : "disabled";
            }
        return "no such check";
    }
    static void snapshotPanel(ui::EditorWindow* w, const std::string& name) {
        auto* scroll = qobject_cast<QScrollArea*>(panel(w));
        snapshot(scroll->widget(), name);
    }
    // The colour a label is drawn in.
    static QColor colour(QLabel* label) {
        label->ensurePolished();
        return label->palette().color(QPalette::WindowText);
    }
    // What a tooltip shows, as text.
    static QString shownTip(const QString& tip) {
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    }
};

TEST_F(AiPanel, EveryControlWithClaudeAndWithoutAnyAi) {
    struct Row {
        const char* name;
        const char* claude;
        const char* none;
    };
    const Row table[] = {
        {"agendarInstagram", "enabled", "enabled"},
        {"secaoDrav", "absent", "absent"},  // no account
        {"ajustesClaude", "enabled", "enabled"},
        {"secaoChat", "enabled", "absent"},
        {"pedirClaude", "enabled", "absent"},
        {"limparConversa", "enabled", "absent"},
        {"acharCortes", "enabled", "disabled"},
        {"testarGanchos", "enabled", "disabled"},
        {"marcarCorte", "enabled", "enabled"},
        {"exportarCorte", "enabled", "enabled"},
        {"exportarCortes", "enabled", "enabled"},
        {"foco", "enabled", "enabled"},
        {"maisCortes", "enabled", "disabled"},
    };
    struct Fix {
        const char* check;
        const char* claude;
        const char* none;
    };
    const Fix fixes[] = {{"Título nos 3 primeiros segundos", "enabled", "absent"},
                         {"Chamada para ação no fim", "enabled", "absent"},
                         {"Voz tratada", "enabled", "enabled"},
                         {"Legenda", "absent", "absent"}};  // passes

    for (bool claude : {true, false}) {
        SCOPED_TRACE(claude ? "Claude" : "no AI");
        auto* w = open(aiFixture(), claude);
        Editor& e = w->editor();
        e.agent().setChatLog({{"você", "corta as pausas"}, {"Claude", "Pronto."}});
        e.agent().setCuts(aiTwoCuts());
        if (auto* field = panel(w)->findChild<QPlainTextEdit*>("pedidoChat")) field->setPlainText("põe zoom");
        QApplication::processEvents();
        for (const Row& row : table) EXPECT_EQ(state(w, row.name), claude ? row.claude : row.none) << row.name;
        for (const Fix& fix : fixes)
            EXPECT_EQ(resolver(w, QString::fromUtf8(fix.check)), claude ? fix.claude : fix.none) << fix.check;

        auto* name = part<QLabel>(panel(w), "nomeProvedor");
        auto* note = part<QLabel>(panel(w), "notaProvedor");
        auto* symbol = part<QLabel>(panel(w), "simboloProvedor");
        if (claude) {
            EXPECT_EQ(name->text(), "IA: Claude (Anthropic)");
            EXPECT_EQ(symbol->property("simbolo").toString(), "sparkles");
            EXPECT_FALSE(note->isVisibleTo(panel(w)));
        } else {
            EXPECT_EQ(name->text(), "IA: nenhuma");
            EXPECT_EQ(symbol->property("simbolo").toString(), "desktopcomputer");
            EXPECT_TRUE(note->isVisibleTo(panel(w)));
            EXPECT_TRUE(note->text().startsWith("Sem IA neste computador"));
            EXPECT_EQ(colour(note), ui::Marca::alerta);
            snapshotPanel(w, "ia-sem-ia");
        }
        delete w;
    }
}

TEST_F(AiPanel, CheckupScoresFivePassingChecksOfEight) {
    auto* w = open(aiFixture(), false);
    EXPECT_EQ(part<QLabel>(panel(w), "notaRaioX")->text(), "Nota 62 de 100");
    auto rows = visible(w, "checagem");
    ASSERT_EQ(rows.size(), 8u);
    int green = 0;
    for (auto* row : rows) {
        const QColor drawn = colour(row->findChild<QLabel*>("tituloChecagem"));
        const bool ok = drawn == ui::Marca::sucesso;
        EXPECT_TRUE(ok || drawn == ui::Marca::alerta);
        green += ok;
        EXPECT_EQ(row->findChild<QLabel*>("dicaChecagem")->isVisibleTo(row), !ok);
        EXPECT_EQ(row->findChild<QLabel*>("simbolo")->property("simbolo").toString(),
                  ok ? "checkmark.circle.fill" : "exclamationmark.circle");
    }
    EXPECT_EQ(green, 5);

    // The check-up follows every edit: a video without words loses the
    // captions, the start and the pauses.
    w->editor().editProject([](Project& p) { p.words.clear(); });
    QApplication::processEvents();
    EXPECT_EQ(part<QLabel>(panel(w), "notaRaioX")->text(), "Nota 37 de 100");
    EXPECT_EQ(resolver(w, "Legenda"), "enabled");
}

TEST_F(AiPanel, FindingCutsFillsRowsThatMarkTheCutAndSeek) {
    auto* w = open(aiFixture(), true);
    Editor& e = w->editor();
    EXPECT_FALSE(shown(w, "exportarCortes"));
    EXPECT_FALSE(shown(w, "focoCortes"));
    auto clip = [](int line, int score, const char* title, const char* hook, const char* summary) {
        return json{{"first_line", line}, {"last_line", line}, {"score", score}, {"title", title}, {"hook", hook},
                    {"summary", summary}, {"reason", "Funciona sozinho"}, {"tags", {"t"}}};
    };
    // An empty hook or summary counts as none.
    json answer = {{"clips", json::array({clip(1, 90, "<i>Começo</i>", "Olha isso", "<b>x</b>"),
                                          clip(2, 84, "Fim", "", "")})}};
    json reply = {{"id", "m"},
                  {"type", "message"},
                  {"content", json::array({{{"type", "text"}, {"text", answer.dump()}}})},
                  {"stop_reason", "end_turn"}};
    anthropic.reply("/v1/messages", {200, reply.dump()});
    part<QAbstractButton>(panel(w), "acharCortes")->click();
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_EQ(e.agent().cuts().size(), 2u) << e.error().value_or("");
    QApplication::processEvents();

    auto rows = visible(w, "corte");
    ASSERT_EQ(rows.size(), 2u);
    auto text = [](QWidget* row, const char* name) { return row->findChild<QLabel*>(name)->text(); };
    EXPECT_EQ(text(rows[0], "notaCorte"), "★ 90 · Melhor momento");
    EXPECT_EQ(colour(rows[0]->findChild<QLabel*>("notaCorte")), ui::Marca::alerta);
    EXPECT_EQ(text(rows[1], "notaCorte"), "★ 84");
    EXPECT_EQ(colour(rows[1]->findChild<QLabel*>("notaCorte")), ui::Marca::texto2);
    // Outside texts stay text: the title's and the summary's tags show as written.
    EXPECT_EQ(text(rows[0], "tituloCorte"), "<i>Começo</i>");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("tituloCorte")->textFormat(), Qt::PlainText);
    EXPECT_EQ(text(rows[0], "trechoCorte").toStdString(), "0:00,0 – 0:20,0 · 19 s");  // 19.98 s
    EXPECT_EQ(text(rows[0], "ganchoCorte"), "“Olha isso”");
    EXPECT_FALSE(rows[1]->findChild<QLabel*>("ganchoCorte")->isVisibleTo(rows[1]));
    auto* first = rows[0]->findChild<QAbstractButton*>("marcarCorte");
    EXPECT_EQ(shownTip(first->toolTip()), "<b>x</b>\n\nFunciona sozinho");
    EXPECT_EQ(shownTip(rows[1]->findChild<QAbstractButton*>("marcarCorte")->toolTip()), "Funciona sozinho");
    EXPECT_TRUE(shown(w, "exportarCortes"));
    EXPECT_TRUE(shown(w, "focoCortes"));
    // The whole tab as a user meets it after the AI wrote the post too.
    e.agent().setPost(AI::Post{"Três erros de quem começa", "Você comete algum deles? Comenta aqui.", {"reels", "dica"}});
    QApplication::processEvents();
    EXPECT_TRUE(shown(w, "copiarTudo"));
    snapshotPanel(w, "ia-com-claude");
    // The wrapped caption gets every line it needs, none hidden under the tags.
    auto* caption = part<QLabel>(panel(w), "postLegenda");
    EXPECT_GE(caption->height(), caption->heightForWidth(caption->width()));

    // A click marks the cut and seeks to its start; another moves both marks.
    e.flushPendingCommit();
    const auto steps = e.history().size();
    playerOf(e).seek(30);
    QTest::mouseClick(rows[1]->findChild<QAbstractButton*>("marcarCorte"), Qt::LeftButton);
    EXPECT_EQ(e.timeline().markIn(), 20);
    EXPECT_NEAR(e.timeline().markOut().value_or(0), 39.98, 1e-9);
    EXPECT_EQ(playerOf(e).seeks().back(), 20);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(e.timeline().markIn(), 0);
    EXPECT_NEAR(e.timeline().markOut().value_or(0), 19.98, 1e-9);
    EXPECT_EQ(playerOf(e).seeks().back(), 0);
    e.flushPendingCommit();
    EXPECT_EQ(e.history().size(), steps);  // marks only: no undo step

    // One cut: its row, the focus and "Mais cortes", no "Exportar todos".
    e.agent().setCuts({e.agent().cuts()[0]});
    QApplication::processEvents();
    EXPECT_EQ(visible(w, "corte").size(), 1u);
    EXPECT_FALSE(shown(w, "exportarCortes"));
    EXPECT_TRUE(shown(w, "maisCortes"));
}

// A peer's answer that holds markup is shown as the text it is: no heading,
// no picture read from a path, no link, in any label of the window.
TEST_F(AiPanel, MarkupInAnAnswerIsShownAsText) {
    auto* w = open(aiFixture(), true);
    Editor& e = w->editor();
    const std::string heading = R"(<h1 style="font-size:200px;color:red">Grande</h1>)";
    const std::string picture = R"(<img src="/etc/passwd"><a href="https://exemplo.invalid">clique</a>)";
    const json clip = {{"first_line", 1}, {"last_line", 1},        {"score", 90},       {"title", heading},
                       {"hook", picture}, {"summary", heading},    {"reason", picture}, {"tags", {"t"}}};
    const json reply = {{"id", "m"},
                        {"type", "message"},
                        {"content", json::array({{{"type", "text"}, {"text", json{{"clips", {clip}}}.dump()}}})},
                        {"stop_reason", "end_turn"}};
    anthropic.reply("/v1/messages", {200, reply.dump()});
    part<QAbstractButton>(panel(w), "acharCortes")->click();
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }));
    ASSERT_EQ(e.agent().cuts().size(), 1u) << e.error().value_or("");
    QApplication::processEvents();
    auto rows = visible(w, "corte");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->findChild<QLabel*>("tituloCorte")->text().toStdString(), heading);
    EXPECT_EQ(rows[0]->findChild<QLabel*>("ganchoCorte")->text().toStdString(), "“" + picture + "”");
    int marked = 0;
    for (QLabel* label : w->findChildren<QLabel*>()) {
        if (!label->text().contains("<h1") && !label->text().contains("<img")) continue;
        label->ensurePolished();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        ++marked;
    }
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(shownTip(rows[0]->findChild<QAbstractButton*>("marcarCorte")->toolTip()).toStdString(),
              heading + "\n\n" + picture);
    snapshotPanel(w, "ia-resposta-com-marcacao");
}

TEST_F(AiPanel, TheClientRequestSection) {
    struct Case {
        std::optional<std::string> agente;
        std::optional<std::string> agendarPara;
        const char* header;
        bool horario;
    };
    const Case cases[] = {{"Mirt", "2025-03-01T10:00:00Z", "PEDIDO DE MIRT", true},
                          {std::nullopt, "2025-03-01T10:00:00.250-03:00", "PEDIDO DE A EQUIPE", true},
                          {"<b>Ana</b>", "amanhã às 19h", "PEDIDO DE <B>ANA</B>", false},
                          {"Mirt", "2025-03-01", "PEDIDO DE MIRT", false}};
    for (const Case& c : cases) {
        Project p = aiFixture();
        p.pedido->agente = c.agente;
        p.pedido->agendar_para = c.agendarPara;
        auto* w = open(p, false);
        auto* section = part(panel(w), "secaoPedido");
        auto* header = section->findChild<ui::RotuloDeSecao*>();
        EXPECT_EQ(header->text(), QString::fromUtf8(c.header));
        EXPECT_EQ(header->textFormat(), Qt::PlainText);
        EXPECT_EQ(shown(w, "horarioPedido"), c.horario) << c.agendarPara.value_or("");
        if (c.horario) { EXPECT_TRUE(part<QLabel>(panel(w), "horarioPedido")->text().startsWith("Horário sugerido: ")); }
        EXPECT_EQ(part<QLabel>(panel(w), "tituloPedido")->text(), "Reels de <b>março</b>");
        EXPECT_EQ(part<QLabel>(panel(w), "legendaPedido")->text(), "Legenda sugerida: Legenda <i>pronta</i>");
        EXPECT_EQ(part<QLabel>(panel(w), "situacaoPedido")->text(), "Editando");
        for (auto* label : section->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
        part<QAbstractButton>(panel(w), "agendarInstagram")->click();
        EXPECT_TRUE(w->editor().sheets().instagramOpen());
        w->editor().sheets().setInstagramOpen(false);
        delete w;
    }
    // A project without a request starts with the provider section.
    Project plain = aiFixture();
    plain.pedido.reset();
    auto* w = open(plain, false);
    EXPECT_FALSE(shown(w, "secaoPedido"));
    EXPECT_TRUE(shown(w, "secaoProvedor"));
}

class AiPanelDrav : public AiPanel {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    bool admin = true;

    void SetUp() override {
        AiPanel::SetUp();
        conta = fake::accountOn(hub);
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta")
                return {200, std::string(R"({"usuario":{"id":"u-1","email":"a@b.c"},"admin":)") +
                                 (admin ? "true" : "false") + "}"};
            if (r.target == "/functions/v1/drav-painel")
                return {200, R"({"conversa_id":"c-1","desde":"2025-01-01T10:00:00+00:00"})"};
            if (r.target.starts_with("/rest/v1/quennel_mensagens")) return {200, R"([{"conteudo":"Feito!"}])"};
            return {404, "{}"};
        });
    }
    ui::EditorWindow* openSignedIn() {
        conta->entrar("a@b.c", "x");
        auto s = services();
        s.conta = conta;
        return open(aiFixture(), false, s);
    }
};

TEST_F(AiPanelDrav, TheAssistantIsForAdminsAndItsWaitLeavesTheStudioFree) {
    auto* w = openSignedIn();
    Editor& e = w->editor();
    ASSERT_TRUE(spinUntil([&] { return shown(w, "secaoDrav"); }));
    auto* field = part<QPlainTextEdit>(panel(w), "dravTexto");
    auto* falar = part<QAbstractButton>(panel(w), "falarDrav");
    auto* comVideo = part<QAbstractButton>(panel(w), "comVideo");
    EXPECT_FALSE(shown(w, "novaConversa"));
    EXPECT_FALSE(shown(w, "dravTrabalhando"));

    // Blanks keep the button off; line breaks turn it on but send nothing.
    field->setPlainText("  \t ");
    EXPECT_FALSE(falar->isEnabled());
    field->setPlainText("\n\n");
    EXPECT_TRUE(falar->isEnabled());
    falar->click();
    EXPECT_EQ(field->toPlainText(), "\n\n");
    EXPECT_TRUE(e.account().dravLog().empty());

    // Return in the field sends, the field empties and the switch goes off.
    field->setPlainText("  Como ficou?\n");
    w->activateWindow();
    field->setFocus();
    QTest::keyClick(w->windowHandle(), Qt::Key_Return);
    ASSERT_EQ(e.account().dravLog().size(), 1u);
    EXPECT_EQ(e.account().dravLog()[0].text, "Como ficou?");
    EXPECT_TRUE(field->toPlainText().isEmpty());
    QApplication::processEvents();

    // While the assistant works: its own row, the button off, no busy studio.
    EXPECT_TRUE(e.account().dravPensando());
    EXPECT_FALSE(e.busy().has_value());
    EXPECT_TRUE(shown(w, "dravTrabalhando"));
    field->setPlainText("Outra");
    EXPECT_FALSE(falar->isEnabled());
    EXPECT_FALSE(shown(w, "novaConversa"));
    EXPECT_TRUE(panel(w)->isEnabled());
    auto* conversa = part<QTextEdit>(panel(w), "conversaDrav");
    EXPECT_EQ(conversa->toPlainText(), "Você: Como ficou?");
    EXPECT_TRUE(conversa->isReadOnly());
    snapshotPanel(w, "ia-drav");

    // The answer ends the wait. The question's reply starts the first 3 s
    // wait on the editor's clock before the answer is asked for.
    ASSERT_TRUE(spinUntil([&] { return hub.requests("/functions/v1/drav-painel").size() == 1; }));
    ASSERT_TRUE(spinUntil([&] { return e.account().dravConversa.has_value() && clock->dueIn(3000); }));
    clock->advance(3000);
    ASSERT_TRUE(spinUntil([&] { return !e.account().dravPensando(); }));
    QApplication::processEvents();
    EXPECT_TRUE(falar->isEnabled());
    EXPECT_TRUE(shown(w, "novaConversa"));
    EXPECT_EQ(conversa->toPlainText(), "Você: Como ficou?\nDRAV: Feito!");
    part<QAbstractButton>(panel(w), "novaConversa")->click();
    EXPECT_TRUE(e.account().dravLog().empty());
    EXPECT_FALSE(e.account().dravConversa.has_value());

    // A message sent with the video turns the switch off again; this video
    // cannot be exported, which comes back as a line of the conversation.
    field->setPlainText("Com o vídeo");
    comVideo->setChecked(true);
    falar->click();
    EXPECT_FALSE(comVideo->isChecked());
    EXPECT_TRUE(field->toPlainText().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !e.account().dravPensando(); }));
    EXPECT_EQ(e.account().dravLog().back().who, "Erro");

    // Signing out takes the section away at once.
    e.account().link().sair();
    ASSERT_TRUE(spinUntil([&] { return !shown(w, "secaoDrav"); }));
}

TEST_F(AiPanelDrav, AnAccountThatIsNoAdminGetsNoAssistant) {
    admin = false;
    auto* w = openSignedIn();
    // The window confirms the account once more; the section follows that answer.
    ASSERT_TRUE(spinUntil([&] {
        return hub.requests("/rest/v1/rpc/mervex_conta").size() == 2 && !conta->conferindo();
    }));
    settle(20);  // a negative check: the answer brings no section
    ASSERT_TRUE(w->editor().account().link().estado().has_value());
    EXPECT_FALSE(shown(w, "secaoDrav"));
    EXPECT_TRUE(shown(w, "secaoProvedor"));
}

TEST_F(AiPanel, TheChatRequestIsSentTrimmedAndTheTypedStateGoesWithTheTab) {
    auto* w = open(aiFixture(), true);
    Editor& e = w->editor();
    auto* field = part<QPlainTextEdit>(panel(w), "pedidoChat");
    auto* pedir = part<QAbstractButton>(panel(w), "pedirClaude");
    field->setPlainText("   ");
    EXPECT_FALSE(pedir->isEnabled());
    field->setPlainText("\n");
    EXPECT_TRUE(pedir->isEnabled());
    pedir->click();
    EXPECT_EQ(field->toPlainText(), "\n");
    EXPECT_TRUE(e.agent().chatLog().empty());
    EXPECT_FALSE(shown(w, "limparConversa"));

    // Switching tabs drops what was typed and keeps the editor's chat.
    part<QPlainTextEdit>(panel(w), "pedidoChat")->setPlainText("corta");
    e.agent().setChatLog({{"você", "<b>oi</b>"}});
    e.setAba(Editor::Aba::legendas);
    e.setAba(Editor::Aba::ia);
    QApplication::processEvents();
    EXPECT_TRUE(part<QPlainTextEdit>(panel(w), "pedidoChat")->toPlainText().isEmpty());
    EXPECT_TRUE(shown(w, "conversaChat"));
    EXPECT_EQ(part<QTextEdit>(panel(w), "conversaChat")->toPlainText(), "você: <b>oi</b>");  // text, not markup
    e.agent().setChatLog({{"você", "<b>oi</b>"},
                          {"Claude", "Cortei as pausas longas e pus zoom nas três frases mais fortes do vídeo."}});
    part<QPlainTextEdit>(panel(w), "pedidoChat")->setPlainText("agora põe um título\ne uma chamada no fim");
    QApplication::processEvents();
    snapshotPanel(w, "ia-chat");
    part<QAbstractButton>(panel(w), "limparConversa")->click();
    EXPECT_TRUE(e.agent().chatLog().empty());
}

// "Tirar o 2º idioma" hides itself: the focus it held goes to the row above,
// and the panel stays where the person was reading.
TEST_F(AiPanel, RemovingTheSecondLanguageKeepsThePanelWhereItWas) {
    Project p = aiFixture();
    p.subtitles = std::vector<Subtitle>{{0, 2, std::nullopt, "Today"}};
    auto* w = open(p, false);
    w->resize(1280, 720);
    w->activateWindow();
    QApplication::processEvents();
    auto* scroll = qobject_cast<QScrollArea*>(panel(w));
    auto* tirar = part<QAbstractButton>(panel(w), "tirarSegundoIdioma");
    ASSERT_TRUE(tirar->isVisibleTo(panel(w)));
    scroll->ensureWidgetVisible(tirar);
    QApplication::processEvents();
    const int at = scroll->verticalScrollBar()->value();
    ASSERT_GT(at, 0);  // the button is far down the panel
    QTest::mouseClick(tirar, Qt::LeftButton, {}, tirar->rect().center());
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().project().subtitles);
    EXPECT_FALSE(tirar->isVisibleTo(panel(w)));
    EXPECT_NEAR(scroll->verticalScrollBar()->value(), at, 60);
    snapshotPanel(w, "ai-panel-after-removing-the-second-language");
}

}  // namespace
}  // namespace tovik::testing
