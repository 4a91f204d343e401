// The Instagram scheduling sheet: the connected account, the caption, now or
// a moment, the trial mode, and the last Reels in the backend's queue with
// their states. The sheet only reads the backend; the Reel itself is made by
// the editor's scheduling command after the sheet has closed.
#include "editor/agent.h"
#include "ui/sheets/scheduling.h"

#include "document/number_text.h"
#include "document/project.h"
#include "document/unicode_text.h"
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "platform/encoding/iso8601.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace tovik::ui {

namespace agendar {

// Applies the windowless scheduling rules (default hour, caption text and length, client,
// requested date) and shows the dialog built on them. The dialog creates its parts once; mostrar()
// then decides which are visible from the sign-in state, the loading flag and the account list.
// carregar() requests accounts and queue, receber() stores the answer and redraws, and signals
// from the account, the AI agent and the editor lead into the same refresh methods. agendar()
// copies the form into locals, closes the sheet and only then passes the job on.
QDateTime proximaHora(const QDateTime& agora) {
    const QDateTime daquiAUmaHora = agora.addSecs(3600);
    // 14:00:30 becomes 15:00:30 and is kept, since its minute is 0.
    if (!daquiAUmaHora.isValid() || daquiAUmaHora.time().minute() == 0) return daquiAUmaHora;
    // Cuts the minutes off, then adds an hour: 14:20 gives 15:20, cut to 15:00, moved to 16:00.
    QDateTime cheia(daquiAUmaHora.date(), QTime(daquiAUmaHora.time().hour(), 0, 0), daquiAUmaHora.timeZone());
    cheia = cheia.addSecs(3600);
    // Around a clock change the rebuilt hour may be invalid or not later than the plain hour
    // ahead, which is then used instead.
    return cheia.isValid() && cheia > daquiAUmaHora ? cheia : daquiAUmaHora;
}

std::string textoDoPost(const AI::Post& post) {
    std::string tags;
    // The "#" is added here, so a tag that already carried one would end up with two.
    for (const auto& tag : post.hashtags) tags += (tags.empty() ? "#" : " #") + tag;
    std::string out;
    // The cast gives all three pointers the same type, which the braced list needs.
    for (const std::string* part : {&post.title, &post.caption, static_cast<const std::string*>(&tags)}) {
        if (part->empty()) continue;
        // The separator goes in only once something precedes it: an empty title, "Oi" and "#a"
        // give "Oi", a blank line, "#a".
        if (!out.empty()) out += "\n\n";
        out += *part;
    }
    return out;
}

// Counts grapheme clusters rather than QString's UTF-16 units: "a" followed by a thumbs-up emoji
// has size 3 but counts as 2.
int caracteres(const QString& texto) {
    const std::u32string chars = unicode::decode(texto.toStdString());
    return int(unicode::graphemes(chars).size());
}

// Nullopt stands for the signed-in account itself. While signed out there is no id to compare
// with, so a request's client is returned as it is.
std::optional<std::string> cliente(const Project& project, const std::optional<online::Estado>& estado) {
    if (!project.pedido) return std::nullopt;
    if (estado && estado->id == project.pedido->cliente_id) return std::nullopt;
    return project.pedido->cliente_id;
}

std::optional<QDateTime> dataDoPedido(const std::string& iso, const QDateTime& agora) {
    auto seconds = iso8601::seconds(iso);
    // Rounding a non-finite number has no usable result, so it is refused along with text that
    // does not parse.
    if (!seconds || !std::isfinite(*seconds)) return std::nullopt;
    // The zone only affects how the moment is displayed; the comparison below is between instants.
    QDateTime quando = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*seconds * 1000)), agora.timeZone());
    // Strictly later: a request exactly 300 seconds ahead is refused, one at 301 is taken.
    if (quando > agora.addSecs(kAntecedenciaDoSeletor)) return quando;
    return std::nullopt;
}

