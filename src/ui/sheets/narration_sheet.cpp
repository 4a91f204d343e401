// The narration sheet: a text for the computer's voice to speak, the voice
// and its speed, a spoken preview, and the command that puts the narration
// into the video at the playhead. Its second section starts a microphone
// voice-over instead. The sheet records nothing itself.
#include "editor/editor.h"
#include "editor/recording.h"
#include "platform/defaults/defaults.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/screens.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace tovik::ui {

namespace narracao {

// The slider's ends. The speed used when none is stored, 0.5, lies exactly halfway between them.
constexpr double kVelocidadeMinima = 0.35;
constexpr double kVelocidadeMaxima = 0.65;

// Voice and speed are saved as soon as the user changes them, so Cancelar does not undo them; the
// text is not saved. The preview and the insertion both take the voice from the settings and the
// speed from the slider.
class FolhaDeNarracao : public Folha {
public:
    FolhaDeNarracao(Editor& ed, QWidget* parent) : Folha(parent), ed_(ed), previa_(new VozDePrevia(this)) {
        setWindowTitle("Narração");
        setObjectName("narracao");
        setFixedWidth(500);
        // Read once, when the sheet is built. It selects the voices listed and goes with each
        // preview request; a project without a language counts as pt-BR.
        const std::string idioma = ed.project().language.value_or("pt-BR");
        // Handlers below capture this reference, so the settings object must outlive the sheet.
        Defaults& defaults = *ed.services().defaults;

        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(0, 0, 0, 0);
        coluna->setSpacing(0);
        auto* formulario = new QWidget(this);
        auto* secoes = new QVBoxLayout(formulario);
        secoes->setContentsMargins(20, 20, 20, 12);
        secoes->setSpacing(16);

        auto* voz = new Secao("Narração com a voz do computador", formulario);
        texto_ = new QPlainTextEdit(voz);
        texto_->setObjectName("texto");
        texto_->setAccessibleName("Texto");
        texto_->setPlaceholderText("Escreva aqui o que a voz vai falar");
        texto_->setFont(sistema(13));
        // Measured after setFont(), since the heights depend on the font in use. With a line
        // spacing of 16 the box may be from 80 to 176 pixels high, which is four to ten lines plus
        // 16 for the margins.
        const int linha = texto_->fontMetrics().lineSpacing();
        texto_->setMinimumHeight(4 * linha + 16);
        texto_->setMaximumHeight(10 * linha + 16);
        texto_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        voz->corpo()->addWidget(texto_);

        vozes_ = new QComboBox(voz);
        vozes_->setObjectName("voz");
        vozes_->setToolTip("Vozes do idioma do vídeo. Mais vozes: configurações do sistema › Acessibilidade › "
                           "Conteúdo Falado › Voz do Sistema › Gerenciar Vozes");
        // The default voice is a row with an empty id. vozEscolhida() gives the same empty id when
        // nothing is stored, and pedido() and porNoVideo() turn it into no voice at all.
        vozes_->addItem("Padrão", QString());
        for (const tts::Voice& v : Recording::voices(idioma)) {
            QString titulo = QString::fromStdString(v.name);
            if (v.quality == tts::Voice::Quality::premium) titulo += " (Premium)";
            if (v.quality == tts::Voice::Quality::enhanced) titulo += " (Avançada)";
            vozes_->addItem(titulo, QString::fromStdString(v.id));
        }
        // A stored voice that is no longer installed leaves no row chosen.
        vozes_->setCurrentIndex(vozes_->findData(QString::fromStdString(defaults.text("vozNarracao").value_or(""))));
        voz->corpo()->addLayout(linhaRotulada("Voz", vozes_, voz));

        velocidade_ = new SliderReal(kVelocidadeMinima, kVelocidadeMaxima, voz);
        velocidade_->setObjectName("velocidade");
        velocidade_->setToolTip("Mais devagar à esquerda, mais rápido à direita");
        // Set before valorMudou is connected further down, so loading the stored speed does not
        // write it back.
        velocidade_->setValor(defaults.number("velocidadeNarracao").value_or(0.5));
        voz->corpo()->addLayout(linhaRotulada("Velocidade", velocidade_, voz));
        voz->legenda("O som entra onde está a linha vermelha e aparece na faixa Camadas (verde-menta). Para ler um "
                     "texto que já está na tela, selecione o texto e use \"Narrar este texto\".");
        secoes->addWidget(voz);

        auto* microfone = new Secao("Ou grave a sua voz", formulario);
        auto* gravar = new BotaoDoPainel("Gravar com o microfone", microfone);
        gravar->setObjectName("gravarMicrofone");
        gravar->setSimbolo("mic.fill");
        gravar->setToolTip("O vídeo toca sem som a partir da linha vermelha enquanto você fala; Parar (embaixo "
                           "da prévia) põe a gravação no vídeo");
        auto* linhaGravar = new QHBoxLayout;
        linhaGravar->addWidget(gravar);
        linhaGravar->addStretch(1);
        microfone->corpo()->addLayout(linhaGravar);
        microfone->legenda("O vídeo toca sem som a partir da linha vermelha enquanto você fala. Para parar, use o "
                           "botão Parar embaixo da prévia. Na 1ª vez o computador pede para usar o microfone.");
        secoes->addWidget(microfone);
        coluna->addWidget(formulario);

        auto* rodape = new QHBoxLayout;
        rodape->setContentsMargins(20, 12, 20, 20);
        rodape->setSpacing(8);
        ouvir_ = new BotaoDoPainel("Ouvir", this);
        ouvir_->setObjectName("ouvir");
        ouvir_->setSimbolo("play.fill");
        ouvir_->setToolTip("Fala o texto agora, sem pôr no vídeo");
        auto* cancelar = new BotaoDoPainel("Cancelar", this);
        cancelar->setObjectName("cancelar");
        por_ = new BotaoPrincipal("Pôr no vídeo", this);
        por_->setObjectName("porNoVideo");
        por_->setToolTip("Grava a narração e põe no cursor");
        rodape->addWidget(ouvir_);
        rodape->addStretch(1);
        rodape->addWidget(cancelar);
        rodape->addWidget(por_);
        coluna->addLayout(rodape);

        connect(texto_, &QPlainTextEdit::textChanged, this, [this] { atualizar(); });
        // The activated signal comes only from the user's own choice, not from setCurrentIndex(),
        // so filling the box never overwrites the stored voice.
        connect(vozes_, &QComboBox::activated, this, [this, &defaults](int i) {
            defaults.setText("vozNarracao", vozes_->itemData(i).toString().toStdString());
        });
        connect(velocidade_, &SliderReal::valorMudou, this,
                [&defaults](double v) { defaults.setNumber("velocidadeNarracao", v); });
        // The request is built at the click, so it carries the text, voice and speed of that
        // moment. Only the language is fixed beforehand, as a copy inside the handler.
        connect(ouvir_, &QAbstractButton::clicked, this, [this, idioma] { previa_->falar(pedido(idioma)); });
        connect(cancelar, &QAbstractButton::clicked, this, &QDialog::reject);
        connect(por_, &QAbstractButton::clicked, this, [this] { porNoVideo(); });
        connect(gravar, &QAbstractButton::clicked, this, [this] {
            // The editor is taken out of the member before the sheet closes, so the call after
            // reject() reads nothing from the sheet.
            Editor& ed = ed_;
            reject();  // the sheet closes before the voice-over starts
            ed.recording().startVoiceOver();
        });
        // The text starts empty, so this first call leaves both Ouvir and Pôr no vídeo disabled.
        atualizar();
    }

