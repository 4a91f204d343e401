/*
 * Runs the dialog in which a take is filmed while the script scrolls over the camera picture. Tela
 * gets a Recorder from the editor, builds the form and turns clicks into recorder calls. The
 * recorder's changed signal leads back to Tela::atualizar, which sets the form's controls from the
 * recorder's state and then refreshes the Painel. The Painel reads the recorder and the clock at
 * each repaint and gets only the script, speed and letter size from the form. Those three are also
 * saved to the defaults as they are edited. A finished take stops the recorder, closes the dialog
 * and loads the file into the editor.
 */
#include "ui/sheets/recorder_sheet.h"

#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/recorder.h"
#include "editor/recording.h"
#include "platform/defaults/defaults.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/sound_controls.h"
#include "ui/screens.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstring>

namespace tovik::ui {

double deslocamentoDoRoteiro(std::optional<TimePoint> rolling, TimePoint now, double speed) {
    if (!rolling) return 0;
    // Counting in double keeps the fractions of a second, so the text glides instead of stepping:
    // 2.5 s at speed 45 gives 112.5.
    return std::chrono::duration<double>(now - *rolling).count() * speed;
}

namespace gravador {

// Drawn in the band when the script is empty. The edit field itself stays empty, so this text is
// not saved as a script.
const char* kSemRoteiro = "Escreva ou cole o roteiro ao lado.";

// The camera's picture (premultiplied BGRA rows) as a QImage of its own.
QImage imagemDaCamera(const Image& image) {
    // On a little-endian machine this format lies in memory as B, G, R, A, so the rows can be
    // copied without converting a pixel.
    QImage out(image.width(), image.height(), QImage::Format_ARGB32_Premultiplied);
    // Each row is found through its own side's row pointer, so the two pictures need not have the
    // same stride. A row 1920 pixels wide is 7680 bytes.
    for (int y = 0; y < image.height(); ++y) std::memcpy(out.scanLine(y), image.row(y), std::size_t(image.width()) * 4);
    return out;
}

// The camera pane: black, the mirrored preview, the teleprompter band, the
// countdown digits and the recording badge, painted back to front. The
// message and "Ligar a câmera" are children shown before the camera is on.
class Painel : public QWidget {
public:
    // Keeps a reference to the recorder, which must therefore live as long as the pane can be
    // painted or clicked. The message's text and the visibility of both children are left unset
    // here; the first atualizar() decides them.
    Painel(Recorder& rec, std::shared_ptr<Clock> clock, QWidget* parent)
        : QWidget(parent), rec_(rec), clock_(std::move(clock)) {
        setObjectName("camera");
        setMinimumWidth(560);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* coluna = new QVBoxLayout(this);
        // The top margin is 40 + 260 = 300, which keeps the message and the button below the band
        // that paintEvent draws over the top 260.
        coluna->setContentsMargins(40, 40 + int(kAlturaDaFaixa), 40, 40);
        coluna->setSpacing(12);
        coluna->addStretch(1);
        mensagem_ = new QLabel(this);
        mensagem_->setObjectName("mensagem");
        mensagem_->setAlignment(Qt::AlignCenter);
        mensagem_->setWordWrap(true);
        mensagem_->setFont(sistema(13));
        mensagem_->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
        coluna->addWidget(mensagem_);
        ligar_ = new BotaoPrincipal("Ligar a câmera", this);
        ligar_->setObjectName("ligar");
        coluna->addWidget(ligar_, 0, Qt::AlignHCenter);
        coluna->addStretch(1);
        connect(ligar_, &QAbstractButton::clicked, this, [this] { rec_.start(); });
        // About one display frame; runs only while something moves.
        quadro_.setInterval(16);
        // A tick only asks for a repaint. The text's place is worked out from the clock, so a late
        // or lost tick costs smoothness but does not slow the script down.
        connect(&quadro_, &QTimer::timeout, this, [this] { update(); });
    }

    // Nothing about the scrolling is stored here: the next paint lays the text out again and works
    // out its place from these values.
    void setRoteiro(QString texto, double velocidade, double letra) {
        roteiro_ = std::move(texto);
        velocidade_ = velocidade;
        letra_ = letra;
        update();
    }

