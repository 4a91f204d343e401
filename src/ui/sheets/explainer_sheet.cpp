// The explainer screen: a subject for the AI (or a pasted engine script),
// the lines of each scene to edit, the narration (the account's voice or the
// user's own file), the captions switch, and the render that saves the movie
// and opens it as a new project. Long work runs on a worker with an engine
// context of its own; its progress comes back to the footer through queued
// calls, so the window keeps drawing and "Cancelar" stops it.
#include "document/json_coding.h"
#include "editor/editor.h"
#include "editor/explainer.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/screens.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

namespace explicativo {

// One editable row of the script. The rows stand in the same order as the script's "cenas", and
// completo pairs them by index. The field belongs to its row widget, so this struct owns nothing.
struct LinhaDeCena {
    std::string tipo;
    QLineEdit* fala;
};

// A disclosure line: a chevron and a title; the chevron points down while
// the content below it shows.
class Revelar : public QAbstractButton {
public:
    // Being checkable gives it the toggled signal that montarSobre ties to the fold's visibility.
    // The hover attribute asks for a repaint when the pointer enters or leaves, which paintEvent
    // needs because its colour depends on underMouse().
    Revelar(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setFont(sistema(12));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }
    // The text starts 20 px in, after the chevron, so 24 leaves 4 px spare at the right. Changing
    // the inset in paintEvent means changing this sum too.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QColor tinta = underMouse() ? Marca::texto : Marca::texto2;
        p.drawPixmap(0, 3, Icons::pixmap(isChecked() ? "chevron.down" : "chevron.right", 16, tinta, devicePixelRatioF()));
        p.setPen(tinta);
        p.drawText(rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// Widget events change a field or start a task, and atualizar then derives what is visible,
// enabled and written from the fields. Tasks go through comecar, report steps through the callable
// from passos and finish in terminar. andamento_ holds a value for as long as a task runs, and the
// guards against starting a second one rest on it.
class TelaDoExplicativo : public Folha {
public:
    // The sections and the footer are all built before the initial script is used. Setting the
    // subject or building the rows runs atualizar, which touches widgets of each section, so an
    // earlier call would reach pointers that are not set yet.
    TelaDoExplicativo(Editor& ed, std::optional<Json> inicial, QWidget* parent) : Folha(parent), ed_(ed) {
        setWindowTitle("Vídeo explicativo");
        setObjectName("explicativo");
        setFixedSize(640, 720);
        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        auto* rolagem = new QScrollArea(this);
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        // A bar that is always there keeps the content's width steady when sections appear or fold
        // away.
        rolagem->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* conteudo = new QWidget(rolagem);
        blocos_ = new QVBoxLayout(conteudo);
        blocos_->setContentsMargins(20, 20, 20, 20);
        blocos_->setSpacing(16);
        rolagem->setWidget(conteudo);
        coluna->addWidget(rolagem, 1);

        auto* cabecalho = new QVBoxLayout;
        cabecalho->setSpacing(4);
        auto* titulo = new QLabel("Vídeo explicativo", conteudo);
        titulo->setFont(sistema(22, QFont::Bold));
        auto* sub = new QLabel("Animação no estilo dos Reels de explicação: personagens, celular na mão e cards se "
                               "mexendo junto com a narração.",
                               conteudo);
        sub->setWordWrap(true);
        sub->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        cabecalho->addWidget(titulo);
        cabecalho->addWidget(sub);
        blocos_->addLayout(cabecalho);

        montarSobre(conteudo);

        roteiroSecao_ = new Secao("2. Roteiro", conteudo);
        roteiroSecao_->setObjectName("roteiro");
        blocos_->addWidget(roteiroSecao_);

        montarNarracao(conteudo);
        blocos_->addStretch(1);

        auto* divisor = new QFrame(this);
        divisor->setFrameShape(QFrame::HLine);
        coluna->addWidget(divisor);
        montarRodape(coluna);

        if (inicial) {
            // The script's title fills the subject only when it is a string; a missing title or
            // another type leaves the field empty.
            if (auto it = inicial->find("titulo"); it != inicial->end() && it->is_string())
                assunto_->setText(QString::fromStdString(it->get<std::string>()));
            usarRoteiro(*inicial);
        }
        atualizar();
    }

    ~TelaDoExplicativo() override {
        // A worker still running stops at its next check; it holds no part of the screen.
        if (cancelar_) cancelar_->cancel();
    }

    // While a task runs the cancel key and "Cancelar" stop it; otherwise they close.
    void reject() override {
        // Cancelling does not close the screen. andamento_ stays set until the task reports its
        // end to terminar, so a further press just asks to cancel again, and the next one after
        // that end closes the dialog.
        if (andamento_) {
            if (cancelar_) cancelar_->cancel();
            andamento_ = "Cancelando…";
            atualizar();
            return;
        }
        QDialog::reject();
    }

    // Replaces the current script and its rows with the given ones, whether pasted, written by the
    // AI or passed at opening. The script is stored as it came, and the rows hold the text being
    // edited until completo joins the two.
    void usarRoteiro(const Json& roteiro) {
        roteiro_ = roteiro;
        // Deleting the row widget takes its label and field with it. The list is cleared at once
        // because its pointers are dead after that.
        for (auto& l : linhas_) delete l.fala->parentWidget();
        linhas_.clear();
        const Json* cenas = roteiro.is_object() && roteiro.contains("cenas") ? &roteiro["cenas"] : nullptr;
        // All or nothing: a single scene that is not an object means no rows at all, because rows
        // and scenes must match by index. completo then finds different counts and returns
        // nothing, which keeps the create button disabled.
        bool todas = cenas && cenas->is_array();
        if (todas)
            for (const auto& c : *cenas) todas = todas && c.is_object();
        if (todas) {
            for (const auto& c : *cenas) {
                // The type is checked before reading, since get would throw on a number or null. A
                // scene without a usable "tipo" or "fala" still gets its row, with that part
                // empty.
                const std::string tipo = c.contains("tipo") && c["tipo"].is_string() ? c["tipo"].get<std::string>() : "";
                const std::string fala = c.contains("fala") && c["fala"].is_string() ? c["fala"].get<std::string>() : "";
                auto* linha = new QWidget(roteiroSecao_);
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(0, 0, 0, 0);
                // The label falls back to the raw type when sceneNames has no entry for it, so an
                // unfamiliar scene can still be told apart and edited.
                std::string nome = tipo;
                for (const auto& [t, n] : Explainer::sceneNames())
                    if (t == tipo) nome = n;
                auto* rotulo = new QLabel(QString::fromStdString(nome), linha);
                rotulo->setFont(sistema(11, QFont::Bold));
                rotulo->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
                rotulo->setFixedWidth(82);
                auto* campoFala = new QLineEdit(QString::fromStdString(fala), linha);
                campoFala->setPlaceholderText("O que a narração diz nesta cena");
                // Connected after the constructor has set the text, so building the rows does not
                // run atualizar once per scene; the single call at the end covers them all.
                connect(campoFala, &QLineEdit::textChanged, this, [this] { atualizar(); });
                h->addWidget(rotulo);
                h->addWidget(campoFala, 1);
                roteiroSecao_->corpo()->addWidget(linha);
                linhas_.push_back({tipo, campoFala});
            }
        }
        atualizar();
    }

    // Returns a copy of the script with the edited lines written in, leaving roteiro_ as it was
    // loaded. Everything else in each scene passes through untouched. It returns nothing when
    // there is no script, when "cenas" is not an array or when its size differs from the number of
    // rows.
    std::optional<Json> completo() const {
        if (!roteiro_ || !roteiro_->is_object() || !roteiro_->contains("cenas")) return std::nullopt;
        Json out = *roteiro_;
        Json& cenas = out["cenas"];
        if (!cenas.is_array() || cenas.size() != linhas_.size()) return std::nullopt;
        for (std::size_t i = 0; i < linhas_.size(); ++i) {
            if (!cenas[i].is_object()) return std::nullopt;
            // Assigning by key also creates "fala" in a scene that came without it.
            cenas[i]["fala"] = linhas_[i].fala->text().toStdString();
        }
        return out;
    }

    // Splits on the space character and skips empty parts, so "Oi,  tudo bem" with a double space
    // counts 3. Punctuation standing alone between spaces counts as a word.
    int palavras() const {
        int n = 0;
        for (const auto& l : linhas_) n += int(l.fala->text().split(' ', Qt::SkipEmptyParts).size());
        return n;
    }

private:
    // Makes a field inside the section, which owns it. With adicionar false the caller places it,
    // as montarSobre does to put the call word on one line with the button.
    QLineEdit* campo(const char* placeholder, Secao* secao, const char* nome, bool adicionar = true) {
        auto* c = new QLineEdit(secao);
        c->setPlaceholderText(placeholder);
        c->setObjectName(nome);
        if (adicionar) secao->corpo()->addWidget(c);
        return c;
    }

    void montarSobre(QWidget* conteudo) {
        auto* sobre = new Secao("1. Sobre o que é", conteudo);
        assunto_ = campo("Assunto (ex.: por que o cliente vai no concorrente)", sobre, "assunto");
        negocio_ = campo("Seu negócio ou nicho (ex.: clínica odontológica)", sobre, "negocio");
        auto* linha = new QHBoxLayout;
        palavra_ = campo("Palavra da chamada", sobre, "palavra", false);
        palavra_->setText("QUERO");
        palavra_->setFixedWidth(180);
        palavra_->setToolTip("A palavra que a pessoa comenta (\"Comenta QUERO…\"). Use a mesma da sua automação de "
                             "comentários.");
        escrever_ = new BotaoDoPainel("Escrever roteiro", sobre);
        escrever_->setObjectName("escrever");
        escrever_->setToolTip("A IA escreve as falas e escolhe as cenas. Ela vem do Claude da sua chave nas Configurações, "
                              "da IA da sua conta TOVIK ou do modelo local do computador, nessa ordem.");
        linha->addWidget(palavra_);
        linha->addStretch(1);
        linha->addWidget(escrever_);
        sobre->corpo()->addLayout(linha);

        // The paste box, folded away until asked for.
        auto* revelar = new Revelar("Colar roteiro pronto (JSON do motor)", sobre);
        revelar->setObjectName("revelarColado");
        auto* dobra = new QWidget(sobre);
        dobra->setObjectName("dobraColado");
        auto* dentro = new QVBoxLayout(dobra);
        dentro->setContentsMargins(20, 0, 0, 0);
        dentro->setSpacing(8);
        colado_ = new QPlainTextEdit(dobra);
        colado_->setObjectName("colado");
        colado_->setFont(QFont("monospace", 10));
        colado_->setFixedHeight(110);
        auto* usar = new BotaoDoPainel("Usar este roteiro", dobra);
        usar->setObjectName("usar");
        dentro->addWidget(colado_);
        dentro->addWidget(usar, 0, Qt::AlignLeft);
        // The fold starts hidden to agree with the unchecked button, whose chevron points right.
        // After that the toggled signal carries the state straight into setVisible.
        dobra->setVisible(false);
        sobre->corpo()->addWidget(revelar, 0, Qt::AlignLeft);
        sobre->corpo()->addWidget(dobra);
        blocos_->addWidget(sobre);

        connect(revelar, &QAbstractButton::toggled, dobra, &QWidget::setVisible);
        // Only the subject refreshes the screen as it is typed, because the write button's state
        // depends on it. The business and the call word are read when escrever runs.
        connect(assunto_, &QLineEdit::textChanged, this, [this] { atualizar(); });
        connect(escrever_, &QAbstractButton::clicked, this, [this] { escrever(); });
        connect(usar, &QAbstractButton::clicked, this, [this] { colar(); });
    }

    // Builds both ways of narrating, one block each, and leaves it to atualizar to show the one
    // that matches the chosen segment. The signals are connected last, after the starting values
    // are set.
    void montarNarracao(QWidget* conteudo) {
        narracao_ = new Secao("3. Narração", conteudo);
        auto* trilho = new Segmentos(narracao_, 24);
        trilho->setFixedWidth(300);
        vozDaIA_ = trilho->adicionar("Voz da IA");
        vozDaIA_->setObjectName("vozDaIA");
        minhaVoz_ = trilho->adicionar("Minha voz (arquivo)");
        minhaVoz_->setObjectName("minhaVoz");
        vozDaIA_->setChecked(true);
        narracao_->corpo()->addWidget(trilho);

        // The account's voice.
        blocoIA_ = new QWidget(narracao_);
        auto* ia = new QVBoxLayout(blocoIA_);
        ia->setContentsMargins(0, 0, 0, 0);
        ia->setSpacing(6);
        auto* linhaVoz = new QHBoxLayout;
        auto* rotuloVoz = new QLabel("Voz", blocoIA_);
        rotuloVoz->setFixedWidth(40);
        voz_ = new QComboBox(blocoIA_);
        voz_->setObjectName("voz");
        // This makes 254 px: with the 40 px label and the 6 px gap the row is as wide as the 300
        // px rail above it.
        voz_->setFixedWidth(300 - 40 - 6);
        // The visible text is the voice's name and the item's data is its id. vozEscolhida reads
        // the id back, and that is what gets saved and sent to the render.
        for (const auto& v : Explainer::voices()) voz_->addItem(v.nome, QString(v.id));
        const std::string guardada = ed_.explainer().savedVoice();
        // findData gives -1 for a voice that is no longer in the list, and the box then stays on
        // its first entry. The saving signal is not connected yet, so restoring the choice does
        // not write it back.
        if (int i = voz_->findData(QString::fromStdString(guardada)); i >= 0) voz_->setCurrentIndex(i);
        linhaVoz->addWidget(rotuloVoz);
        linhaVoz->addWidget(voz_);
        linhaVoz->addStretch(1);
        ia->addLayout(linhaVoz);
        auto* nota = new QLabel("Voz natural, no ritmo de uma conversa, feita pela IA da sua conta TOVIK.", blocoIA_);
        nota->setFont(sistema(11));
        nota->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        ia->addWidget(nota);
        narracao_->corpo()->addWidget(blocoIA_);

        // The user's own recording.
        blocoArquivo_ = new QWidget(narracao_);
        auto* arquivo = new QVBoxLayout(blocoArquivo_);
        arquivo->setContentsMargins(0, 0, 0, 0);
        arquivo->setSpacing(8);
        auto* explica = new QLabel("Grave lendo o texto abaixo, no seu ritmo (celular ou computador), e escolha o "
                                   "arquivo. As cenas acompanham a sua fala.",
                                   blocoArquivo_);
        explica->setObjectName("explica");
        explica->setWordWrap(true);
        explica->setFont(sistema(12));
        explica->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        arquivo->addWidget(explica);
        // Its text comes from atualizar, which joins the lines as currently edited. The copy
        // button takes the same text, so what is read aloud matches the rows.
        textoDaNarracao_ = new QLabel(blocoArquivo_);
        textoDaNarracao_->setObjectName("narracao");
        textoDaNarracao_->setWordWrap(true);
        textoDaNarracao_->setFont(sistema(12));
        textoDaNarracao_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        textoDaNarracao_->setMargin(8);
        textoDaNarracao_->setStyleSheet(QString("background: %1; border-radius: 6px;").arg(Marca::superficie2.name()));
        arquivo->addWidget(textoDaNarracao_);
        auto* botoes = new QHBoxLayout;
        auto* copiar = new BotaoDoPainel("Copiar texto", blocoArquivo_);
        audioBotao_ = new BotaoDoPainel("Escolher áudio…", blocoArquivo_);
        audioBotao_->setObjectName("audio");
        botoes->addWidget(copiar);
        botoes->addWidget(audioBotao_);
        botoes->addStretch(1);
        arquivo->addLayout(botoes);
        narracao_->corpo()->addWidget(blocoArquivo_);

        legenda_ = new QCheckBox("Legenda desenhada no vídeo (branca com contorno, poucas palavras por vez)", narracao_);
        legenda_->setChecked(true);
        narracao_->corpo()->addWidget(legenda_);
        blocos_->addWidget(narracao_);

        // clicked comes from a press and not from setChecked. The check made above, before the
        // footer exists, therefore does not reach atualizar.
        for (QAbstractButton* segmento : {vozDaIA_, minhaVoz_})
            connect(segmento, &QAbstractButton::clicked, this, [this] { atualizar(); });
        connect(voz_, &QComboBox::currentIndexChanged, this, [this] {
            ed_.explainer().saveVoice(vozEscolhida());
        });
        connect(copiar, &QAbstractButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(textoDaNarracao_->text()); });
        connect(audioBotao_, &QAbstractButton::clicked, this, [this] { escolherAudio(); });
    }

    void montarRodape(QVBoxLayout* coluna) {
        auto* rodape = new QHBoxLayout;
        rodape->setContentsMargins(14, 14, 14, 14);
        rodape->setSpacing(8);
        girador_ = new Girando(this, 16, Marca::texto2, 2, 100);
        girador_->setFundo(Marca::bordaForte);
        girador_->setObjectName("girador");
        estado_ = new QLabel(this);
        estado_->setObjectName("estado");
        estado_->setWordWrap(true);
        estado_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rodape->addWidget(girador_);
        rodape->addWidget(estado_, 1);
        botaoCancelar_ = new BotaoDoPainel("Cancelar", this);
        botaoCancelar_->setObjectName("cancelar");
        criar_ = new BotaoPrincipal("Criar vídeo", this);
        criar_->setObjectName("criar");
        rodape->addWidget(botaoCancelar_);
        rodape->addWidget(criar_);
        coluna->addLayout(rodape);
        // Goes through reject(), so the button and the Escape key share one rule: stop a running
        // task, otherwise close.
        connect(botaoCancelar_, &QAbstractButton::clicked, this, [this] { reject(); });
        connect(criar_, &QAbstractButton::clicked, this, [this] { criar(); });
    }

    std::string vozEscolhida() const { return voz_->currentData().toString().toStdString(); }
    bool comMinhaVoz() const { return minhaVoz_->isChecked(); }

    // Brings every section in line with the fields. It is called after each change and changes no
    // field itself, so calling it once too often does no harm. The footer widgets must exist
    // before the first call.
    void atualizar() {
        const bool temCenas = !linhas_.empty();
        const int n = palavras();
        roteiroSecao_->setVisible(temCenas);
        narracao_->setVisible(temCenas);
        blocoIA_->setVisible(!comMinhaVoz());
        blocoArquivo_->setVisible(comMinhaVoz());
        // The search also goes into the scene rows, whose labels are QLabels too. The parent check
        // makes sure that the section's own title is the one rewritten.
        if (auto* t = roteiroSecao_->findChild<QLabel*>(); t && t->parentWidget() == roteiroSecao_)
            t->setText(QString("2. Roteiro (%1 palavras, cerca de %2 s)").arg(n).arg(int(n / 2.6)));
        escrever_->setText(temCenas ? "Escrever outro" : "Escrever roteiro");
        escrever_->setEnabled(!assunto_->text().trimmed().isEmpty() && !andamento_);
        std::string narrado;
        if (auto c = completo()) narrado = Explainer::narrationText(*c);
        textoDaNarracao_->setText(QString::fromStdString(narrado));
        audioBotao_->setText(audio_.empty() ? "Escolher áudio…"
                                            : QString::fromStdString(std::filesystem::path(audio_).filename().string()));
        // Creating needs a script that matches its rows, an audio file if the user's own voice is
        // chosen, and no task running. criar repeats these checks before it starts.
        criar_->setEnabled(completo().has_value() && (!comMinhaVoz() || !audio_.empty()) && !andamento_);
        girador_->setVisible(andamento_.has_value());
        // Progress wins over an error, and with neither the line is blank.
        if (andamento_) {
            estado_->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
            estado_->setText(QString::fromStdString(*andamento_));
        } else if (erro_) {
            estado_->setStyleSheet(QString("color: %1").arg(Marca::perigo.name()));
            estado_->setText(QString::fromStdString(*erro_));
        } else {
            estado_->clear();
        }
    }

    // Shows a worker's progress, unless a cancel is already on its way.
    void mostrar(const std::string& texto) {
        // The first test also drops a step that arrives after terminar has cleared andamento_;
        // storing it would make the screen look busy again with no task to end it.
        if (!andamento_ || (cancelar_ && cancelar_->cancelled())) return;
        andamento_ = texto;
        atualizar();
    }

    // Starts a task of the explainer with `inicio` in the footer; its steps
    // show there, a failure in red, a cancelled task nothing.
    CancelToken comecar(const std::string& inicio) {
        erro_.reset();
        andamento_ = inicio;
        CancelToken cancelar;
        // The screen keeps one copy of the token and the task gets the other. Cancelling through
        // cancelar_ has to be seen by the task, so the two copies must share one state.
        cancelar_ = cancelar;
        atualizar();
        return cancelar;
    }
    Explainer::Step passos() {
        return [this](const std::string& texto) { mostrar(texto); };
    }
    // The task's end: false when it was cancelled or failed (shown).
    bool terminar(const Explainer::End& fim) {
        // Both are cleared before atualizar, which enables the buttons again only when andamento_
        // is empty. After a cancel erro_ stays as comecar left it, empty, so the footer goes
        // blank.
        andamento_.reset();
        cancelar_.reset();
        if (!fim.cancelled) erro_ = fim.erro;
        atualizar();
        return !fim.cancelled && !fim.erro;
    }

    void colar() {
        // Through the one reader: a pasted text nested thousands deep is refused
        // before anything copies or walks it.
        std::optional<Json> value = answerJson(colado_->toPlainText().toStdString());
        // Text that does not parse, or parses to something other than an object, shows the message
        // and leaves the current script and its rows alone.
        if (!value || !value->is_object()) {
            erro_ = "Esse texto não é um JSON de roteiro.";
            atualizar();
            return;
        }
        usarRoteiro(*value);
    }

    void escrever() {
        const std::string assunto = assunto_->text().toStdString(), negocio = negocio_->text().toStdString(),
                          palavra = palavra_->text().toStdString();
        CancelToken cancelar = comecar("Escrevendo o roteiro…");
        ed_.explainer().writeScript(assunto, negocio, palavra, cancelar, this, passos(),
                                    [this](const Explainer::End& fim, std::optional<Json> roteiro) {
                                        // The script is dereferenced only after terminar returns
                                        // true, so a task that ends without error or cancel must
                                        // deliver one. On any other end the script already on
                                        // screen stays.
                                        if (terminar(fim)) usarRoteiro(*roteiro);
                                    });
    }

    void escolherAudio() {
        auto* dialog = new QFileDialog(this, "Escolher áudio", QString(),
                                       "Áudio ou vídeo (*.wav *.mp3 *.m4a *.caf *.aac *.aif *.aiff *.ogg *.flac *.mp4 *.mov)");
        // The chooser is opened without blocking and deletes itself when closed. Leaving it
        // without a choice emits no fileSelected, so the earlier audio_ is kept.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
            audio_ = file.toStdString();
            atualizar();
        });
        dialog->open();
    }

