// The explainer screen: a subject for the AI (or a pasted engine script),
// the lines of each scene to edit, the narration file, the captions switch,
// and the render that saves the movie and opens it as a new project.
#include "ai/explainer_draft.h"
#include "document/json_coding.h"
#include "editor/editor.h"
#include "editor/explicativo_render.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"
#include "ui/controls.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/screens.h"
#include "ui/sound_controls.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace tovik::ui {

namespace explicativo {

struct LinhaDeCena {
    std::string tipo;
    QLineEdit* fala;
};

// The state is the script as received, one editable line per scene, the audio path, and the
// progress and error texts. Handlers change that state and then call atualizar(), which derives
// every label, visibility and enabled flag from it.
class TelaDoExplicativo : public QDialog {
public:
    // The widgets are all built before the signals are connected, and a script given at the start
    // is loaded last, because usarRoteiro and atualizar touch nearly all of them.
    TelaDoExplicativo(Editor& ed, std::optional<Json> inicial, QWidget* parent) : QDialog(parent), ed_(ed) {
        setWindowTitle("Vídeo explicativo");
        setObjectName("explicativo");
        setFixedSize(640, 720);
        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        auto* rolagem = new QScrollArea(this);
        rolagem->setWidgetResizable(true);
        rolagem->setFrameShape(QFrame::NoFrame);
        auto* conteudo = new QWidget(rolagem);
        blocos_ = new QVBoxLayout(conteudo);
        blocos_->setContentsMargins(20, 20, 20, 20);
        blocos_->setSpacing(16);
        rolagem->setWidget(conteudo);
        coluna->addWidget(rolagem, 1);

        auto* titulo = new QLabel("Vídeo explicativo", conteudo);
        titulo->setFont(sistema(22, QFont::Bold));
        auto* sub = new QLabel("Animação no estilo dos Reels de explicação: personagens, celular na mão e cards se "
                               "mexendo junto com a narração.",
                               conteudo);
        sub->setWordWrap(true);
        sub->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        blocos_->addWidget(titulo);
        blocos_->addWidget(sub);

        auto* sobre = new Secao("1. Sobre o que é", conteudo);
        assunto_ = campo("Assunto (ex.: por que o cliente vai no concorrente)", sobre, "assunto");
        negocio_ = campo("Seu negócio ou nicho (ex.: clínica odontológica)", sobre, "negocio");
        auto* linha = new QHBoxLayout;
        // Not added to the section's column, because it shares a row with the write button.
        palavra_ = campo("Palavra da chamada", sobre, "palavra", false);
        palavra_->setText("QUERO");
        palavra_->setFixedWidth(180);
        palavra_->setToolTip("A palavra que a pessoa comenta (\"Comenta QUERO…\"). Use a mesma da sua automação de "
                             "comentários.");
        escrever_ = new BotaoDoPainel("Escrever roteiro", sobre);
        escrever_->setObjectName("escrever");
        escrever_->setToolTip("A IA escreve as falas e escolhe as cenas: o Claude da sua chave nos Ajustes ou o "
                              "modelo local do computador.");
        linha->addWidget(palavra_);
        linha->addStretch(1);
        linha->addWidget(escrever_);
        sobre->corpo()->addLayout(linha);
        auto* rotuloColar = new QLabel("Colar roteiro pronto (JSON do motor)", sobre);
        rotuloColar->setFont(sistema(12));
        colado_ = new QPlainTextEdit(sobre);
        colado_->setObjectName("colado");
        colado_->setFont(QFont("monospace", 10));
        colado_->setFixedHeight(110);
        auto* usar = new BotaoDoPainel("Usar este roteiro", sobre);
        usar->setObjectName("usar");
        sobre->corpo()->addWidget(rotuloColar);
        sobre->corpo()->addWidget(colado_);
        sobre->corpo()->addWidget(usar, 0, Qt::AlignLeft);
        blocos_->addWidget(sobre);

        roteiroSecao_ = new Secao("2. Roteiro", conteudo);
        roteiroSecao_->setObjectName("roteiro");
        blocos_->addWidget(roteiroSecao_);

        narracao_ = new Secao("3. Narração", conteudo);
        auto* explica = narracao_->legenda(
            "Grave lendo o texto abaixo, no seu ritmo (celular ou computador), e escolha o arquivo. As cenas "
            "acompanham a sua fala. A voz da IA pela conta TOVIK não está disponível nesta versão.");
        explica->setObjectName("explica");
        textoDaNarracao_ = new QLabel(narracao_);
        textoDaNarracao_->setObjectName("narracao");
        textoDaNarracao_->setWordWrap(true);
        textoDaNarracao_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        textoDaNarracao_->setMargin(8);
        textoDaNarracao_->setStyleSheet(QString("background: %1; border-radius: 6px;").arg(Marca::superficie2.name()));
        narracao_->corpo()->addWidget(textoDaNarracao_);
        auto* botoes = new QHBoxLayout;
        auto* copiar = new BotaoDoPainel("Copiar texto", narracao_);
        audioBotao_ = new BotaoDoPainel("Escolher áudio…", narracao_);
        audioBotao_->setObjectName("audio");
        botoes->addWidget(copiar);
        botoes->addWidget(audioBotao_);
        botoes->addStretch(1);
        narracao_->corpo()->addLayout(botoes);
        legenda_ = new QCheckBox("Legenda desenhada no vídeo (branca com contorno, poucas palavras por vez)", narracao_);
        legenda_->setChecked(true);
        narracao_->corpo()->addWidget(legenda_);
        blocos_->addWidget(narracao_);
        blocos_->addStretch(1);

        auto* divisor = new QFrame(this);
        divisor->setFrameShape(QFrame::HLine);
        coluna->addWidget(divisor);
        auto* rodape = new QHBoxLayout;
        rodape->setContentsMargins(14, 14, 14, 14);
        estado_ = new QLabel(this);
        estado_->setObjectName("estado");
        estado_->setWordWrap(true);
        // Selectable, so that an error message can be copied.
        estado_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        rodape->addWidget(estado_, 1);
        cancelar_ = new BotaoDoPainel("Cancelar", this);
        cancelar_->setShortcut(Qt::Key_Escape);
        criar_ = new BotaoPrincipal("Criar vídeo", this);
        criar_->setObjectName("criar");
        rodape->addWidget(cancelar_);
        rodape->addWidget(criar_);
        coluna->addLayout(rodape);

        // Only the subject is watched here, as it decides whether a script can be written; the
        // other two fields are read when the writing starts.
        connect(assunto_, &QLineEdit::textChanged, this, [this] { atualizar(); });
        connect(escrever_, &QAbstractButton::clicked, this, [this] { escrever(); });
        connect(usar, &QAbstractButton::clicked, this, [this] { colar(); });
        // Takes the text from the label, which atualizar() rebuilds after each edit of a line, so
        // the copy matches the lines on screen.
        connect(copiar, &QAbstractButton::clicked, this,
                [this] { QGuiApplication::clipboard()->setText(textoDaNarracao_->text()); });
        connect(audioBotao_, &QAbstractButton::clicked, this, [this] { escolherAudio(); });
        connect(cancelar_, &QAbstractButton::clicked, this, [this] { reject(); });
        connect(criar_, &QAbstractButton::clicked, this, [this] { criar(); });
        // usarRoteiro refreshes the screen itself; the call after it covers a start without a
        // script.
        if (inicial) usarRoteiro(*inicial);
        atualizar();
    }