namespace {

// Orange of the "no account connected" lines.
const QColor& laranja() {
    // Built on the first call rather than at program start, so it does not depend on when Marca's
    // colours are initialised.
    static const QColor c = Marca::alerta;
    return c;
}

QLabel* texto(const QString& t, double size, QColor color, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(t, parent);
    label->setFont(sistema(size, weight));
    // Wrapping makes a label's height depend on its width, which is why ajustarAltura() asks the
    // layout for the height at a given width.
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1;").arg(color.name()));
    return label;
}

// The "#" target leads nowhere: callers connect linkActivated and decide what to open. Both values
// go into one arg() call, so a percent sign inside the text is not taken for a placeholder.
QLabel* link(const QString& t, double size, QWidget* parent) {
    auto* label = new QLabel(
        QString("<a href=\"#\" style=\"color:%1; text-decoration:none;\">%2</a>").arg(Marca::cor.name(), t.toHtmlEscaped()),
        parent);
    label->setTextFormat(Qt::RichText);  // our own link, its text escaped
    label->setFont(sistema(size));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The first name present wins: user name, then display name, then a fixed word, so the combo box
// has no blank entry from a missing name.
QString rotuloDaConta(const ContaIG& ig) {
    if (ig.username) return "@" + QString::fromStdString(*ig.username);
    if (ig.nome_exibicao) return QString::fromStdString(*ig.nome_exibicao);
    return "Instagram";
}

QDateTime localDe(TimePoint t) {
    // No zone is passed, so the result is in the computer's local time; fractions of a millisecond
    // are dropped.
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

// The first `n` user-perceived characters.
QString inicio(const std::string& text, std::size_t n) {
    const std::u32string chars = unicode::decode(text);
    auto pieces = unicode::graphemes(chars);
    // Short text comes back untouched, which also keeps the loop's index within `pieces`.
    if (pieces.size() <= n) return QString::fromStdString(text);
    std::u32string kept;
    // Appends whole clusters, so an emoji built from several code points is not cut in half.
    for (std::size_t i = 0; i < n; ++i) kept += pieces[i];
    return QString::fromStdString(unicode::encode(kept));
}

// `contas_`, `escolhida_`, `agendados_`, `avisoTexto_` and `carregando_` hold what the sheet
// knows, and mostrar() redraws the widgets from them. A handler that changes one of these has to
// do so before calling mostrar().
class FolhaAgendar : public Folha {
public:
    FolhaAgendar(Editor& ed, QWidget* parent) : Folha(parent), ed_(ed), conta_(ed.account().linkRef()) {
        setObjectName("instagram");
        setWindowTitle("Agendar no Instagram");
        // The width stays fixed; ajustarAltura() recomputes only the height.
        setFixedWidth(520);
        // Twelve publications are taller than a laptop's screen: the sheet
        // stops at the screen and its column scrolls.
        auto* moldura = new QVBoxLayout(this);
        moldura->setContentsMargins(0, 0, 0, 0);
        rolagem_ = new QScrollArea(this);
        rolagem_->setObjectName("rolagem");
        rolagem_->setFrameShape(QFrame::NoFrame);
        // Lets the column take the viewport's width, so long labels wrap instead of needing the
        // horizontal bar switched off below.
        rolagem_->setWidgetResizable(true);
        rolagem_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        rolagem_->viewport()->setAutoFillBackground(false);
        auto* conteudo = new QWidget;
        conteudo->setObjectName("conteudo");
        conteudo->setStyleSheet("QWidget#conteudo { background: transparent; }");
        // Parts created with `this` as parent move under `conteudo` when they are added to this
        // layout.
        coluna_ = new QVBoxLayout(conteudo);
        rolagem_->setWidget(conteudo);
        moldura->addWidget(rolagem_);
        coluna_->setContentsMargins(22, 22, 22, 22);
        coluna_->setSpacing(12);
        const QDateTime agora = this->agora();
        // Must be set before montarFormulario(), which puts it into the date picker.
        quando_ = proximaHora(agora);

        coluna_->addWidget(texto("Agendar no Instagram", 17, Marca::texto, this, QFont::Bold));
        if (const auto& pedido = ed.project().pedido) {
            QString linha = "Pedido de " + QString::fromStdString(pedido->agente.value_or("a equipe"));
            if (pedido->cliente_nome) linha += " para " + QString::fromStdString(*pedido->cliente_nome);
            linha += ": " + QString::fromStdString(pedido->titulo);
            auto* label = texto(linha, 12, Marca::texto2, this);
            label->setObjectName("pedido");
            coluna_->addWidget(label);
        }

        // Signed out.
        entrar_ = new QWidget(this);
        {
            auto* col = new QVBoxLayout(entrar_);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(10);
            col->addWidget(texto("Entre com a sua conta TOVIK: o Reels vai pela conta do Instagram conectada no TOVIK Hub.",
                                 13, Marca::texto2, entrar_));
            auto* row = new QHBoxLayout;
            auto* botao = new BotaoDoPainel("Entrar com a conta TOVIK…", entrar_);
            botao->setObjectName("entrarConta");
            botao->setSimbolo("person.crop.circle");
            connect(botao, &QAbstractButton::clicked, this, [this] {
                // The reference is taken first because closing may end the sheet's life; after
                // reject() no member is read.
                Editor& ed = ed_;
                reject();
                ed.sheets().setLoginOpen(true);
            });
            row->addWidget(botao);
            row->addStretch(1);
            col->addLayout(row);
        }
        coluna_->addWidget(entrar_);

        // Loading, no account known yet.
        carregandoBloco_ = new QWidget(this);
        {
            auto* row = new QHBoxLayout(carregandoBloco_);
            row->setContentsMargins(0, 8, 0, 8);
            row->addStretch(1);
            auto* roda = new Girando(carregandoBloco_, 28, Marca::cor, 3, 100);
            roda->setFundo(Marca::campo);
            roda->setObjectName("carregando");
            row->addWidget(roda);
            row->addStretch(1);
        }
        coluna_->addWidget(carregandoBloco_);

        // No account: the client's, or the user's own.
        semContaCliente_ = texto("", 13, laranja(), this);
        semContaCliente_->setObjectName("semContaCliente");
        coluna_->addWidget(semContaCliente_);
        semConta_ = new QWidget(this);
        {
            auto* col = new QVBoxLayout(semConta_);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(10);
            auto* label = texto("Nenhuma conta do Instagram conectada no TOVIK Hub.", 13, laranja(), semConta_);
            label->setObjectName("semConta");
            col->addWidget(label);
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            auto* conectar = new BotaoDoPainel("Conectar o Instagram…", semConta_);
            conectar->setObjectName("conectar");
            conectar->setToolTip("Abre o login do Instagram no navegador; depois de autorizar, volte aqui e clique em Conferir");
            connect(conectar, &QAbstractButton::clicked, this, [this] { this->conectar(); });
            auto* conferir = new BotaoDoPainel("Conferir", semConta_);
            conferir->setObjectName("conferir");
            connect(conferir, &QAbstractButton::clicked, this, [this] { carregar(); });
            row->addWidget(conectar);
            row->addWidget(conferir);
            row->addStretch(1);
            col->addLayout(row);
        }
        coluna_->addWidget(semConta_);

        // The place of this call sets the form's position in the column. Everything below that
        // touches `legenda_` or `principal_` needs it done.
        montarFormulario();

        aviso_ = texto("", 12, Marca::perigo, this);
        aviso_->setObjectName("aviso");
        coluna_->addWidget(aviso_);

        // The queue.
        fila_ = new QWidget(this);
        {
            auto* col = new QVBoxLayout(fila_);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(8);
            auto* divisor = new QFrame(fila_);
            divisor->setFixedHeight(1);
            divisor->setStyleSheet(QString("background: %1;").arg(Marca::borda.name()));
            col->addWidget(divisor);
            col->addWidget(texto("Últimos Reels na fila do Hub", 13, Marca::texto, fila_, QFont::DemiBold));
            // A layout of its own for the rows, so montarFila() can empty and refill it while the
            // title above and the link below stay put.
            linhas_ = new QVBoxLayout;
            linhas_->setSpacing(8);
            col->addLayout(linhas_);
            auto* painel = link("Ver tudo no TOVIK Hub (Automações › Publicações)", 11, fila_);
            painel->setObjectName("verTudo");
            connect(painel, &QLabel::linkActivated, this, [this] {
                // An empty or non-https site address makes the click do nothing.
                if (const std::string site = conta_->site(); site.starts_with("https://"))
                    QDesktopServices::openUrl(QUrl(QString::fromStdString(site + "/dashboard/automacoes/publicacoes")));
            });
            col->addWidget(painel);
        }
        coluna_->addWidget(fila_);

        fecharLinha_ = new QWidget(this);
        {
            auto* row = new QHBoxLayout(fecharLinha_);
            row->setContentsMargins(0, 4, 0, 0);
            row->addStretch(1);
            auto* fechar = new BotaoDoPainel("Fechar", fecharLinha_);
            fechar->setObjectName("fechar");
            connect(fechar, &QAbstractButton::clicked, this, [this] { reject(); });
            row->addWidget(fechar);
        }
        coluna_->addWidget(fecharLinha_);

        preencher(agora);
        connect(&ed.agent(), &Agent::postChanged, this, [this] {
            // Fills only an empty caption, so a post arriving late does not overwrite what the
            // user has typed.
            if (legenda_->toPlainText().isEmpty() && ed_.agent().post())
                legenda_->setPlainText(QString::fromStdString(textoDoPost(*ed_.agent().post())));
            atualizarIA();
        });
        connect(&ed, &Editor::busyChanged, this, [this] { atualizarIA(); });
        connect(&ed, &Editor::timeChanged, this, [this] { atualizarNota(); });
        connect(&ed, &Editor::projectChanged, this, [this] { atualizarNota(); });
        // Reloads accounts and queue whenever the account object reports a new version of its
        // scheduled list.
        connect(&ed.account(), &Account::agendadosVersaoChanged, this, [this] { carregar(); });
        // A scheduled moment slips towards the present while the sheet is open.
        auto* relogio = new QTimer(this);
        relogio->setInterval(5000);
        // No signal fires when time merely passes. A moment 122 seconds ahead drops below the 120
        // second minimum after two seconds, and the button follows at the next tick, at most about
        // five seconds later.
        connect(relogio, &QTimer::timeout, this, [this] { atualizarBotao(); });
        relogio->start();
        // Records the present sign-in state before any change can be reported, so that a later
        // sign-in is recognised as new.
        ouvirConta();
        conferirIA();
        mostrar();
        carregar();
    }

    bool carregando() const { return carregando_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Return schedules (inside the caption it is a new line).
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The form is hidden while signed out, loading or without accounts, and Return must
            // not schedule then.
            if (formulario_->isVisible() && principal_->isEnabled()) agendar();
            // The key is consumed even when nothing is scheduled; otherwise QDialog could click
            // its default button.
            return;
        }
        QDialog::keyPressEvent(event);
    }

private:
    // Reads the editor's clock, so the default hour, the picker's minimum and the check before
    // scheduling share one source of time.
    QDateTime agora() const { return localDe(ed_.clock().now()); }

    // The fixed label width of 110 matches the "Quando" row, which is built by hand, so the
    // controls line up.
    QHBoxLayout* linhaRotulada(const QString& rotulo, QWidget* controle, QWidget* dono) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(12);
        auto* label = new QLabel(rotulo, dono);
        label->setFont(sistema(13));
        label->setFixedWidth(110);
        linha->addWidget(label);
        linha->addWidget(controle, 1);
        return linha;
    }

    // Some handlers connected here use widgets made further down, such as `principal_`. No call
    // that fires them may come before those widgets exist.
    void montarFormulario() {
        formulario_ = new QWidget(this);
        auto* col = new QVBoxLayout(formulario_);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(12);
        auto* grupo = new Secao("", formulario_);
        auto* corpo = grupo->corpo();
        corpo->setSpacing(10);

        contaEscolha_ = new QComboBox(grupo);
        contaEscolha_->setObjectName("conta");
        // `activated` reports only choices made by the user, so clearing and refilling the box in
        // mostrar() does not change `escolhida_`.
        connect(contaEscolha_, &QComboBox::activated, this, [this](int i) {
            // Items are in the same order as `contas_`, so the index carries over; the range test
            // covers -1 as well.
            if (i >= 0 && std::size_t(i) < contas_.size()) escolhida_ = contas_[std::size_t(i)];
            atualizarBotao();
        });
        corpo->addLayout(linhaRotulada("Conta", contaEscolha_, grupo));

        auto* pilha = new QVBoxLayout;
        pilha->setSpacing(4);
        pilha->addWidget(texto("Legenda", 12, Marca::texto, grupo));
        legenda_ = new QPlainTextEdit(grupo);
        legenda_->setObjectName("legenda");
        legenda_->setFont(sistema(13));
        legenda_->setFixedHeight(110);
        QColor contorno = Marca::texto2;
        contorno.setAlphaF(0.3f);
        legenda_->setStyleSheet(QString("QPlainTextEdit#legenda { background: %1; border: 1px solid %2; border-radius: 6px; "
                                        "padding: 4px; } QPlainTextEdit#legenda:focus { border: 1px solid %3; }")
                                    .arg(Marca::campo.name(), contorno.name(QColor::HexArgb), Marca::cor.name()));
        // Also fires for setPlainText(), so the counter and the button follow captions filled in
        // by code.
        connect(legenda_, &QPlainTextEdit::textChanged, this, [this] { atualizarContador(); });
        pilha->addWidget(legenda_);
        auto* sob = new QHBoxLayout;
        sob->setSpacing(8);
        usarPost_ = new BotaoDoPainel("Usar o post da IA", grupo);
        usarPost_->setObjectName("usarPost");
        // Unlike the automatic fill, this click replaces whatever the caption holds.
        connect(usarPost_, &QAbstractButton::clicked, this, [this] {
            if (ed_.agent().post()) legenda_->setPlainText(QString::fromStdString(textoDoPost(*ed_.agent().post())));
        });
        escreverIA_ = new BotaoDoPainel("Escrever com a IA", grupo);
        escreverIA_->setObjectName("escreverIA");
        escreverIA_->setSimbolo("sparkles");
        connect(escreverIA_, &QAbstractButton::clicked, this, [this] { ed_.agent().writePost(); });
        contador_ = new QLabel(grupo);
        contador_->setObjectName("contador");
        contador_->setFont(sistema(11));
        sob->addWidget(usarPost_);
        sob->addWidget(escreverIA_);
        sob->addStretch(1);
        sob->addWidget(contador_);
        pilha->addLayout(sob);
        corpo->addLayout(pilha);

        auto* linhaAgora = new QHBoxLayout;
        auto* rotuloAgora = new QLabel("Publicar agora", grupo);
        rotuloAgora->setFont(sistema(13));
        agora_ = new Interruptor(grupo);
        agora_->setObjectName("agora");
        agora_->setAccessibleName("Publicar agora");
        // Publishing now needs no date, so the row is hidden, the button renamed, the moment left
        // out of the check and the height recomputed.
        connect(agora_, &QAbstractButton::toggled, this, [this] {
            quandoLinha_->setVisible(!agora_->isChecked());
            principal_->setText(agora_->isChecked() ? "Publicar agora" : "Agendar");
            atualizarBotao();
            ajustarAltura();
        });
        linhaAgora->addWidget(rotuloAgora);
        linhaAgora->addStretch(1);
        linhaAgora->addWidget(agora_);
        corpo->addLayout(linhaAgora);

        quandoLinha_ = new QWidget(grupo);
        {
            auto* row = new QHBoxLayout(quandoLinha_);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            auto* label = new QLabel("Quando", quandoLinha_);
            label->setFont(sistema(13));
            label->setFixedWidth(110);
            quandoEdit_ = new QDateTimeEdit(quandoLinha_);
            quandoEdit_->setObjectName("quando");
            quandoEdit_->setDisplayFormat("dd/MM/yyyy  HH:mm");
            quandoEdit_->setCalendarPopup(true);
            // Fixed when the form is built and not moved on afterwards; podeAgendar() does the
            // check against the current time.
            quandoEdit_->setMinimumDateTime(agora().addSecs(kAntecedenciaDoSeletor));
            // Set before the signal is connected, because the handler ends in atualizarBotao() and
            // `principal_` does not exist yet.
            quandoEdit_->setDateTime(quando_);
            quandoEdit_->setStyleSheet(QString("QDateTimeEdit { background: %1; color: %2; border: 1px solid %3; "
                                               "border-radius: 6px; padding: 3px 6px; }")
                                           .arg(Marca::campo.name(), Marca::texto.name(), Marca::bordaForte.name()));
            connect(quandoEdit_, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& d) {
                quando_ = d;
                atualizarBotao();
            });
            row->addWidget(label);
            row->addWidget(quandoEdit_, 1);
        }
        corpo->addWidget(quandoLinha_);

        teste_ = new QComboBox(grupo);
        teste_->setObjectName("teste");
        teste_->setToolTip("O Instagram mostra primeiro só para quem não segue a conta; depois vai para os seguidores "
                           "(você libera ou ele libera se for bem)");
        // agendar() reads these entries by position: 0 is no trial, 1 manual, 2 desempenho.
        // Reordering them would change what is sent.
        teste_->addItem("Não: para todo mundo");
        teste_->addItem("Só quem não segue · Eu libero depois");
        teste_->addItem("Só quem não segue · O Instagram libera se for bem");
        corpo->addLayout(linhaRotulada("Reels de teste", teste_, grupo));

        nota_ = texto("", 11, Marca::texto2, grupo);
        nota_->setObjectName("notaCapa");
        corpo->addWidget(nota_);
        col->addWidget(grupo);

        auto* botoes = new QHBoxLayout;
        botoes->setSpacing(8);
        botoes->addStretch(1);
        auto* cancelar = new BotaoDoPainel("Cancelar", formulario_);
        cancelar->setObjectName("cancelar");
        connect(cancelar, &QAbstractButton::clicked, this, [this] { reject(); });
        principal_ = new BotaoPrincipal("Agendar", formulario_);
        principal_->setObjectName("agendar");
        connect(principal_, &QAbstractButton::clicked, this, [this] { agendar(); });
        botoes->addWidget(cancelar);
        botoes->addWidget(principal_);
        col->addLayout(botoes);
        coluna_->addWidget(formulario_);
        // Left until here because it ends in atualizarBotao(), which needs `principal_`.
        atualizarContador();
        atualizarNota();
    }