    VozDePrevia& previa() { return *previa_; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Return puts the narration in; inside the text it is a new line.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !texto_->hasFocus()) {
            // Return follows the button's state: with blank text it does nothing, and it is
            // swallowed all the same so that QDialog does not press a button of its own choice.
            if (por_->isEnabled()) porNoVideo();
            return;
        }
        // Other keys get QDialog's usual handling, in which Escape rejects the sheet.
        QDialog::keyPressEvent(event);
    }

private:
    QHBoxLayout* linhaRotulada(const QString& rotulo, QWidget* controle, QWidget* dono) {
        auto* linha = new QHBoxLayout;
        linha->setSpacing(12);
        auto* label = new QLabel(rotulo, dono);
        label->setFont(sistema(13));
        // One fixed width for the labels makes the voice box and the slider start at the same
        // place; the stretch gives the control the rest of the line.
        label->setFixedWidth(80);
        linha->addWidget(label);
        linha->addWidget(controle, 1);
        return linha;
    }

    // Read from the settings and not from the box, which may have no row chosen. The box's handler
    // stores each choice at once, so the two agree after the user picks a voice.
    std::string vozEscolhida() const { return ed_.services().defaults->text("vozNarracao").value_or(""); }

    tts::Request pedido(const std::string& idioma) const {
        tts::Request r;
        r.text = texto_->toPlainText().toStdString();
        std::string id = vozEscolhida();
        // The voice stays unset for the default one, so the request never carries an empty id.
        if (!id.empty()) r.voice = id;
        r.rate = float(velocidade_->valor());
        r.language = idioma;
        return r;
    }

    void atualizar() {
        const QString t = texto_->toPlainText();
        // Text made only of spaces or line breaks can be previewed but not put in the video: "  "
        // enables Ouvir and leaves Pôr no vídeo disabled.
        ouvir_->setEnabled(!t.isEmpty());
        por_->setEnabled(!t.trimmed().isEmpty());
    }

    void porNoVideo() {
        // The preview stops first, so it does not go on speaking while the narration is being
        // made.
        previa_->parar();
        std::string id = vozEscolhida();
        std::optional<std::string> voz = id.empty() ? std::nullopt : std::optional<std::string>(id);
        Editor& ed = ed_;
        // The text and speed are copied out of the widgets before accept() closes the sheet. The
        // call that follows uses only these locals and does not depend on the widgets still being
        // there.
        const std::string texto = texto_->toPlainText().toStdString();
        const float velocidade = float(velocidade_->valor());
        accept();
        ed.recording().addNarration(texto, voz, velocidade);
    }

    Editor& ed_;
    VozDePrevia* previa_;
    // This pointer and those below are set in the constructor's body, so atualizar() and
    // porNoVideo() must not run before the body has created them. That is why textChanged is
    // connected only after both buttons exist.
    QPlainTextEdit* texto_;
    QComboBox* vozes_;
    SliderReal* velocidade_;
    BotaoDeTexto* ouvir_;
    BotaoDeTexto* por_;
};

}  // namespace narracao

QDialog* makeNarrationSheet(Editor& ed, QWidget* parent) { return new narracao::FolhaDeNarracao(ed, parent); }

}  // namespace tovik::ui