    // Replaces the script and rebuilds the rows. The script is stored whole, as completo() later
    // writes the edited lines back into it.
    void usarRoteiro(const Json& roteiro) {
        roteiro_ = roteiro;
        // Deleting the row widget takes its label and field with it and removes it from the
        // layout. The list is cleared right after, before anything reads the dangling pointers.
        for (auto& l : linhas_) delete l.fala->parentWidget();
        linhas_.clear();
        const Json* cenas = roteiro.is_object() && roteiro.contains("cenas") ? &roteiro["cenas"] : nullptr;
        // All or nothing: completo() pairs rows and scenes by position, so leaving out a single
        // bad scene would shift the lines after it. If one scene is not an object, no rows are
        // made.
        bool todas = cenas && cenas->is_array();
        if (todas)
            for (const auto& c : *cenas) todas = todas && c.is_object();
        if (todas) {
            for (const auto& c : *cenas) {
                // A missing or non-text value becomes empty instead of throwing.
                const std::string tipo = c.contains("tipo") && c["tipo"].is_string() ? c["tipo"].get<std::string>() : "";
                const std::string fala = c.contains("fala") && c["fala"].is_string() ? c["fala"].get<std::string>() : "";
                auto* linha = new QWidget(roteiroSecao_);
                auto* h = new QHBoxLayout(linha);
                h->setContentsMargins(0, 0, 0, 0);
                // A kind without an entry in the names table is shown as it is written in the
                // script.
                std::string nome = tipo;
                for (const auto& [t, n] : Explicativo::nomes())
                    if (t == tipo) nome = n;
                auto* rotulo = new QLabel(QString::fromStdString(nome), linha);
                rotulo->setFont(sistema(11, QFont::Bold));
                rotulo->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
                rotulo->setFixedWidth(82);
                auto* campoFala = new QLineEdit(QString::fromStdString(fala), linha);
                campoFala->setPlaceholderText("O que a narração diz nesta cena");
                // Connected after the field got its text, so filling the rows does not trigger a
                // refresh for each one.
                connect(campoFala, &QLineEdit::textChanged, this, [this] { atualizar(); });
                h->addWidget(rotulo);
                h->addWidget(campoFala, 1);
                roteiroSecao_->corpo()->addWidget(linha);
                linhas_.push_back({tipo, campoFala});
            }
        }
        atualizar();
    }