    // What the editor and the project's request give the new sheet.
    void preencher(const QDateTime& agora) {
        // The AI post comes first; the request's caption is used below only if the text is still
        // empty.
        if (legenda_->toPlainText().isEmpty() && ed_.agent().post())
            legenda_->setPlainText(QString::fromStdString(textoDoPost(*ed_.agent().post())));
        const auto& pedido = ed_.project().pedido;
        if (!pedido) return;
        if (legenda_->toPlainText().isEmpty() && pedido->legenda)
            legenda_->setPlainText(QString::fromStdString(*pedido->legenda));
        // A date that does not parse, or is not more than 300 seconds ahead, leaves the default
        // hour in place.
        if (pedido->agendar_para)
            if (auto d = dataDoPedido(*pedido->agendar_para, agora)) {
                // `quando_` is what gets sent and the picker is what the user sees, so both are
                // set.
                quando_ = *d;
                quandoEdit_->setDateTime(quando_);
            }
    }

    // Worked out anew at each call, because signing in or out changes the state it compares with.
    std::optional<std::string> clienteAtual() const {
        return cliente(ed_.project(), conta_->estado());
    }
    bool entrou() const { return conta_->estado().has_value(); }

    // Signing in or out while the sheet is open changes what it shows; a
    // new sign-in loads the accounts.
    void ouvirConta() {
        // Without an account behind the link there is no sign-in to follow, and `dentro_` keeps
        // its false.
        if (!conta_->temConta()) return;
        dentro_ = entrou();
        connect(conta_.get(), &AccountLink::contaChanged, this, [this] {
            const bool agora = entrou();
            // Only the step from signed out to signed in counts, so it has to be computed before
            // `dentro_` is overwritten; with the lines swapped it would always be false.
            const bool entrouAgora = agora && !dentro_;
            dentro_ = agora;
            if (entrouAgora) carregar();
            else mostrar();
        });
    }