    // allowed() has three states: empty before the user has been asked, true with access, false
    // when refused. The button shows only in the empty state; after a refusal only the message
    // stays, pointing to the system settings.
    void atualizar() {
        const bool ligada = rec_.allowed() == true;
        mensagem_->setVisible(!ligada);
        ligar_->setVisible(!rec_.allowed().has_value());
        mensagem_->setText(!rec_.allowed() ? "A câmera liga quando você clicar em Ligar a câmera."
                                           : "Sem acesso à câmera ou ao microfone. Libere em configurações do "
                                             "sistema › Privacidade e Segurança.");
        // The preview moves while the camera is on; the band while it rolls.
        const bool mexe = ligada || rec_.rolling().has_value();
        // Starting a QTimer that is already active restarts its interval, so a quick run of
        // changes would keep putting the next frame off. Hence the check.
        if (mexe && !quadro_.isActive()) quadro_.start();
        if (!mexe) quadro_.stop();
        // Needed even when the timer has just stopped, so that the last state still gets painted.
        update();
    }

    // The band's text top, in the pane's coordinates.
    double topoDoTexto() const {
        // Goes negative as the text rolls off the top: after 2 s at speed 45 it is 30 - 90 = -60.
        return kTopoDoTexto - deslocamentoDoRoteiro(rec_.rolling(), clock_->now(), velocidade_);
    }

protected:
    // The band is drawn whether or not the camera is on, so the script can be read and rehearsed
    // without it. The black fill is also what shows beside a preview whose shape differs from the
    // pane's.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.fillRect(rect(), Qt::black);
        if (rec_.allowed() == true) desenharPrevia(p);
        desenharFaixa(p);
        if (rec_.countdown()) desenharContagem(p, *rec_.countdown());
        if (rec_.recording()) desenharSelo(p);
    }

private:
    void desenharPrevia(QPainter& p) {
        // This local is a camera image, while the member quadro_ is the repaint timer. With no
        // picture yet, the pane stays black.
        std::optional<Image> quadro = rec_.picture();
        if (!quadro || quadro->empty()) return;
        QImage imagem = imagemDaCamera(*quadro);
        // The smaller ratio makes the whole picture fit. A 1920 x 1080 image in a 560 x 600 pane
        // gets min(0.292, 0.556), so it is drawn 560 x 315 with 142.5 of black above and below.
        const double k = std::min(width() / double(imagem.width()), height() / double(imagem.height()));
        const QSizeF tamanho(imagem.width() * k, imagem.height() * k);
        const QRectF alvo(QPointF((width() - tamanho.width()) / 2, (height() - tamanho.height()) / 2), tamanho);
        // Without save and restore the flip would also turn the band's text, the digits and the
        // badge, which use the same painter afterwards.
        p.save();
        // As in a mirror: only the preview is turned, never the take.
        p.translate(alvo.center());
        // Flipping alone would mirror around x = 0 and throw the picture out of the pane. Between
        // the two translations x becomes 2 * centre - x: with the centre at 280, a point at 100
        // lands on 460.
        p.scale(-1, 1);
        p.translate(-alvo.center());
        p.drawImage(alvo, imagem);
        p.restore();
    }