    // The script with the lines as edited, or nothing when it does not match the rows. Works on a
    // copy, so roteiro_ keeps the lines it came with, and only "fala" is replaced in each scene.
    std::optional<Json> completo() const {
        if (!roteiro_ || !roteiro_->is_object() || !roteiro_->contains("cenas")) return std::nullopt;
        Json out = *roteiro_;
        Json& cenas = out["cenas"];
        // The sizes differ when usarRoteiro refused the scenes and made no rows; indexing would
        // then run past the list.
        if (!cenas.is_array() || cenas.size() != linhas_.size()) return std::nullopt;
        for (std::size_t i = 0; i < linhas_.size(); ++i) {
            if (!cenas[i].is_object()) return std::nullopt;
            cenas[i]["fala"] = linhas_[i].fala->text().toStdString();
        }
        return out;
    }

    // Counts the pieces between spaces over all rows, so "a  b" is two words.
    int palavras() const {
        int n = 0;
        for (const auto& l : linhas_)
            for (const auto& piece : l.fala->text().split(' ', Qt::SkipEmptyParts)) n += piece.isEmpty() ? 0 : 1;
        return n;
    }

private:
    // Makes a text field owned by the section. With adicionar false the caller has to place it in
    // a layout.
    QLineEdit* campo(const char* placeholder, Secao* secao, const char* nome, bool adicionar = true) {
        auto* c = new QLineEdit(secao);
        c->setPlaceholderText(placeholder);
        c->setObjectName(nome);
        if (adicionar) secao->corpo()->addWidget(c);
        return c;
    }