    // Whether an AI can write the post.
    void conferirIA() {
        // Until the answer arrives `iaPode_` is false, so the writing button stays hidden rather
        // than appearing and vanishing.
        ed_.account().canWritePost(this, [this](bool pode) {
            iaPode_ = pode;
            atualizarIA();
        });
    }

    // Signed out, no request is made and the flag is cleared at once. Signed in, the flag stays up
    // until receber() lowers it.
    void carregar() {
        carregando_ = true;
        if (!entrou()) {
            carregando_ = false;
            mostrar();
            return;
        }
        // Shows the spinner only if no accounts are known yet; on a reload the form stays in view
        // with its old data.
        mostrar();
        ed_.account().listInstagram(clienteAtual(), this, [this](Account::Instagram c) { receber(std::move(c)); });
    }

    void receber(Account::Instagram c) {
        // The parts of the answer are independent: a list that is missing leaves the earlier one
        // standing, so a failed reload does not empty the sheet.
        if (c.contas) {
            contas_ = std::move(*c.contas);
            std::optional<ContaIG> mesma;
            if (escolhida_)
                for (const auto& ig : contas_)
                    if (ig.id == escolhida_->id) mesma = ig;
            // Keeps the user's choice by id and takes the account's fresh data. With B chosen, a
            // reload giving A and B keeps B; one giving C and A falls back to C; an empty list
            // clears the choice.
            escolhida_ = mesma ? mesma : contas_.empty() ? std::nullopt : std::optional(contas_.front());
        }
        if (c.agendados) agendados_ = std::move(*c.agendados);
        // An answer without an error also wipes the warning left by an earlier one.
        avisoTexto_ = c.erro ? QString::fromStdString(*c.erro) : QString();
        carregando_ = false;
        mostrar();
    }