    // The document is laid out anew at each paint, so a change of script, letter size or pane
    // width leaves no old layout to discard.
    void desenharFaixa(QPainter& p) {
        const QRectF faixa(0, 0, width(), kAlturaDaFaixa);
        p.save();
        // Holds the rolling text inside the band; a long script would otherwise run down over the
        // rest of the picture. It is set before the translate below, so it does not move with the
        // text.
        p.setClipRect(faixa);
        p.fillRect(faixa, QColor(0, 0, 0, int(0.35 * 255)));
        QTextDocument doc;
        QFont fonte = sistema(letra_, QFont::DemiBold);
        doc.setDefaultFont(fonte);
        QTextOption opcao(Qt::AlignHCenter);
        // A word longer than the line is broken rather than left to run past the margin.
        opcao.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        doc.setDefaultTextOption(opcao);
        // QTextDocument adds a margin of its own by default; at zero, kTopoDoTexto and
        // kMargemDoTexto alone place the text.
        doc.setDocumentMargin(0);
        doc.setPlainText(roteiro_.isEmpty() ? QString(kSemRoteiro) : roteiro_);
        // Takes the margin off both sides, so a pane 560 wide wraps at 480. The floor of 1 keeps
        // the width positive in a pane narrower than 80, because QTextDocument reads -1 as no
        // wrapping.
        doc.setTextWidth(std::max(1.0, width() - 2 * kMargemDoTexto));
        QAbstractTextDocumentLayout::PaintContext contexto;
        // The layout takes its text colour from this palette and not from the painter's pen, so
        // white has to be set here.
        contexto.palette.setColor(QPalette::Text, Qt::white);
        p.translate(kMargemDoTexto, topoDoTexto());
        doc.documentLayout()->draw(&p, contexto);
        p.restore();
    }

    void desenharContagem(QPainter& p, int numero) {
        QFont fonte = sistema(160, QFont::Black);
        p.setFont(fonte);
        const QString texto = QString::number(numero);
        // A soft black shadow (33 %, radius 10) under white digits.
        for (int r = 10; r >= 2; r -= 2) {
            p.setPen(QColor(0, 0, 0, int(0.33 * 255 / 5)));
            // Five rounds of four copies, with r = 10, 8, 6, 4 and 2, shift the digits by 5 down
            // to 1 pixels. Each copy has alpha 16, and where copies overlap they add up, so the
            // shadow is densest close to the digits.
            for (auto [dx, dy] : {std::pair{r, 0}, {-r, 0}, {0, r}, {0, -r}})
                p.drawText(rect().translated(dx / 2, dy / 2), Qt::AlignCenter, texto);
        }
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, texto);
    }

    void desenharSelo(QPainter& p) {
        QFont fonte = sistema(13, QFont::DemiBold);
        QFontMetricsF medida(fonte);
        const double icone = 15;
        // Padding, icon, gap, text, padding: with a text 60 wide that makes 8 + 15 + 5 + 60 + 8 =
        // 96. The text is measured with the font it is later drawn in, so the capsule fits it.
        const double largura = 8 + icone + 5 + medida.horizontalAdvance("Gravando") + 8;
        const double altura = std::max(icone, medida.height()) + 16;
        const QRectF capsula(12, 12, largura, altura);
        // The countdown may have left a white pen on the painter, which would outline the capsule.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(0.6 * 255)));
        // A radius of half the height makes both ends full half circles.
        p.drawRoundedRect(capsula, altura / 2, altura / 2);
        p.drawPixmap(QPointF(capsula.left() + 8, capsula.center().y() - icone / 2),
                     Icons::pixmap("record.circle.fill", icone, Marca::perigo, devicePixelRatioF()));
        p.setPen(Marca::perigo);
        p.setFont(fonte);
        p.drawText(QRectF(capsula.left() + 8 + icone + 5, capsula.top(), largura, altura), Qt::AlignVCenter | Qt::AlignLeft,
                   "Gravando");
    }

    Recorder& rec_;
    std::shared_ptr<Clock> clock_;  // may outlive the window's editor while the screen goes
    QLabel* mensagem_;
    BotaoDeTexto* ligar_;
    QTimer quadro_;
    QString roteiro_;
    // These two match the form's fallbacks and hold only until Tela's constructor makes its first
    // setRoteiro() call.
    double velocidade_ = 45;
    double letra_ = 40;
};