    // The one place that turns state into what is shown. It changes no state, so it can be called
    // after any step, including from each keystroke in a scene's line.
    void atualizar() {
        const bool temCenas = !linhas_.empty();
        const int n = palavras();
        roteiroSecao_->setVisible(temCenas);
        narracao_->setVisible(temCenas);
        // findChild also looks inside the rows, so the parent is checked to be sure this is the
        // section's own title. The time is the word count over 2.6, cut to whole seconds: 30 words
        // give 11.
        if (auto* t = roteiroSecao_->findChild<QLabel*>(); t && t->parentWidget() == roteiroSecao_)
            t->setText(QString("2. Roteiro (%1 palavras, cerca de %2 s)").arg(n).arg(int(n / 2.6)));
        escrever_->setText(temCenas ? "Escrever outro" : "Escrever roteiro");
        // A subject of blanks counts as empty, and a second request cannot start while one is
        // running.
        escrever_->setEnabled(!assunto_->text().trimmed().isEmpty() && !andamento_);
        std::string narrado;
        if (auto c = completo()) {
            // This runs while the user types, so a script the engine refuses leaves the narration
            // text empty instead of raising an error here.
            try {
                narrado = Explicativo::narracao(*c);
            } catch (const std::exception&) {
            }
        }
        textoDaNarracao_->setText(QString::fromStdString(narrado));
        audioBotao_->setText(audio_.empty() ? "Escolher áudio…"
                                            : QString::fromStdString(std::filesystem::path(audio_).filename().string()));
        // Needs a script that matches its rows, a chosen audio file and no work under way.
        criar_->setEnabled(completo().has_value() && !audio_.empty() && !andamento_);
        cancelar_->setEnabled(!andamento_);
        // Progress comes before an error, and with neither the line is empty.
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

    void colar() {
        // With exceptions turned off, broken JSON gives a discarded value, which is not an object
        // either, so one test covers both cases. The script in use stays as it was.
        Json value = Json::parse(colado_->toPlainText().toStdString(), nullptr, false);
        if (!value.is_object()) {
            erro_ = "O texto colado não é um roteiro em JSON.";
            atualizar();
            return;
        }
        erro_.reset();
        usarRoteiro(value);
    }

    // Asks for a draft on a worker thread and loads it when it arrives. Setting andamento_ before
    // the refresh is what disables the buttons during the wait.
    void escrever() {
        erro_.reset();
        andamento_ = "Escrevendo o roteiro…";
        atualizar();
        // The fields are read here because widgets belong to the interface thread; the worker gets
        // copies of the strings.
        const std::string assunto = assunto_->text().toStdString(), negocio = negocio_->text().toStdString(),
                          palavra = palavra_->text().toStdString();
        auto* watcher = new QFutureWatcher<std::string>(this);
        // Connected before setFuture, so a very fast result is not missed. The handler runs on the
        // dialog's thread and may touch the widgets.
        connect(watcher, &QFutureWatcher<std::string>::finished, this, [this, watcher, palavra] {
            watcher->deleteLater();
            andamento_.reset();
            try {
                // result() rethrows what the worker threw, so it sits inside the try together with
                // the parsing and decoding. On failure the earlier script stays.
                const std::string draft = watcher->result();
                usarRoteiro(Explicativo::roteiro(Explicativo::Rascunho::decode(Json::parse(draft)), palavra));
            } catch (const std::exception& e) {
                erro_ = e.what();
            }
            atualizar();
        });
        // The draft crosses the threads as JSON text and is parsed again on arrival.
        watcher->setFuture(QtConcurrent::run([=] {
            return AI::explainerDraft(assunto, negocio, palavra, AI::Providers::standard()).dump();
        }));
    }

    // open() returns at once and the dialog deletes itself on closing. fileSelected comes only
    // with a choice, so cancelling keeps the earlier file.
    void escolherAudio() {
        auto* dialog = new QFileDialog(this, "Escolher áudio", QString(), "Áudio (*.wav *.mp3 *.m4a *.caf *.aac *.ogg *.flac)");
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
            audio_ = file.toStdString();
            atualizar();
        });
        dialog->open();
    }

    // Builds the movie from the edited script and the audio. On success the project is loaded and
    // the dialog closes; on failure it stays open with the rows and the file kept, so the user can
    // try again.
    void criar() {
        auto roteiro = completo();
        // Checks again what the button's enabled state already asks for, since both values are
        // used below without another test.
        if (!roteiro || audio_.empty()) return;
        erro_.reset();
        andamento_ = "Ouvindo a narração…";
        atualizar();
        // The engine's calls stay on this thread; the frames are drawn on the
        // page line while this waits.
        try {
            auto feito = Explicativo::fazer(*roteiro, audio_, legenda_->isChecked(), {});
            andamento_.reset();
            ed_.load(Url::file(feito.string()));
            // Accepted only after the load returned; an exception from either step goes to the
            // handler below and leaves the dialog open.
            accept();
            return;
        } catch (const std::exception& e) {
            erro_ = e.what();
        }
        // Cleared before the refresh, as progress would hide the error and keep the buttons
        // disabled.
        andamento_.reset();
        atualizar();
    }

    Editor& ed_;
    QVBoxLayout* blocos_;
    QLineEdit *assunto_, *negocio_, *palavra_;
    QPlainTextEdit* colado_;
    BotaoDeTexto *escrever_, *audioBotao_, *cancelar_, *criar_;
    Secao *roteiroSecao_, *narracao_;
    QLabel *textoDaNarracao_, *estado_;
    QCheckBox* legenda_;
    std::vector<LinhaDeCena> linhas_;
    std::optional<Json> roteiro_;
    std::string audio_;
    // Set means work is under way, or the last step failed; absence is the idle state. Each new
    // attempt clears the error first.
    std::optional<std::string> andamento_, erro_;
};

}  // namespace explicativo

// The script is copied, so the caller's Json need not outlive this call; null opens an empty
// screen. The dialog is returned without being shown.
QDialog* makeExplicativoSheet(Editor& ed, QWidget* parent, const Json* inicial) {
    return new explicativo::TelaDoExplicativo(ed, inicial ? std::optional<Json>(*inicial) : std::nullopt, parent);
}

}  // namespace tovik::ui