    void conectar() {
        ed_.account().connectInstagram(this, [this](const std::string& url, std::optional<std::string> erro) {
            if (erro) {
                avisoTexto_ = QString::fromStdString(*erro);
                mostrar();
                return;
            }
            QUrl page(QString::fromStdString(url));
            // Only a valid https address is handed to the browser.
            if (page.isValid() && page.scheme() == "https") QDesktopServices::openUrl(page);
        });
    }

    // Success reloads the queue instead of removing the row here, so the list shows the backend's
    // state; a failure keeps the rows and shows the message.
    void cancelar(const std::string& id) {
        ed_.account().cancelScheduled(id, clienteAtual(), this, [this](std::optional<std::string> erro) {
            if (erro) {
                avisoTexto_ = QString::fromStdString(*erro);
                mostrar();
                return;
            }
            carregar();
        });
    }

    void agendar() {
        // Checked again because the button's state can be a few seconds old and the moment may
        // have come too close meanwhile.
        if (!escolhida_ || !podeAgendar()) return;
        // The form is copied into locals before accept(), which may end the sheet's life; from
        // there on only locals are used.
        const auto ig = *escolhida_;
        const std::string legenda = legenda_->toPlainText().toStdString();
        std::optional<double> quando;
        // Left empty when publishing now; otherwise whole seconds since the epoch.
        if (!agora_->isChecked()) quando = double(quando_.toSecsSinceEpoch());
        std::optional<TesteDoReels> teste;
        // Position 0 matches neither test and leaves `teste` empty, meaning no trial.
        if (teste_->currentIndex() == 1) teste = TesteDoReels::manual;
        if (teste_->currentIndex() == 2) teste = TesteDoReels::desempenho;
        Editor& ed = ed_;
        accept();
        ed.account().scheduleReels(ig, legenda, quando, teste);
    }