// The form keeps little state of its own: what is shown and enabled follows from the recorder, the
// subject field and escrevendo_, and is worked out in atualizar().
class Tela : public Folha {
public:
    Tela(Editor& ed, QWidget* parent) : Folha(parent), ed_(ed), rec_(ed.recording().makeRecorder(this)) {
        setWindowTitle("Gravar com teleprompter");
        setObjectName("gravador");
        setMinimumSize(860, 600);
        // The edit handlers below hold this object by reference, so it must outlive the dialog.
        Defaults& defaults = *ed.services().defaults;

        auto* linha = new QHBoxLayout(this);
        linha->setContentsMargins(0, 0, 0, 0);
        linha->setSpacing(0);
        painel_ = new Painel(*rec_, ed.services().clock, this);
        linha->addWidget(painel_, 1);

        auto* formulario = new QWidget(this);
        formulario->setObjectName("formulario");
        // The pane takes the width that is left: at the minimum of 860 that is 560, its own
        // minimum width.
        formulario->setFixedWidth(300);
        auto* secoes = new QVBoxLayout(formulario);
        secoes->setContentsMargins(12, 16, 12, 16);
        secoes->setSpacing(14);
        linha->addWidget(formulario);

        // Câmera
        auto* camera = new Secao("Câmera", formulario);
        secaoCamera_ = camera;
        cameras_ = new QComboBox(camera);
        cameras_->setObjectName("cameras");
        mics_ = new QComboBox(camera);
        mics_->setObjectName("microfones");
        linhaCameras_ = rotulada("Câmera", cameras_, camera);
        linhaMics_ = rotulada("Microfone", mics_, camera);
        camera->corpo()->addWidget(linhaCameras_);
        camera->corpo()->addWidget(linhaMics_);
        // No phone-as-camera hint: a phone shows up here only as an ordinary
        // video device, which the picker already lists.
        secoes->addWidget(camera);

        // Roteiro
        auto* roteiro = new Secao("Roteiro", formulario);
        script_ = new QPlainTextEdit(roteiro);
        script_->setObjectName("roteiro");
        script_->setAccessibleName("Roteiro");
        script_->setFixedHeight(170);
        script_->setFont(sistema(13));
        // Filled before textChanged is connected, so loading the saved script does not write it
        // straight back.
        script_->setPlainText(QString::fromStdString(defaults.text("roteiro").value_or("")));
        roteiro->corpo()->addWidget(script_);
        assunto_ = new QLineEdit(roteiro);
        assunto_->setObjectName("assunto");
        assunto_->setAccessibleName("Assunto");
        assunto_->setPlaceholderText("Ex.: 3 erros de quem posta todo dia");
        roteiro->corpo()->addWidget(assunto_);
        escrever_ = new BotaoDoPainel("Escrever roteiro com IA", roteiro);
        escrever_->setObjectName("escrever");
        escrever_->setSimbolo("sparkles");
        escrever_->setCheio(true);
        roteiro->corpo()->addWidget(escrever_);
        velocidade_ = new SliderReal(15, 120, roteiro);
        velocidade_->setObjectName("velocidade");
        velocidade_->setToolTip("Quão rápido o roteiro rola");
        // Without a saved value the slider starts at 45, within its range of 15 to 120. Like the
        // script, it is set before its signal is connected.
        velocidade_->setValor(defaults.number("velocidadeRoteiro").value_or(45));
        roteiro->corpo()->addWidget(rotulada("Velocidade", velocidade_, roteiro));
        letra_ = new SliderReal(24, 72, roteiro);
        letra_->setObjectName("letra");
        letra_->setToolTip("Tamanho da letra do roteiro");
        letra_->setValor(defaults.number("letraRoteiro").value_or(40));
        roteiro->corpo()->addWidget(rotulada("Letra", letra_, roteiro));
        secoes->addWidget(roteiro);

        // Buttons
        auto* acoes = new Secao(QString(), formulario);
        auto* botoes = new QHBoxLayout;
        botoes->setSpacing(4);
        gravar_ = new BotaoDoPainel("Gravar", acoes);
        gravar_->setObjectName("gravar");
        gravar_->setSimbolo("record.circle");
        parar_ = new BotaoDoPainel("Parar", acoes);
        parar_->setObjectName("parar");
        parar_->setSimbolo("stop.fill");
        parar_->setTinta(Marca::perigo);
        ensaiar_ = new BotaoDoPainel("Ensaiar", acoes);
        ensaiar_->setObjectName("ensaiar");
        ensaiar_->setToolTip("Rola o roteiro sem gravar, para treinar");
        fechar_ = new BotaoDoPainel("Fechar", acoes);
        fechar_->setObjectName("fechar");
        botoes->addWidget(gravar_);
        // Gravar and Parar are both in the row, but atualizar() shows just one of them at a time.
        botoes->addWidget(parar_);
        botoes->addWidget(ensaiar_);
        botoes->addStretch(1);
        botoes->addWidget(fechar_);
        acoes->corpo()->addLayout(botoes);
        erro_ = new QLabel(acoes);
        erro_->setObjectName("erro");
        erro_->setWordWrap(true);
        erro_->setFont(sistema(11));
        erro_->setStyleSheet(QString("color: %1;").arg(Marca::perigo.name()));
        acoes->corpo()->addWidget(erro_);
        secoes->addWidget(acoes);
        secoes->addStretch(1);

        connect(rec_, &Recorder::changed, this, [this] { atualizar(); });
        // activated comes only from a choice by the user, so refilling the box does not set the
        // camera. The index works on the recorder's list because preencher() adds the items in
        // that order; the bounds check covers a list that has become shorter since.
        connect(cameras_, &QComboBox::activated, this, [this](int i) {
            if (i >= 0 && i < int(rec_->cameras().size())) rec_->setCamera(rec_->cameras()[std::size_t(i)]);
        });
        connect(mics_, &QComboBox::activated, this, [this](int i) {
            if (i >= 0 && i < int(rec_->mics().size())) rec_->setMic(rec_->mics()[std::size_t(i)]);
        });
        // Runs for typing and for a script put in by escrever() alike, so both are saved and reach
        // the band.
        connect(script_, &QPlainTextEdit::textChanged, this, [this, &defaults] {
            defaults.setText("roteiro", script_->toPlainText().toStdString());
            roteiroMudou();
        });
        // The subject is not saved; the refresh is needed because the writer button is enabled
        // only when there is a subject.
        connect(assunto_, &QLineEdit::textChanged, this, [this] { atualizar(); });
        connect(velocidade_, &SliderReal::valorMudou, this, [this, &defaults](double v) {
            defaults.setNumber("velocidadeRoteiro", v);
            roteiroMudou();
        });
        connect(letra_, &SliderReal::valorMudou, this, [this, &defaults](double v) {
            defaults.setNumber("letraRoteiro", v);
            roteiroMudou();
        });
        connect(gravar_, &QAbstractButton::clicked, this, [this] { rec_->record(); });
        connect(parar_, &QAbstractButton::clicked, this, [this] { rec_->stopRecording(); });
        connect(ensaiar_, &QAbstractButton::clicked, this, [this] { rec_->rehearse(); });
        connect(fechar_, &QAbstractButton::clicked, this, [this] {
            rec_->stop();
            reject();
        });
        connect(escrever_, &QAbstractButton::clicked, this, [this] { escrever(); });

        // A finished take closes the screen and opens as a new project.
        rec_->finished = [this](const std::filesystem::path& file) {
            rec_->stop();
            // Taken out of the dialog before reject(), since closing may end the dialog's life and
            // ed_ with it.
            Editor& ed = ed_;
            reject();
            ed.files().load(Url::file(file.string()));
        };
        // Hands the loaded script, speed and size to the pane; the atualizar() after it then gives
        // the controls their first visible and enabled states.
        roteiroMudou();
        atualizar();
    }