    void criar() {
        auto roteiro = completo();
        if (!roteiro || andamento_) return;
        const bool propria = comMinhaVoz();
        if (propria && audio_.empty()) return;
        // An empty optional tells the render to use the account's voice; a path means the user's
        // recording. The choice follows the segment, so a file picked earlier is left out once the
        // AI voice is selected again.
        std::optional<std::string> audio;
        if (propria) audio = audio_;
        CancelToken cancelar = comecar("Preparando…");
        ed_.explainer().render(*roteiro, audio, vozEscolhida(), legenda_->isChecked(), cancelar, this, passos(),
                               [this](const Explainer::End& fim) {
                                   // Success closes with accept() and not reject(). After a
                                   // failure the screen stays open with the lines intact, ready
                                   // for another try.
                                   if (terminar(fim)) accept();
                               });
    }

    Editor& ed_;
    QVBoxLayout* blocos_;
    QLineEdit *assunto_, *negocio_, *palavra_;
    QPlainTextEdit* colado_;
    BotaoDeTexto *escrever_, *audioBotao_, *botaoCancelar_, *criar_;
    Secao *roteiroSecao_, *narracao_;
    QAbstractButton *vozDaIA_, *minhaVoz_;
    QComboBox* voz_;
    QWidget *blocoIA_, *blocoArquivo_;
    Girando* girador_;
    QLabel *textoDaNarracao_, *estado_;
    QCheckBox* legenda_;
    // Runs parallel to the "cenas" of roteiro_: same length, same order. usarRoteiro rebuilds both
    // together, and adding, removing or moving rows alone would break completo.
    std::vector<LinhaDeCena> linhas_;
    std::optional<Json> roteiro_;
    std::string audio_;
    // andamento_ is both the footer text and the sign that a task is running. erro_ holds the last
    // failure and is cleared when a task starts.
    std::optional<std::string> andamento_, erro_;
    std::optional<CancelToken> cancelar_;
};

}  // namespace explicativo

// The script is copied, so the caller's Json need not outlive this call; a null pointer opens the
// screen with no script.
QDialog* makeExplicativoSheet(Editor& ed, QWidget* parent, const Json* inicial) {
    return new explicativo::TelaDoExplicativo(ed, inicial ? std::optional<Json>(*inicial) : std::nullopt, parent);
}

}  // namespace tovik::ui
