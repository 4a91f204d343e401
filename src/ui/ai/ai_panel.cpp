// The AI tab: one scrolling form of sections over the window's Editor, its
// AI agent and its account. Each section is built once and updated in place
// from the signals of what it shows; one that comes and goes is shown or
// hidden. The typed texts and the "Mandar este vídeo junto" switch are the
// panel's own view state: they start empty each time the tab opens and go
// with the panel. Texts from outside (the request, log lines, cut titles,
// hooks and reasons) are shown as plain text, never as markup or links.
#include "ui/ai/ai_panel_pieces.h"
#include "ui/ai/ai_sections.h"

#include "document/checkup.h"
#include "document/number_text.h"
#include "editor/account.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"
#include "ui/kit/text.h"
#include "ui/screens.h"
#include "ui/sheets/settings_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui {

// Named, not anonymous: the files of a unity batch share their file-local names.
namespace painel_ia {

// A section's header, kept so that a changing title is set in place.
struct Titulada {
    // Both widgets belong to the Qt parent; this struct only points at them.
    Secao* secao;
    QLabel* titulo;
};

// Finds the title label by its type among the section's children, so it must be called before
// anything else of that type is put into the section.
Titulada secaoComTitulo(const char* name, const QString& titulo, QWidget* parent) {
    auto* secao = new Secao(titulo, parent);
    secao->setObjectName(name);
    return {secao, secao->findChild<RotuloDeSecao*>()};
}

// The row has no parent yet: the caller has to add it to a layout or set it on a widget, which
// then owns it.
QHBoxLayout* linha() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    return row;
}