    bool podeAgendar() const {
        if (!escolhida_) return false;
        // Exactly 2200 characters still pass; 2201 do not.
        if (caracteres(legenda_->toPlainText()) > kLimiteLegenda) return false;
        // Looser than the picker's 300 seconds on purpose of use: a moment picked at that lower
        // bound stays valid for another 180 seconds while the user finishes.
        if (!agora_->isChecked() && quando_ < agora().addSecs(kAntecedenciaMinima)) return false;
        return true;
    }

    void atualizarBotao() { principal_->setEnabled(podeAgendar()); }

    void atualizarContador() {
        const int n = caracteres(legenda_->toPlainText());
        // The limit is written out in this text, so a change to `kLimiteLegenda` has to be
        // repeated here.
        contador_->setText(QString::number(n) + " de 2.200");
        contador_->setStyleSheet(QString("color: %1;").arg((n > kLimiteLegenda ? Marca::perigo : Marca::texto2).name()));
        atualizarBotao();
    }

    void atualizarIA() {
        const bool temPost = ed_.agent().post().has_value();
        usarPost_->setVisible(temPost);
        // Shown only while there is no post, so it and "Usar o post da IA" do not appear together.
        escreverIA_->setVisible(!temPost && iaPode_);
        escreverIA_->setEnabled(!ed_.busy());
    }