    // Covers a dialog deleted without being closed, when done() does not run. This body runs
    // before the base class deletes the child widgets, so the pane is still there if stopping
    // reports a change.
    ~Tela() override {
        // The devices close (and their threads end) before the screen goes.
        rec_->stop();
    }

    Recorder& recorder() { return *rec_; }

protected:
    // QDialog's accept() and reject() both end here, so the devices are released however the
    // dialog is closed. Closing by button has already called stop() and the destructor calls it
    // again, so stop() must bear repeated calls.
    void done(int result) override {
        rec_->stop();
        QDialog::done(result);
    }

private:
    // Adding the control to the layout moves it into the row widget, so hiding the row hides label
    // and control together. The fixed label width lines the controls up from row to row.
    QWidget* rotulada(const QString& rotulo, QWidget* controle, QWidget* dono) {
        auto* linha = new QWidget(dono);
        auto* layout = new QHBoxLayout(linha);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto* label = new QLabel(rotulo, linha);
        label->setFont(sistema(13));
        label->setFixedWidth(74);
        layout->addWidget(label);
        layout->addWidget(controle, 1);
        return linha;
    }

    void roteiroMudou() { painel_->setRoteiro(script_->toPlainText(), velocidade_->valor(), letra_->valor()); }

    void preencher(QComboBox* caixa, const std::vector<capture::Device>& lista,
                   const std::optional<capture::Device>& escolhido) {
        // Clearing and refilling would otherwise announce index changes that no user made.
        QSignalBlocker calado(caixa);
        caixa->clear();
        for (const auto& d : lista) caixa->addItem(QString::fromStdString(d.name), QString::fromStdString(d.id));
        // The device is looked up by id, so two devices with the same name stay apart. With none
        // chosen, or one no longer listed, the index is -1 and the box shows no selection.
        caixa->setCurrentIndex(escolhido ? caixa->findData(QString::fromStdString(escolhido->id)) : -1);
    }