// The button is only created here; the caller puts it into a row and connects it.
BotaoDoPainel* botao(const char* name, const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new BotaoDoPainel(text, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// --- Section 1: the client request the project was made for ---
class PedidoSection {
public:
    // Builds the labels empty; atualizar fills them and decides which are seen. The briefing and
    // the suggested caption can be selected with the mouse, so that their text can be copied.
    PedidoSection(Editor& ed, QWidget* parent) : ed_(ed) {
        auto [secao, titulo] = secaoComTitulo("secaoPedido", "Pedido de a equipe", parent);
        secao_ = secao;
        cabecalho_ = titulo;
        QVBoxLayout* corpo = secao->corpo();
        titulo_ = textoSimples({}, 15, Tom::texto, secao, QFont::DemiBold);
        titulo_->setObjectName("tituloPedido");
        cliente_ = textoSimples({}, 11, Tom::texto2, secao);
        cliente_->setObjectName("clientePedido");
        briefing_ = textoSimples({}, 12.5, Tom::texto, secao);
        briefing_->setObjectName("briefingPedido");
        briefing_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        legenda_ = textoSimples({}, 11, Tom::texto2, secao);
        legenda_->setObjectName("legendaPedido");
        legenda_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        horario_ = textoSimples({}, 11, Tom::texto, secao);
        horario_->setObjectName("horarioPedido");
        for (QLabel* l : {titulo_, cliente_, briefing_, legenda_, horario_}) corpo->addWidget(l);
        auto* row = linha();
        auto* agendar =
            botao("agendarInstagram", "Agendar no Instagram…",
                  "Exporta, sobe e agenda no Instagram do cliente; o pedido fica pronto e o agente vê", secao);
        // The section widget is the context object, so the connection ends with it.
        QObject::connect(agendar, &QAbstractButton::clicked, secao, [this] { ed_.sheets().setInstagramOpen(true); });
        situacao_ = textoSimples({}, 11, Tom::texto2, secao);
        situacao_->setObjectName("situacaoPedido");
        situacao_->setWordWrap(false);
        row->addWidget(agendar);
        row->addStretch(1);
        row->addWidget(situacao_);
        corpo->addLayout(row);
    }

    QWidget* widget() const { return secao_; }

    void atualizar() {
        const auto& pedido = ed_.project().pedido;
        // Without a request the section is hidden and the old texts stay in the hidden labels; the
        // next request overwrites them.
        secao_->setVisible(pedido.has_value());
        if (!pedido) return;
        // The header is our own upper-cased label, so the agent's name is
        // shown as plain text there too.
        cabecalho_->setTextFormat(Qt::PlainText);
        // Upper-cased here, after the name is put in, so that the whole line matches. Without an
        // agent it reads "PEDIDO DE A EQUIPE".
        cabecalho_->setText(("Pedido de " + qtext(pedido->agente.value_or("a equipe"))).toUpper());
        titulo_->setText(qtext(pedido->titulo));
        mostrar(cliente_, pedido->cliente_nome);
        mostrar(briefing_, pedido->briefing);
        mostrar(legenda_, pedido->legenda ? std::optional(QString("Legenda sugerida: ") + qtext(*pedido->legenda))
                                          : std::nullopt);
        std::optional<QString> horario;
        // The time is shown only when the request has one and horarioSugerido could turn it into
        // text for this computer's time zone; otherwise the label is hidden.
        if (pedido->agendar_para)
            if (auto text = horarioSugerido(*pedido->agendar_para, QTimeZone::systemTimeZone())) horario = "Horário sugerido: " + *text;
        mostrar(horario_, horario);
        situacao_->setText(qtext(Account::situacao(*pedido)));
    }

private:
    // Converts the text and hands over to the QString overload, which does the showing and hiding.
    static void mostrar(QLabel* label, const std::optional<std::string>& text) {
        mostrar(label, text ? std::optional(qtext(*text)) : std::nullopt);
    }
    static void mostrar(QLabel* label, const std::optional<QString>& text) {
        // A hidden label takes no room in the layout, so missing fields leave no gap.
        label->setVisible(text.has_value());
        label->setText(text.value_or(QString()));
    }

    Editor& ed_;
    Secao* secao_;
    QLabel* cabecalho_;
    QLabel *titulo_, *cliente_, *briefing_, *legenda_, *horario_, *situacao_;
};

// --- Section 2: the chat with the assistant ---
class DravSection {
public:
    // Builds the conversation, the working line, the message field, the switch and the buttons.
    // What they show depends on the account and is set by the three update methods, which the
    // panel calls at the start and on the account's signals.
    DravSection(Editor& ed, QWidget* parent) : ed_(ed) {
        auto [secao, titulo] = secaoComTitulo("secaoDrav", "DRAV", parent);
        secao_ = secao;
        QVBoxLayout* corpo = secao->corpo();
        conversa_ = new LinhasDeConversa(secao);
        conversa_->setObjectName("conversaDrav");
        corpo->addWidget(conversa_);

        trabalhando_ = new QWidget(secao);
        trabalhando_->setObjectName("dravTrabalhando");
        auto* working = linha();
        working->setContentsMargins(0, 0, 0, 0);
        trabalhando_->setLayout(working);
        working->addWidget(new Girando(trabalhando_, 12, Marca::texto2, 1.6, 100));
        working->addWidget(textoSimples("O DRAV está trabalhando…", 11, Tom::texto2, trabalhando_), 1);
        corpo->addWidget(trabalhando_);

        corpo->addWidget(textoSimples("Mensagem", 11, Tom::texto2, secao));
        texto_ = new CampoCrescente("Ex.: pede pra Mirt a legenda e agenda amanhã às 19h", secao);
        texto_->setObjectName("dravTexto");
        texto_->setAccessibleName("Mensagem");
        // The field's own send action and the button both end in falar, so its checks hold for
        // either way.
        texto_->aoEnviar = [this] { falar(); };
        corpo->addWidget(texto_);

        comVideo_ = new Interruptor(secao, "Mandar este vídeo junto");
        comVideo_->setObjectName("comVideo");
        comVideo_->setToolTip(
            "Exporta uma versão leve e sobe para o TOVIK Hub; o DRAV recebe o link (a Mirt pode agendar com ele)");
        corpo->addWidget(comVideo_);

        auto* row = linha();
        falar_ = botao("falarDrav", "Falar com o DRAV",
                       "O DRAV recebe o projeto aberto (nome, duração, pedido e a fala) e pode passar para os agentes",
                       secao);
        nova_ = botao("novaConversa", "Nova conversa", {}, secao);
        row->addWidget(falar_);
        row->addWidget(nova_);
        row->addStretch(1);
        corpo->addLayout(row);

        QObject::connect(falar_, &QAbstractButton::clicked, secao, [this] { falar(); });
        // Drops the shown log and the stored conversation together, so that the next message does
        // not go out with the old conversation still set. The buttons follow from the log's change
        // signal.
        QObject::connect(nova_, &QAbstractButton::clicked, secao, [this] {
            ed_.account().setDravLog({});
            ed_.account().dravConversa.reset();
        });
        QObject::connect(texto_, &QPlainTextEdit::textChanged, secao, [this] { atualizarBotoes(); });
    }

    QWidget* widget() const { return secao_; }

    // Shown only when the link's state is known and marks the account as an administrator's; while
    // there is no state the section stays hidden.
    void atualizarPresenca() {
        const auto estado = ed_.account().link().estado();
        secao_->setVisible(estado && estado->admin);
    }
    // The buttons are updated too, because "Nova conversa" depends on whether the log is empty.
    void atualizarConversa() {
        conversa_->mostrar(ed_.account().dravLog());
        atualizarBotoes();
    }
    // Called on each edit of the text, on each change of the log and when the assistant starts or
    // stops. While it works, the spinner line shows, sending is off and "Nova conversa" is hidden,
    // so the conversation cannot be reset under a pending answer.
    void atualizarBotoes() {
        const bool pensando = ed_.account().dravPensando();
        trabalhando_->setVisible(pensando);
        falar_->setEnabled(!pensando && !aparado(texto_->toPlainText(), false).isEmpty());
        nova_->setVisible(!ed_.account().dravLog().empty() && !pensando);
    }

private:
    // Sends the typed message; refused while the assistant works, and the
    // text stays when it is only blanks and line breaks.
    void falar() {
        // Trimmed with the other flag than in atualizarBotoes, so an enabled button does not prove
        // that there is something to send; the check below decides.
        const QString text = aparado(texto_->toPlainText(), true);
        if (text.isEmpty() || ed_.account().dravPensando()) return;
        // The text was read before this. Clearing it fires textChanged, which switches the button
        // off again.
        texto_->clear();
        // The switch counts for one message: its state is read first, then put back to off, so the
        // next message does not export and upload the video unless it is asked for again.
        const bool comVideo = comVideo_->isChecked();
        comVideo_->setChecked(false);
        ed_.account().askDrav(text.toStdString(), comVideo);
    }

    Editor& ed_;
    Secao* secao_;
    LinhasDeConversa* conversa_;
    QWidget* trabalhando_;
    CampoCrescente* texto_;
    Interruptor* comVideo_;
    BotaoDoPainel *falar_, *nova_;
};

// --- Section 3: which AI does the panel's AI work ---
class ProvedorSection {
public:
    // Shows which provider does the AI work and, when that calls for it, one note on what to do.
    // The section has no title, as the provider's line takes that place.
    ProvedorSection(Editor& ed, QWidget* parent) : ed_(ed) {
        secao_ = new Secao({}, parent);
        secao_->setObjectName("secaoProvedor");
        QVBoxLayout* corpo = secao_->corpo();
        auto* linhaIA = new QWidget(secao_);
        linhaIA->setObjectName("provedor");
        linhaIA->setToolTip(
            "Quem faz as funções de IA: o Claude (na nuvem, com a sua chave) ou o modelo local (no computador)");
        auto* row = linha();
        linhaIA->setLayout(row);
        simbolo_ = new QLabel(linhaIA);
        simbolo_->setObjectName("simboloProvedor");
        nome_ = textoSimples({}, 12.5, Tom::texto, linhaIA);
        nome_->setObjectName("nomeProvedor");
        row->addWidget(simbolo_);
        row->addWidget(nome_, 1);
        corpo->addWidget(linhaIA);
        nota_ = textoSimples({}, 11, Tom::texto2, secao_);
        nota_->setObjectName("notaProvedor");
        corpo->addWidget(nota_);
        auto* ajustesRow = linha();
        auto* ajustes = botao("ajustesClaude", "Ajustes do Claude…", "Onde colar a chave da Anthropic", secao_);
        // Needs nothing from this section, so the lambda captures nothing.
        QObject::connect(ajustes, &QAbstractButton::clicked, secao_, [] { SettingsWindow::open(); });
        ajustesRow->addWidget(ajustes);
        ajustesRow->addStretch(1);
        corpo->addLayout(ajustesRow);
    }

    QWidget* widget() const { return secao_; }

    void atualizar() {
        Agent& agent = ed_.agent();
        // "…" while the first answer is on its way.
        nome_->setText("IA: " + qtext(agent.aiProvider().value_or("…")));
        // Follows claudeEnabled alone, so the computer symbol also stands beside the "…" while
        // Claude is off and the first answer has not come.
        simboloAtual_ = agent.claudeEnabled() ? "sparkles" : "desktopcomputer";
        // Drawn for the label's own pixel ratio, so that it stays sharp on scaled screens.
        simbolo_->setPixmap(Icons::pixmap(simboloAtual_, 15, Marca::texto, simbolo_->devicePixelRatioF()));
        // Keeps the symbol's name readable on the widget, since a pixmap does not tell which icon
        // it came from.
        simbolo_->setProperty("simbolo", QString::fromUtf8(simboloAtual_.data(), qsizetype(simboloAtual_.size())));
        // Nothing is said while the first answer is on its way.
        if (!agent.aiProvider() || agent.claudeEnabled()) {
            nota_->hide();
        } else if (agent.aiAvailable()) {
            nota_->setText("Cole a sua chave da Anthropic para usar o Claude (melhor nos cortes de podcast, na edição "
                           "avançada e no chat de edição).");
            // Both notes share one label, so each case sets its own tone; otherwise the hint would
            // keep the warning's colour after the AI came back.
            pintar(nota_, Tom::texto2);
            nota_->show();
        } else {
            nota_->setText("Sem IA neste computador: os botões apagados precisam dela. Ligue o modelo local nas "
                           "Configurações ou cole a chave do Claude.");
            pintar(nota_, Tom::alerta);
            nota_->show();
        }
    }

private:
    Editor& ed_;
    Secao* secao_;
    QLabel* simbolo_;
    QLabel* nome_;
    QLabel* nota_;
    // Points at string literals, which live as long as the program, so the view stays valid
    // between updates.
    std::string_view simboloAtual_;
};

// --- Section 4: editing through the agent's chat ---
class ChatSection {
public:
    // Put together like the section above, but over the agent's own chat: the log comes from the
    // agent, and the field and the button both send through enviar.
    ChatSection(Editor& ed, QWidget* parent) : ed_(ed) {
        auto [secao, titulo] = secaoComTitulo("secaoChat", "Editar pelo chat", parent);
        secao_ = secao;
        QVBoxLayout* corpo = secao->corpo();
        conversa_ = new LinhasDeConversa(secao);
        conversa_->setObjectName("conversaChat");
        corpo->addWidget(conversa_);
        corpo->addWidget(textoSimples("Pedido", 11, Tom::texto2, secao));
        pedido_ = new CampoCrescente("Ex.: corta as pausas e põe zoom nas frases fortes", secao);
        pedido_->setObjectName("pedidoChat");
        pedido_->setAccessibleName("Pedido");
        pedido_->aoEnviar = [this] { enviar(); };
        corpo->addWidget(pedido_);
        auto* row = linha();
        pedir_ = botao("pedirClaude", "Pedir ao Claude",
                       "O Claude faz o pedido usando as ferramentas do app. Ctrl+Z desfaz o pedido inteiro.", secao);
        limpar_ = botao("limparConversa", "Limpar conversa", "Começa uma conversa nova", secao);
        row->addWidget(pedir_);
        row->addWidget(limpar_);
        row->addStretch(1);
        corpo->addLayout(row);
        QObject::connect(pedir_, &QAbstractButton::clicked, secao, [this] { enviar(); });
        QObject::connect(limpar_, &QAbstractButton::clicked, secao, [this] { ed_.agent().clearChat(); });
        QObject::connect(pedido_, &QPlainTextEdit::textChanged, secao, [this] { atualizarBotoes(); });
    }

    QWidget* widget() const { return secao_; }

    // Depends on Claude alone, not on AI in general: with only a local model the section stays
    // hidden. The panel calls this whenever the provider changes.
    void atualizarPresenca() { secao_->setVisible(ed_.agent().claudeEnabled()); }
    // Also refreshes the buttons, because "Limpar conversa" is there only while the log has lines.
    void atualizarConversa() {
        conversa_->mostrar(ed_.agent().chatLog());
        atualizarBotoes();
    }
    void atualizarBotoes() {
        pedir_->setEnabled(!aparado(pedido_->toPlainText(), false).isEmpty());
        limpar_->setVisible(!ed_.agent().chatLog().empty());
    }

private:
    void enviar() {
        // The text is taken before the field is cleared, and a request with nothing left after
        // trimming is refused with the field untouched.
        const QString text = aparado(pedido_->toPlainText(), true);
        if (text.isEmpty()) return;
        pedido_->clear();
        ed_.agent().chat(text.toStdString());
    }

    Editor& ed_;
    Secao* secao_;
    LinhasDeConversa* conversa_;
    CampoCrescente* pedido_;
    BotaoDoPainel *pedir_, *limpar_;
};

// --- Section 5: the video's check-up ---
class RaioXSection {
public:
    RaioXSection(Editor& ed, QWidget* parent) : ed_(ed) {
        auto [secao, titulo] = secaoComTitulo("secaoRaioX", "Raio-X do vídeo", parent);
        secao_ = secao;
        nota_ = textoSimples({}, 15, Tom::texto, secao, QFont::DemiBold);
        nota_->setObjectName("notaRaioX");
        nota_->setToolTip("O que costuma segurar quem assiste. Atualiza a cada mudança; cada item que falta tem um "
                          "botão Resolver.");
        secao->corpo()->addWidget(nota_);
        // The rows get a layout of their own, which starts empty and is filled by atualizar.
        itens_ = new QVBoxLayout;
        itens_->setSpacing(8);
        secao->corpo()->addLayout(itens_);
    }

    QWidget* widget() const { return secao_; }

    // Runs the check-up again and fits the rows to it. Rows are added when needed and never
    // removed, only hidden: after seven checks, a run with five hides rows 5 and 6 and keeps them
    // for later.
    void atualizar(bool ai) {
        const std::vector<Project::Check> checks = ed_.project().checkup();
        nota_->setText(QString("Nota %1 de 100").arg(nota(checks)));
        while (linhas_.size() < checks.size()) {
            const std::size_t posicao = linhas_.size();
            // The row remembers its position, not its check. On a click the check-up is run anew,
            // so the fix belongs to the project as it is now; if the position is gone or has no
            // fix, nothing happens.
            auto* row = new LinhaDeChecagem(secao_, [this, posicao] {
                const auto current = ed_.project().checkup();
                if (posicao < current.size() && current[posicao].fix) ed_.agent().resolve(*current[posicao].fix);
            });
            row->setObjectName("checagem");
            itens_->addWidget(row);
            linhas_.push_back(row);
        }
        for (std::size_t i = 0; i < linhas_.size(); ++i) {
            linhas_[i]->setVisible(i < checks.size());
            // Only rows with a check are filled; the hidden ones keep their old content.
            if (i < checks.size()) linhas_[i]->mostrar(checks[i], ai);
        }
    }

    // Passing checks × 100 / checks (1 when there are none), fraction dropped.
    static int nota(const std::vector<Project::Check>& checks) {
        const auto ok = std::count_if(checks.begin(), checks.end(), [](const Project::Check& c) { return c.ok; });
        // Multiplied before the division, so that the whole-number result keeps its precision: 5
        // of 7 gives 500 / 7 = 71. An empty list gives 0 / 1 = 0.
        return int(ok * 100 / std::max<std::ptrdiff_t>(std::ptrdiff_t(checks.size()), 1));
    }

private:
    Editor& ed_;
    Secao* secao_;
    QLabel* nota_;
    QVBoxLayout* itens_;
    std::vector<LinhaDeChecagem*> linhas_;
};

// --- Section 6: Shorts cuts ---
class CortesSection {
public:
    // Builds the buttons, an empty layout for the cuts and the group that asks for more. The order
    // of the calls on the column is the order on screen, so the layout for the cuts is added
    // before the export button although its rows come later.
    CortesSection(Editor& ed, QWidget* parent) : ed_(ed) {
        auto [secao, titulo] = secaoComTitulo("secaoCortes", "Cortes para Shorts", parent);
        secao_ = secao;
        QVBoxLayout* corpo = secao->corpo();
        achar_ = botao("acharCortes", "Achar os melhores cortes",
                       "A IA lê a fala e sugere trechos de 15 a 60 s que funcionam sozinhos como Shorts", secao);
        ganchos_ = botao("testarGanchos", "Testar 3 ganchos…",
                         "Exporta 3 versões do vídeo, cada uma abrindo com uma frase forte diferente, para testar qual "
                         "prende mais",
                         secao);
        // Each button has its own row with a stretch behind it, so it keeps its natural width at
        // the left.
        for (auto* b : {achar_, ganchos_}) {
            auto* row = linha();
            row->addWidget(b);
            row->addStretch(1);
            corpo->addLayout(row);
        }
        QObject::connect(achar_, &QAbstractButton::clicked, secao, [this] { ed_.agent().findCuts(); });
        QObject::connect(ganchos_, &QAbstractButton::clicked, secao, [this] { ed_.agent().exportHooks(); });

        linhas_ = new QVBoxLayout;
        linhas_->setSpacing(2);
        corpo->addLayout(linhas_);

        todos_ = botao("exportarCortes", "Exportar todos os cortes…", "Um vídeo para cada corte, numa pasta", secao);
        QObject::connect(todos_, &QAbstractButton::clicked, secao, [this] { ed_.exports().exportAllCuts(); });
        auto* todosRow = linha();
        todosRow->addWidget(todos_);
        todosRow->addStretch(1);
        corpo->addLayout(todosRow);

        // The focus field and its button share one widget, so that they can be shown and hidden as
        // one.
        foco_ = new QWidget(secao);
        foco_->setObjectName("focoCortes");
        auto* focoColuna = new QVBoxLayout(foco_);
        focoColuna->setContentsMargins(0, 0, 0, 0);
        focoColuna->setSpacing(4);
        focoColuna->addWidget(textoSimples("Foco (opcional)", 11, Tom::texto2, foco_));
        topic_ = new QLineEdit(foco_);
        topic_->setObjectName("foco");
        topic_->setAccessibleName("Foco (opcional)");
        topic_->setPlaceholderText("Ex.: vendas, a história do começo");
        topic_->setToolTip("Assunto que você quer nos próximos cortes");
        topic_->setFont(sistema(12));
        focoColuna->addWidget(topic_);
        mais_ = botao("maisCortes", "Mais cortes", "Acha outros cortes, sem repetir os de cima", foco_);
        QObject::connect(mais_, &QAbstractButton::clicked, secao, [this] {
            // The topic is read at the click, so the latest text counts; an empty field passes an
            // empty string.
            ed_.agent().moreCuts(topic_->text().toStdString());
        });
        auto* maisRow = linha();
        maisRow->addWidget(mais_);
        maisRow->addStretch(1);
        focoColuna->addLayout(maisRow);
        corpo->addWidget(foco_);
        secao->legenda("A IA lê a fala e sugere trechos que funcionam sozinhos. Clique num corte para marcá-lo (I/O) "
                       "e ver.");
    }

    QWidget* widget() const { return secao_; }

    void atualizarCortes() {
        const std::vector<AI::Cut>& cuts = ed_.agent().cuts();
        // Rows are reused as in the check-up: the list only grows, and the rows beyond the current
        // cuts are hidden.
        while (cortes_.size() < cuts.size()) {
            const std::size_t posicao = cortes_.size();
            // Both actions hold the position and look the cut up when clicked, because the agent
            // may have replaced its list since the row was made.
            auto marcar = [this, posicao] {
                comCorte(posicao, [this](const AI::Cut& c) { ed_.exports().selectCut(c); });
            };
            auto exportar = [this, posicao] {
                comCorte(posicao, [this](const AI::Cut& c) { ed_.exports().exportCut(c); });
            };
            auto* row = new LinhaDeCorte(secao_, marcar, exportar);
            linhas_->addWidget(row);
            cortes_.push_back(row);
        }
        for (std::size_t i = 0; i < cortes_.size(); ++i) {
            cortes_[i]->setVisible(i < cuts.size());
            if (i < cuts.size()) cortes_[i]->mostrar(cuts[i]);
        }
        // One cut can be exported from its own row, so the button for all of them starts at two.
        // The focus group needs at least one cut, as it asks for others besides those.
        todos_->setVisible(cuts.size() >= 2);
        foco_->setVisible(!cuts.empty());
    }
    void atualizarIA(bool ai) {
        achar_->setEnabled(ai);
        ganchos_->setEnabled(ai);
        mais_->setEnabled(ai);
    }

private:
    // The cut at `posicao` as the list holds it now; nothing when it is gone.
    void comCorte(std::size_t posicao, const std::function<void(const AI::Cut&)>& acao) {
        const auto& cuts = ed_.agent().cuts();
        if (posicao < cuts.size()) acao(cuts[posicao]);
    }

    Editor& ed_;
    Secao* secao_;
    BotaoDoPainel *achar_, *ganchos_, *todos_, *mais_;
    QVBoxLayout* linhas_;
    std::vector<LinhaDeCorte*> cortes_;
    QWidget* foco_;
    QLineEdit* topic_;
};

// Builds the sections in one column, connects them to the signals of the editor, the account and
// the agent, and fills them once. The first six are plain objects that hold pointers to their
// widgets; the others are widgets themselves and are told only about the AI's availability.
class AiPanel : public QScrollArea {
public:
    AiPanel(Editor& ed, QWidget* parent) : QScrollArea(parent), ed_(ed) {
        setObjectName("painelIA");
        setFrameShape(QFrame::NoFrame);
        // The column takes the viewport's width, and with the sideways bar off the texts have to
        // wrap instead of running out of view.
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        auto* column = new QWidget;
        column->setObjectName("colunaIA");
        // The selector names the column, so that the transparent background does not pass down to
        // the widgets inside it.
        column->setStyleSheet("QWidget#colunaIA { background: transparent; }\n" + folhaDoPainel());
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(14, 8, 14, 14);
        layout->setSpacing(14);
        // In place before the sections: a column moved in later would style
        // every label again.
        setWidget(column);

        pedido_.emplace(ed, column);
        drav_.emplace(ed, column);
        provedor_.emplace(ed, column);
        chat_.emplace(ed, column);
        raioX_.emplace(ed, column);
        cortes_.emplace(ed, column);
        for (QWidget* w : {pedido_->widget(), drav_->widget(), provedor_->widget(), chat_->widget(), raioX_->widget(),
                           cortes_->widget()})
            layout->addWidget(w);
        // Takes a section of any type that is a widget with setAiAvailable and keeps the call as a
        // plain function, so mostrarIA needs no common base class. The pointer is copied into it;
        // the column owns the section.
        auto follow = [&](auto* section) {
            layout->addWidget(section);
            seguemIA_.push_back([section](bool ai) { section->setAiAvailable(ai); });
        };
        follow(new CaptionAiSection(ed, column));
        follow(new MotionsSection(ed, column));
        follow(new DirectorSection(ed, column));
        follow(new BrollSection(ed, column));
        follow(new PostSection(ed, column));
        follow(new TranslationSection(ed, column));
        // Takes up the spare height, so that the sections stay together at the top.
        layout->addStretch(1);

        Agent& agent = ed.agent();
        Account& account = ed.account();
        // A burst of edits (a drag writes every step) redraws once, on the
        // next turn of the loop.
        connect(&ed, &Editor::projectChanged, this, [this] {
            if (projetoPendente_) return;
            // Set by the first change of a burst; the later ones return early until the timer has
            // run. The panel is the timer's context, so the call is dropped if the panel goes
            // first.
            projetoPendente_ = true;
            QTimer::singleShot(0, this, [this] {
                // Cleared before the redraw, so that a change made while redrawing schedules
                // another round instead of being lost.
                projetoPendente_ = false;
                pedido_->atualizar();
                raioX_->atualizar(ed_.agent().aiAvailable());
            });
        });
        // The account's signals each refresh only what depends on them: the link the section's
        // presence, the log the conversation, the working state the buttons.
        connect(&account.link(), &AccountLink::contaChanged, this, [this] { drav_->atualizarPresenca(); });
        connect(&account, &Account::dravLogChanged, this, [this] { drav_->atualizarConversa(); });
        connect(&account, &Account::dravPensandoChanged, this, [this] { drav_->atualizarBotoes(); });
        connect(&agent, &Agent::chatLogChanged, this, [this] { chat_->atualizarConversa(); });
        connect(&agent, &Agent::cutsChanged, this, [this] { cortes_->atualizarCortes(); });
        connect(&agent, &Agent::aiProviderChanged, this, [this] { mostrarIA(); });

        // The signals report only later changes, so what is already there is shown once by hand.
        pedido_->atualizar();
        drav_->atualizarPresenca();
        drav_->atualizarConversa();
        chat_->atualizarConversa();
        cortes_->atualizarCortes();
        // Also gives the check-up its first content, which is why raioX_ is not updated separately
        // above.
        mostrarIA();
        // The local model's probe waits on the network: the answer comes
        // through `aiProviderChanged`.
        agent.readAiProvider();
    }

private:
    // Everything that follows the AI availability.
    void mostrarIA() {
        // Read once, so that all sections get the same answer in this round.
        const bool ai = ed_.agent().aiAvailable();
        provedor_->atualizar();
        chat_->atualizarPresenca();
        raioX_->atualizar(ai);
        cortes_->atualizarIA(ai);
        for (const auto& segue : seguemIA_) segue(ai);
    }

    Editor& ed_;
    // Optional because the sections need the column, which exists only inside the constructor's
    // body. Their widgets belong to the column, and the widgets' callbacks point back at these
    // objects, so the objects must not be moved or reset while the panel is in use.
    std::optional<PedidoSection> pedido_;
    std::optional<DravSection> drav_;
    std::optional<ProvedorSection> provedor_;
    std::optional<ChatSection> chat_;
    std::optional<RaioXSection> raioX_;
    std::optional<CortesSection> cortes_;
    // One call for each section added through follow, in the order in which they stand in the
    // column.
    std::vector<std::function<void(bool)>> seguemIA_;
    bool projetoPendente_ = false;
};

}  // namespace painel_ia

// The Qt parent owns the panel. The panel and its sections keep a reference to the editor, so the
// editor has to outlive them.
QWidget* makeAiPanel(Editor& ed, QWidget* parent) { return new painel_ia::AiPanel(ed, parent); }

}  // namespace tovik::ui