    void atualizarNota() {
        const auto format = ed_.project().format;
        // A project without a format counts as vertical and gets the short form of the note.
        const bool vertical = !format || *format == Format::vertical;
        nota_->setText("A capa é o quadro da linha vermelha (" + QString::fromStdString(tovik::clock(ed_.time())) +
                       "). O Reels sai em 9:16" + (vertical ? "." : ", mesmo com o projeto em outro formato."));
    }

    // Redraws the whole sheet from its stored state. While signed in, exactly one of `esperando`,
    // `semContas` and `form` is true; while signed out all three are false and only the sign-in
    // block takes their place.
    void mostrar() {
        const bool dentro = entrou();
        const bool esperando = dentro && carregando_ && contas_.empty();
        const auto dono = clienteAtual();
        const bool semContas = dentro && !esperando && contas_.empty();
        const bool form = dentro && !esperando && !contas_.empty();
        entrar_->setVisible(!dentro);
        carregandoBloco_->setVisible(esperando);
        semContaCliente_->setVisible(semContas && dono.has_value());
        semConta_->setVisible(semContas && !dono.has_value());
        formulario_->setVisible(form);
        // The form has its own "Cancelar", so the separate close row appears only without it.
        fecharLinha_->setVisible(!form);
        if (semContas && dono) {
            const auto& pedido = ed_.project().pedido;
            QString nome = pedido && pedido->cliente_nome ? QString::fromStdString(*pedido->cliente_nome) : "Este cliente";
            semContaCliente_->setText(nome + " não tem Instagram conectado no TOVIK Hub: peça para conectar em "
                                             "Automações › Conexões.");
        }

        contaEscolha_->clear();
        for (const auto& ig : contas_) contaEscolha_->addItem(rotuloDaConta(ig));
        // Clearing the box lost its selection, so the chosen account is found again by id.
        for (std::size_t i = 0; i < contas_.size(); ++i)
            if (escolhida_ && contas_[i].id == escolhida_->id) contaEscolha_->setCurrentIndex(int(i));
        quandoLinha_->setVisible(!agora_->isChecked());
        atualizarIA();
        atualizarBotao();

        aviso_->setText(avisoTexto_);
        aviso_->setVisible(!avisoTexto_.isEmpty());
        // The queue comes before the height, which has to count the rows just made and the parts
        // just shown or hidden.
        montarFila();
        ajustarAltura();
    }

