// The removal brush screen: the frame under the playhead, painted over with
// a round brush; "Remover" hands the painted mask to the editor, which fills
// the area and takes the object out of every frame.
#include "editor/editor.h"
#include "editor/media_processing.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace tovik::ui {

namespace remocao {

// Collects brush strokes over one decoded frame and turns them into a mask for the editor's
// removal command. The target video and time are fixed when the dialog is built; the frame arrives
// later, and until then the paint area shows a spinner and ignores presses. Strokes are kept in
// frame pixels, so one list is drawn scaled in the widget and unscaled in the mask. A press calls
// back to the dialog, which refreshes its buttons just as its own undo and clear handlers do.
struct Traco {
    std::vector<QPointF> pontos;  // frame pixels, origin top-left
    double grossura = 70;
};

// `video` is what gets decoded, while `file` stays empty when the frame comes from the project's
// main source. Removals are counted and undone by `file`, so the two fields are not
// interchangeable.
struct Alvo {
    Url video;
    std::optional<Url> file;
    double tempo = 0;
};

// Empty when the playhead maps to no source time, or when neither the clip nor the project names a
// video. With no clip file and a project source A, the result is {A, nullopt, time}.
std::optional<Alvo> alvoDe(const Editor& ed) {
    const Project& p = ed.project();
    const auto at = p.sourceTime(ed.time());
    if (!at) return std::nullopt;
    const std::optional<Url> video = at->file ? at->file : p.source;
    if (!video) return std::nullopt;
    return Alvo{*video, at->file, at->time};
}

// The strokes drawn into a frame-sized mask (white and opaque where painted).
Image mascaraDe(const std::vector<Traco>& tracos, QSize quadro) {
    // Four bytes per pixel, which the row copy at the end relies on.
    QImage mask(quadro, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's rows are read.
        QPainter p(&mask);
        // Without antialiasing a mask pixel is either fully painted or fully clear, with no
        // half-transparent rim.
        p.setRenderHint(QPainter::Antialiasing, false);
        for (const Traco& t : tracos) {
            // Needs at least one point per stroke; mousePressEvent() creates each stroke with its
            // first point already in it.
            QPainterPath path(t.pontos.front());
            for (const QPointF& q : t.pontos) path.lineTo(q);
            // A click without a drag would give a path of no length. The 0.1 pixel segment gives
            // the round caps something to sit on, so a dot as wide as the brush appears.
            if (t.pontos.size() == 1) path.lineTo(t.pontos.front() + QPointF(0.1, 0));
            p.strokePath(path, QPen(Qt::white, t.grossura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
    }
    Image out(quadro.width(), quadro.height());
    // Copied row by row because the two images need not pad their rows alike. A 1920 pixel wide
    // frame copies 7680 bytes per row.
    for (int y = 0; y < quadro.height(); ++y) std::memcpy(out.row(y), mask.constScanLine(y), std::size_t(quadro.width()) * 4);
    return out;
}

// The frame with its strokes and the brush ring.
class AreaDoPincel : public QWidget {
public:
    explicit AreaDoPincel(QWidget* parent) : QWidget(parent) {
        // Delivers moves with no button held, so the brush ring can follow the pointer.
        setMouseTracking(true);
        setObjectName("area");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setMinimumSize(320, 200);
        // The spinner turns while the frame is being read.
        giro_.setInterval(40);
        connect(&giro_, &QTimer::timeout, this, [this] {
            // 12 degrees every 40 ms makes a full turn in 30 steps, or 1.2 seconds.
            angulo_ = (angulo_ + 12) % 360;
            update();
        });
        giro_.start();
    }
    // Ends the loading state: paintEvent() and the mouse handlers switch on `quadro_`, and the
    // timer has nothing left to turn.
    void setQuadro(QImage quadro) {
        quadro_ = std::move(quadro);
        giro_.stop();
        setAccessibleName("Quadro do vídeo: arraste por cima do objeto para pintar");
        update();
    }
    bool girando() const { return giro_.isActive(); }
    bool temQuadro() const { return !quadro_.isNull(); }
    QSize tamanhoDoQuadro() const { return quadro_.size(); }
    std::vector<Traco> tracos;
    double pincel = 70;
    // Called after a press adds a stroke, and may be left unset. Code that edits `tracos` from
    // outside has to refresh its own state.
    std::function<void()> mudou;

    // Where a frame point shows in the widget, and the scale.
    double escala() const {
        // Keeps the scale non-zero before the frame arrives, since the mouse handlers divide by
        // it.
        if (quadro_.isNull()) return 1;
        // The smaller ratio lets the whole frame fit. A 1920x1080 frame in a 960x600 area gives
        // min(0.5, 0.556) = 0.5.
        return std::min(width() / double(quadro_.width()), height() / double(quadro_.height()));
    }
    // Half of the space left over on each axis. In the 960x600 example the frame shows as 960x540,
    // so the origin is (0, 30).
    QPointF origem() const {
        const double s = escala();
        return {(width() - s * quadro_.width()) / 2, (height() - s * quadro_.height()) / 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (quadro_.isNull()) {
            // An open ring with a turning arc, centred in the area.
            const QRectF roda(width() / 2.0 - 14, height() / 2.0 - 14, 28, 28);
            QColor trilho = Marca::texto3;
            trilho.setAlphaF(0.25);
            p.setPen(QPen(trilho, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawEllipse(roda);
            p.setPen(QPen(Marca::texto2, 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // makes the 100 degree arc turn clockwise.
            p.drawArc(roda, -angulo_ * 16, 100 * 16);
            return;
        }
        const double s = escala();
        const QPointF o = origem();
        const QRectF alvo(o, QSizeF(s * quadro_.width(), s * quadro_.height()));
        QPainterPath clip;
        clip.addRoundedRect(alvo, 4, 4);
        // Keeps strokes that run past the frame's edge from tinting the empty margin around it.
        p.setClipPath(clip);
        p.drawImage(alvo, quadro_);
        QColor tinta = Marca::perigo;
        tinta.setAlphaF(0.5);
        // A stroke is drawn as one path, so crossing itself does not darken the tint; two separate
        // strokes that overlap do.
        for (const Traco& t : tracos) {
            QPainterPath path(o + t.pontos.front() * s);
            for (const QPointF& q : t.pontos) path.lineTo(o + q * s);
            if (t.pontos.size() == 1) path.lineTo(o + t.pontos.front() * s + QPointF(0.1, 0));
            QPen pen(tinta, s * t.grossura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            pen.setMiterLimit(10);
            p.strokePath(path, pen);
        }
        if (ponteiro_) {
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::NoBrush);
            // The ring shows the slider's current size, which the next stroke will take, at the
            // frame's scale: 70 at scale 0.5 is 35 widget pixels.
            const double d = s * pincel;
            p.drawEllipse(QRectF(*ponteiro_ - QPointF(d / 2, d / 2), QSizeF(d, d)));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (quadro_.isNull()) return;
        // Stored in frame pixels, so resizing the window does not shift the stroke: with origin
        // (0, 30) and scale 0.5, a press at (100, 130) becomes (200, 200). The brush size is
        // copied, so moving the slider later leaves this stroke as it is.
        tracos.push_back({{(e->position() - origem()) / escala()}, pincel});
        ponteiro_ = e->position();
        update();
        if (mudou) mudou();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        ponteiro_ = e->position();
        // The button test is needed because tracking also reports idle moves. `mudou` is not
        // called, as a longer stroke does not change which buttons apply.
        if ((e->buttons() & Qt::LeftButton) && !tracos.empty()) tracos.back().pontos.push_back((e->position() - origem()) / escala());
        update();
    }
    void leaveEvent(QEvent*) override {
        // Without this the ring would stay painted where the pointer left the area.
        ponteiro_.reset();
        update();
    }

private:
    QImage quadro_;
    std::optional<QPointF> ponteiro_;
    QTimer giro_;
    int angulo_ = 0;
};

// The dialog around the paint area. The target is read once, so the frame shown and the time
// handed over by remover() agree even if the playhead moves meanwhile.
class TelaDeRemocao : public Folha {
public:
    TelaDeRemocao(Editor& ed, QWidget* parent) : Folha(parent), ed_(ed), alvo_(alvoDe(ed)) {
        setWindowTitle("Remover objeto");
        setObjectName("remover");
        resize(960, 680);

        auto* coluna = new QVBoxLayout(this);
        coluna->setContentsMargins(18, 46, 18, 18);
        coluna->setSpacing(12);

        auto* titulo = new QHBoxLayout;
        titulo->setSpacing(10);
        auto* nome = new QLabel("Remover objeto", this);
        nome->setFont(sistema(16, QFont::DemiBold));
        auto* explica = new QLabel(
            "Pinte por cima do que quer tirar. O fundo é reconstruído e o objeto some do vídeo inteiro.", this);
        explica->setFont(sistema(12));
        explica->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        titulo->addWidget(nome, 0, Qt::AlignBaseline);
        titulo->addWidget(explica, 1, Qt::AlignBaseline);
        coluna->addLayout(titulo);

        area_ = new AreaDoPincel(this);
        // Set before the buttons exist, which works because a press counts only once a frame is
        // shown, and that happens after the constructor.
        area_->mudou = [this] { atualizar(); };
        coluna->addWidget(area_, 1);

        auto* controles = new QHBoxLayout;
        controles->setSpacing(10);
        auto* rotulo = new QLabel("Pincel", this);
        rotulo->setFont(sistema(12));
        rotulo->setStyleSheet(QString("color: %1").arg(Marca::texto2.name()));
        auto* pincel = new QSlider(Qt::Horizontal, this);
        pincel->setObjectName("pincel");
        pincel->setRange(16, 260);
        // Must equal the starting `pincel` of AreaDoPincel: the signal is connected afterwards and
        // does not report this first value.
        pincel->setValue(70);
        pincel->setFixedWidth(220);
        pincel->setToolTip("Tamanho do pincel");
        connect(pincel, &QSlider::valueChanged, this, [this](int v) { area_->pincel = v; });
        desfazerTraco_ = new BotaoDoPainel("Desfazer traço", this);
        desfazerTraco_->setObjectName("desfazerTraco");
        connect(desfazerTraco_, &QAbstractButton::clicked, this, [this] {
            if (!area_->tracos.empty()) area_->tracos.pop_back();
            area_->update();
            atualizar();
        });
        limpar_ = new BotaoDoPainel("Limpar", this);
        limpar_->setObjectName("limpar");
        connect(limpar_, &QAbstractButton::clicked, this, [this] {
            area_->tracos.clear();
            area_->update();
            atualizar();
        });
        controles->addWidget(rotulo);
        controles->addWidget(pincel);
        controles->addWidget(desfazerTraco_);
        controles->addWidget(limpar_);
        controles->addStretch(1);
        // Counted once, when the screen is built; without earlier removals of this video the undo
        // button is not made at all.
        const int n = remocoesDoVideo();
        if (n >= 1) {
            auto* desfazer = new BotaoDoPainel(
                QString("Desfazer ") + (n == 1 ? QString("a remoção") : QString("as %1 remoções").arg(n)) +
                    " deste vídeo",
                this);
            desfazer->setObjectName("desfazerRemocoes");
            desfazer->setToolTip("Volta ao vídeo original (o original nunca é mexido)");
            connect(desfazer, &QAbstractButton::clicked, this, [this] {
                // A button here means the count was at least 1, which needs a target, so the
                // nullopt branch serves only to complete the expression.
                ed_.processing().desfazerRemocoes(alvo_ ? alvo_->file : std::nullopt);
                ed_.sheets().setRemoverOpen(false);
            });
            controles->addWidget(desfazer);
        }
        auto* cancelar = new BotaoDoPainel("Cancelar", this);
        cancelar->setObjectName("cancelar");
        connect(cancelar, &QAbstractButton::clicked, this, [this] { ed_.sheets().setRemoverOpen(false); });
        remover_ = new BotaoPrincipal("Remover", this);
        remover_->setObjectName("removerBotao");
        remover_->setSimbolo("eraser");
        remover_->setToolTip("Reconstrói o fundo no lugar pintado e tira o objeto de todos os quadros (Ctrl+Z desfaz)");
        connect(remover_, &QAbstractButton::clicked, this, [this] { remover(); });
        controles->addWidget(cancelar);
        controles->addWidget(remover_);
        coluna->addLayout(controles);

        dica_ = new QLabel(this);
        dica_->setObjectName("dica");
        dica_->setFont(sistema(11.5));
        dica_->setWordWrap(true);
        coluna->addWidget(dica_);
        mostrarDica();
        // Runs after the area and buttons exist, because it reads one and sets the others. With no
        // strokes yet all three start disabled.
        atualizar();

        auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
        connect(enter, &QShortcut::activated, this, [this] {
            // The shortcut bypasses the button, so it has to honour the disabled state itself.
            if (remover_->isEnabled()) remover();
        });
        // The frame is read once the screen is up, so it opens at once.
        QTimer::singleShot(0, this, [this] { lerQuadro(); });
    }

    AreaDoPincel* area() const { return area_; }

private:
    int remocoesDoVideo() const {
        if (!alvo_) return 0;
        int n = 0;
        // A project without the list counts as having no removals.
        for (const Remocao& r : ed_.project().remocoes.value_or(std::vector<Remocao>{}))
            if (ed_.project().same(r.file, alvo_->file)) ++n;
        return n;
    }
    // The editor decodes the frame on a worker; the area spins until it
    // arrives. Without a target the spinner simply stays.
    void lerQuadro() {
        if (!alvo_) return;
        using Lido = MediaProcessing::FrameToPaint;
        // `this` is the context of the callback, so a dialog closed before the decode ends is not
        // called back.
        QCoro::connect(MediaProcessing::frameToPaint(alvo_->video, alvo_->tempo), this, [this](Lido lido) {
            if (lido.frame) {
                const Image& frame = *lido.frame;
                // This QImage only borrows the pixels of `lido`, which is gone after the callback;
                // copy() gives the area its own.
                area_->setQuadro(QImage(frame.data(), frame.width(), frame.height(), frame.stride(),
                                        QImage::Format_ARGB32_Premultiplied)
                                     .copy());
            } else {
                erro_ = QString::fromStdString(lido.error);
                mostrarDica();
            }
            // The frame's arrival can enable "Remover", which depends on temQuadro().
            atualizar();
        });
    }
    // An error, once stored, takes the place of the painting advice for the rest of the dialog's
    // life.
    void mostrarDica() {
        if (erro_) {
            dica_->setText(*erro_);
            dica_->setStyleSheet(QString("color: %1").arg(Marca::perigo.name()));
        } else {
            dica_->setText("Pinte o objeto inteiro e a sombra dele no chão ou na parede. Com a câmera na mão o remendo "
                           "acompanha o balanço; quem passar na frente do lugar continua na frente.");
            dica_->setStyleSheet(QString("color: %1").arg(Marca::texto3.name()));
        }
    }
    void atualizar() {
        const bool algum = !area_->tracos.empty();
        desfazerTraco_->setEnabled(algum);
        limpar_->setEnabled(algum);
        remover_->setEnabled(algum && area_->temQuadro());
    }
    void remover() {
        // Reached from both the button and the shortcut; mascaraDe() needs a real frame size, and
        // an empty mask would name nothing to remove.
        if (!alvo_ || area_->tracos.empty() || !area_->temQuadro()) return;
        const Image mascara = mascaraDe(area_->tracos, area_->tamanhoDoQuadro());
        // The mask has the decoded frame's size and is handed over before the close is requested,
        // while target and strokes still exist.
        ed_.processing().removerObjeto(alvo_->video, alvo_->file, alvo_->tempo, mascara);
        ed_.sheets().setRemoverOpen(false);
    }

    Editor& ed_;
    // Empty when no video lies under the playhead; code that reads it has to check first.
    std::optional<Alvo> alvo_;
    std::optional<QString> erro_;
    AreaDoPincel* area_ = nullptr;
    BotaoDoPainel* desfazerTraco_ = nullptr;
    BotaoDoPainel* limpar_ = nullptr;
    BotaoPrincipal* remover_ = nullptr;
    QLabel* dica_ = nullptr;
};

}  // namespace remocao

// The parent owns the dialog under Qt's rules; with a null parent the caller has to delete it.
QDialog* makeRemoverScreen(Editor& ed, QWidget* parent) { return new remocao::TelaDeRemocao(ed, parent); }

}  // namespace tovik::ui