    // Sets each control afresh from the current state, so it can be called at any time and as
    // often as needed. Anything that changes what it reads has to call it.
    void atualizar() {
        const Recorder& r = *rec_;
        preencher(cameras_, r.cameras(), r.camera());
        preencher(mics_, r.mics(), r.mic());
        linhaCameras_->setVisible(!r.cameras().empty());
        linhaMics_->setVisible(!r.cameras().empty());
        // With the pickers gone the section would be a bare title.
        secaoCamera_->setVisible(!r.cameras().empty());
        gravar_->setVisible(!r.recording());
        ensaiar_->setVisible(!r.recording());
        parar_->setVisible(r.recording());
        // Only recording needs access to the devices; rehearsing stays possible without it.
        gravar_->setEnabled(r.allowed() == true);
        // The click calls rehearse() under both labels, so the recorder itself has to tell
        // starting from stopping.
        ensaiar_->setText(r.rolling() ? "Parar ensaio" : "Ensaiar");
        fechar_->setEnabled(!r.recording());
        escrever_->setText(escrevendo_ ? "Escrevendo…" : "Escrever roteiro com IA");
        escrever_->setEnabled(!assunto_->text().isEmpty() && !escrevendo_);
        erro_->setVisible(r.error().has_value());
        erro_->setText(QString::fromStdString(r.error().value_or("")));
        painel_->atualizar();
    }

    // The flag is raised and shown before the request begins, which disables the button, so a
    // second request cannot start while one is pending.
    void escrever() {
        escrevendo_ = true;
        atualizar();
        const std::string assunto = assunto_->text().toStdString();
        // With the dialog as context, QCoro drops the callback if the dialog is destroyed before
        // the answer comes. A script that arrives replaces the whole field; otherwise the error
        // goes to the recorder, from which atualizar() reads it.
        QCoro::connect(ed_.recording().writeScript(assunto), this, [this](Recording::Script r) {
            escrevendo_ = false;
            if (r.text)
                script_->setPlainText(QString::fromStdString(*r.text));
            else
                rec_->setError(r.error);
            atualizar();
        });
    }

    Editor& ed_;
    Recorder* rec_;
    Painel* painel_;
    QComboBox* cameras_;
    QComboBox* mics_;
    QWidget* secaoCamera_;
    QWidget* linhaCameras_;
    QWidget* linhaMics_;
    QPlainTextEdit* script_;
    QLineEdit* assunto_;
    BotaoDeTexto* escrever_;
    SliderReal* velocidade_;
    SliderReal* letra_;
    BotaoDeTexto* gravar_;
    BotaoDeTexto* parar_;
    BotaoDeTexto* ensaiar_;
    BotaoDeTexto* fechar_;
    QLabel* erro_;
    bool escrevendo_ = false;
};

}  // namespace gravador

// A parent, when given, owns the dialog and deletes it with itself.
QDialog* makeRecorderSheet(Editor& ed, QWidget* parent) { return new gravador::Tela(ed, parent); }

}  // namespace tovik::ui