    void montarFila() {
        esvaziar(linhas_);
        fila_->setVisible(!agendados_.empty());
        const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
        for (const auto& pub : agendados_) {
            auto* row = new QWidget(fila_);
            row->setObjectName("publicacao");
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(10);
            auto* pilha = new QVBoxLayout;
            pilha->setSpacing(1);
            // A missing caption and an empty one read the same; longer ones are cut at 60
            // user-perceived characters.
            auto* titulo = new QLabel(pub.legenda && !pub.legenda->empty() ? inicio(*pub.legenda, 60) : QString("Sem legenda"), row);
            titulo->setObjectName("legendaPublicacao");
            titulo->setFont(sistema(13));
            // The caption is shown literally, so characters that look like markup are not
            // interpreted by the label.
            titulo->setTextFormat(Qt::PlainText);
            // One line: line breaks of the caption shown as blanks.
            titulo->setText(titulo->text().replace('\n', ' '));
            pilha->addWidget(titulo);
            QString estado = QString::fromStdString(pub.situacao());
            if (auto q = pub.quando()) {
                // Seconds with a fraction become milliseconds (1.5 gives 1500), shown in local
                // time.
                QDateTime d = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(*q * 1000)));
                estado += " · " + brasil.toString(d.date(), "d 'de' MMM 'de' yyyy") + ", " +
                          brasil.toString(d.time(), QLocale::ShortFormat);
            }
            if (pub.erro) estado += " · " + QString::fromStdString(*pub.erro);
            auto* situacao = texto(estado, 11, pub.status == "erro" ? Marca::perigo : Marca::texto2, row);
            situacao->setObjectName("situacao");
            situacao->setTextFormat(Qt::PlainText);
            // Limits a long error message to two lines: with a line spacing of 14 the label gets
            // at most 2 * 14 + 2 = 30 pixels.
            situacao->setMaximumHeight(2 * situacao->fontMetrics().lineSpacing() + 2);
            pilha->addWidget(situacao);
            line->addLayout(pilha, 1);
            if (pub.permalink) {
                QUrl url(QString::fromStdString(*pub.permalink), QUrl::StrictMode);
                // A row gets its link only for a strictly parsed https address with a host.
                if (url.isValid() && url.scheme() == "https" && !url.host().isEmpty()) {
                    auto* abrir = link("Abrir", 12, row);
                    abrir->setObjectName("abrir");
                    // The address is captured by value, since the local one ends with this pass of
                    // the loop.
                    connect(abrir, &QLabel::linkActivated, this, [url] { QDesktopServices::openUrl(url); });
                    line->addWidget(abrir);
                }
            }
            // Rows in other states get no cancel button.
            if (pub.status == "rascunho" || pub.status == "agendado" || pub.status == "erro") {
                auto* cancelar = new BotaoDoPainel("Cancelar", row);
                cancelar->setObjectName("cancelarPublicacao");
                // The id is copied, because a reload replaces `agendados_` and `pub` with it.
                connect(cancelar, &QAbstractButton::clicked, this, [this, id = pub.id] { this->cancelar(id); });
                line->addWidget(cancelar);
            }
            linhas_->addWidget(row);
            // Shown now, not on a later turn, so that the height counts it.
            row->show();
        }
    }

    // The fixed width, and the height its visible parts need at that width,
    // up to the room on the screen and in the window under it.
    void ajustarAltura() {
        // Makes the layout take in the visibility changes now; otherwise the height asked for next
        // could be the old one.
        coluna_->activate();
        const int height = coluna_->hasHeightForWidth() ? coluna_->totalHeightForWidth(width())
                                                         : coluna_->totalSizeHint().height();
        // What does not fit is reached by scrolling: a column needing 900 pixels with room for 728
        // gives a sheet of 728.
        setFixedHeight(std::min(height, alturaPossivel()));
    }

    int alturaPossivel() const {
        constexpr int folga = 40;
        // Starts without a limit; the screen and the parent window each lower it if they are
        // known.
        int room = QWIDGETSIZE_MAX;
        if (const QScreen* tela = (parentWidget() ? parentWidget() : this)->screen())
            room = tela->availableGeometry().height() - folga;
        // With 768 pixels available on the screen the room is 728; a parent window 600 high lowers
        // it to 560.
        if (parentWidget()) room = std::min(room, parentWidget()->window()->height() - folga);
        // The floor of 240 wins over a very small window: a height of 250 would leave 210, and 240
        // is used.
        return std::max(room, 240);
    }

    Editor& ed_;
    // Shared ownership keeps the link alive for as long as the sheet listens to it.
    std::shared_ptr<AccountLink> conta_;
    QVBoxLayout* coluna_;
    QScrollArea* rolagem_;
    QWidget* entrar_;
    QWidget* carregandoBloco_;
    QLabel* semContaCliente_;
    QWidget* semConta_;
    QWidget* formulario_;
    QComboBox* contaEscolha_;
    QPlainTextEdit* legenda_;
    BotaoDeTexto* usarPost_;
    BotaoDeTexto* escreverIA_;
    QLabel* contador_;
    Interruptor* agora_;
    QWidget* quandoLinha_;
    QDateTimeEdit* quandoEdit_;
    QComboBox* teste_;
    QLabel* nota_;
    BotaoDeTexto* principal_;
    QLabel* aviso_;
    QWidget* fila_;
    QVBoxLayout* linhas_;
    QWidget* fecharLinha_;

    std::vector<ContaIG> contas_;
    // A copy rather than an index, so the choice survives the replacement of `contas_`.
    std::optional<ContaIG> escolhida_;
    std::vector<Agendado> agendados_;
    // Follows the picker through its signal; podeAgendar() and agendar() read this, not the
    // widget.
    QDateTime quando_;
    // True from the start, so a signed-in user first sees the spinner and not the "no account"
    // message.
    bool carregando_ = true;
    bool dentro_ = false;  // signed in, as last seen
    bool iaPode_ = false;
    QString avisoTexto_;
};

}  // namespace

}  // namespace agendar

// The dialog starts loading in its constructor. The parent owns it; with a null parent the caller
// has to delete it.
QDialog* makeAgendarSheet(Editor& ed, QWidget* parent) { return new agendar::FolhaAgendar(ed, parent); }

}  // namespace tovik::ui
