/*
 * Builds the playback bar: time, marked range, voice-over stop button, format picker, safe-area
 * and big-preview toggles, and a play button in the centre. The state lives in the editor, its
 * timeline, recording and player, and the shared preferences; the widgets hold only what was last
 * read from there. Clicks write to those objects, and their change signals lead to one refresh
 * that reads everything again. The play button also refreshes itself right after its click, and a
 * timer keeps the recording's seconds moving.
 */
#include "ui/player/transport.h"
#include "editor/timeline.h"

#include "document/edits.h"
#include "document/enums.h"
#include "document/number_text.h"
#include "editor/editor.h"
#include "editor/recording.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/preferences.h"
#include "ui/kit/tabular.h"
#include "ui/kit/text.h"
#include "ui/screens.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovik::ui {

namespace {

constexpr int kAltura = 40;

QString relogio(double seconds) { return QString::fromStdString(clock(seconds)); }

// The format shown and marked: an absent one reads as 9:16.
Format formatoAtual(const Project& p) { return p.format.value_or(Format::vertical); }

// The format picker's face: the ratio and a chevron on a field-coloured
// rounded rectangle, at its natural size.
class BotaoDeFormato : public QAbstractButton {
public:
    // With a Fixed policy the layout gives the button exactly its hint, so whoever changes the
    // text must also call updateGeometry.
    explicit BotaoDeFormato(QWidget* parent) : QAbstractButton(parent) {
        setFont(sistema(12, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Left margin, text, gap, chevron and right margin, the same 9 and 4 that paintEvent draws
    // with; change them together. Text 26.3 wide gives 9 + 26.3 + 4 + 13 + 7 = 59.3, rounded up to
    // 60 so that nothing is cut.
    QSize sizeHint() const override {
        const double w = 9 + larguraTabular(font(), text()) + 4 + kChevron + 7;
        return {static_cast<int>(std::ceil(w)), 24};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Keeps the face 24 high and centred if the widget is ever taller: at height 40 it takes 8
        // off the top and 8 off the bottom.
        const QRectF r = QRectF(rect()).adjusted(0, (height() - 24) / 2.0, 0, -(height() - 24) / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? Marca::bordaForte : underMouse() ? Marca::bordaForte.darker(115) : Marca::campo);
        p.drawRoundedRect(r, 6, 6);
        p.setPen(Marca::texto2);
        QFontMetricsF m(font());
        // Centres the text's ascent and descent together: with 12 and 4 the baseline falls 4 below
        // the middle, and the text spans 8 on either side.
        const double baseline = r.center().y() + (m.ascent() - m.descent()) / 2;
        const double x = desenharTabular(p, font(), r.left() + 9, baseline, text());
        p.drawPixmap(QPointF(x + 4, r.center().y() - kChevron / 2),
                     Icons::pixmap("chevron.down", kChevron, Marca::texto2, devicePixelRatioF()));
    }

private:
    static constexpr double kChevron = 13;
};

// Play and pause over the centre of the bar: the symbol alone, in white.
class BotaoTocar : public QAbstractButton {
public:
    explicit BotaoTocar(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(36, 32);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);  // Tab reaches it; after a click Space stays the keyboard map's
    }
    // The accessible name is what a click will do, not the current state, so it is "Pausar" while
    // playing.
    void setTocando(bool tocando) {
        tocando_ = tocando;
        setAccessibleName(tocando ? "Pausar" : "Tocar");
        update();
    }
    bool tocando() const { return tocando_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(isDown() ? Marca::campo : Marca::superficie2);
            p.drawRoundedRect(QRectF(rect()), 8, 8);
        }
        constexpr double size = 24;
        p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                     Icons::pixmap(tocando_ ? "pause.fill" : "play.fill", size, Qt::white, devicePixelRatioF()));
    }

private:
    bool tocando_ = false;
};

}  // namespace

// The refresh at the end touches the widgets, the menu and the timer, so all of them must exist
// before it runs. The play button stays out of the row layout, which lets it sit at the bar's
// centre whatever the widths on either side.
Transporte::Transporte(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setFixedHeight(kAltura);
    setMinimumWidth(360);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);

    tempo_ = new RotuloTabular(this);
    tempo_->setObjectName("tempo");
    row->addWidget(tempo_);
    row->addSpacing(10);
    intervalo_ = new RotuloTabular(this);
    intervalo_->setObjectName("intervalo");
    intervalo_->setToolTip("Intervalo marcado com I e O: dá para apagar ou exportar só ele");
    row->addWidget(intervalo_);
    row->addStretch(1);

    pararVoz_ = new BotaoDoPainel(QString(), this);
    pararVoz_->setSimbolo("stop.circle.fill");
    pararVoz_->setTinta(Marca::perigo);
    pararVoz_->setToolTip("Para de gravar e põe a sua voz na timeline, onde a gravação começou");
    connect(pararVoz_, &QAbstractButton::clicked, this, [this] { ed_.recording().stopVoiceOver(); });
    row->addWidget(pararVoz_);
    contador_ = new QTimer(this);
    // Twice a second, so a new whole second shows at most about half a second late.
    contador_->setInterval(500);
    connect(contador_, &QTimer::timeout, this, &Transporte::atualizarVoz);

    formato_ = new BotaoDeFormato(this);
    formato_->setObjectName("formato");
    formato_->setToolTip("Formato do vídeo: 9:16 (Reels, TikTok, Shorts), 1:1, 4:5 (feed) ou 16:9 (YouTube)");
    menuDeFormato_ = new QMenu(formato_);
    for (const auto& c : enumCases<Format>) {
        QAction* item = menuDeFormato_->addAction(qtext(c.raw));
        // The refresh compares this number with the project's format to place the check mark.
        item->setData(static_cast<int>(c.value));
        // The format is captured by value, since the lambda runs long after the loop has ended.
        connect(item, &QAction::triggered, this, [this, f = c.value] {
            ed_.change([f](Project& p) { edits::setFormat(p, f); });
        });
    }
    connect(formato_, &QAbstractButton::clicked, this, [this] {
        menuDeFormato_->popup(formato_->mapToGlobal(QPoint(0, formato_->height() + 4)));
    });
    row->addWidget(formato_);

    areaSegura_ = new BotaoIcone("rectangle.dashed", "Área segura",
                                 "Mostra onde o Instagram, o TikTok e o Shorts põem botões por cima (só no 9:16)", this);
    connect(areaSegura_, &QAbstractButton::clicked, this,
            [] { Preferences::shared().setAreaSegura(!Preferences::shared().areaSegura()); });
    row->addWidget(areaSegura_);

    previaGrande_ = new BotaoIcone("arrow.up.left.and.arrow.down.right", "Prévia grande",
                                   "Esconde os painéis e a timeline para ver o vídeo grande (Ctrl+Shift+F; Esc volta)", this);
    connect(previaGrande_, &QAbstractButton::clicked, this, [this] { ed_.timeline().setBigPreview(!ed_.timeline().bigPreview()); });
    row->addWidget(previaGrande_);

    auto* tocar = new BotaoTocar(this);
    tocar->setToolTip("Tocar / pausar (Espaço). J, K e L voltam, pausam e avançam.");
    connect(tocar, &QAbstractButton::clicked, this, [this] {
        if (ed_.player().rate() == 0)
            ed_.player().play();
        else
            ed_.player().pause();
        // Read back from the player, not assumed: PreviewPlayer, for one, stays at rate 0 when it
        // has no item to play.
        atualizarTocar();
    });
    tocar_ = tocar;
    tocar_->raise();
    // The player tells its time at every change of rate too, so the symbol
    // is redrawn with the time and always shows the state it is in.

    for (auto signal : {&Editor::projectChanged, &Editor::timeChanged})
        connect(&ed_, signal, this, &Transporte::atualizar);
    connect(&ed_.recording(), &Recording::voiceOverSinceChanged, this, &Transporte::atualizar);
    for (auto signal : {&Timeline::markInChanged, &Timeline::markOutChanged, &Timeline::bigPreviewChanged})
        connect(&ed_.timeline(), signal, this, &Transporte::atualizar);
    connect(&Preferences::shared(), &Preferences::areaSeguraChanged, this, &Transporte::atualizar);
    atualizar();
}

void Transporte::atualizar() {
    const Project& p = ed_.project();
    tempo_->setTrechos({{relogio(ed_.time()), sistema(12, QFont::Medium), Marca::texto},
                        {" / " + relogio(p.duration()), sistema(12), Marca::texto3}});

    const auto in = ed_.timeline().markIn(), out = ed_.timeline().markOut();
    // One mark alone is not a range. The marks may come in either order: in at 12 s and out at 5 s
    // reads as 5 to 12.
    intervalo_->setVisible(in && out);
    if (in && out)
        intervalo_->setTrechos({{"Intervalo " + relogio(std::min(*in, *out)) + "–" + relogio(std::max(*in, *out)),
                                 sistema(12, QFont::Medium), Marca::marcador}});

    atualizarVoz();

    // A project without a format shows and ticks 9:16, but nothing is written to it here.
    const Format atual = formatoAtual(p);
    formato_->setText(qtext(rawValue(atual)));
    formato_->setAccessibleName("Formato " + formato_->text());
    formato_->updateGeometry();
    for (QAction* item : menuDeFormato_->actions()) {
        const bool marcado = item->data().toInt() == static_cast<int>(atual);
        item->setIcon(marcado ? Icons::icon("checkmark", 14, Marca::texto) : QIcon());
    }

    // The same format condition under which PlayerView draws the guide. The active look follows
    // the preference even while disabled, so the choice survives a spell in another format.
    areaSegura_->setEnabled(!p.format || *p.format == Format::vertical);
    areaSegura_->setAtivo(Preferences::shared().areaSegura());

    const bool grande = ed_.timeline().bigPreview();
    previaGrande_->setIcone(grande ? "arrow.down.right.and.arrow.up.left" : "arrow.up.left.and.arrow.down.right");
    previaGrande_->setAtivo(grande);

    atualizarTocar();
}

// Reached from the refresh and from the timer, which runs only while a voice-over is being
// recorded.
void Transporte::atualizarVoz() {
    const auto& since = ed_.recording().voiceOverSince();
    pararVoz_->setVisible(since.has_value());
    if (!since) {
        contador_->stop();
        return;
    }
    // Starting a running QTimer begins its interval again, so it is left alone when already
    // active.
    if (!contador_->isActive()) contador_->start();
    const double passed = std::chrono::duration<double>(ed_.clock().now() - *since).count();
    // Whole seconds elapsed, never below zero: 3.9 shows 3, and a start slightly ahead of the
    // clock shows 0.
    const long n = static_cast<long>(std::max(0.0, std::trunc(passed)));
    pararVoz_->setText(QString("Parar (%1 s)").arg(n));
    pararVoz_->updateGeometry();
}

void Transporte::atualizarTocar() {
    // The cast holds because the constructor stores a BotaoTocar in tocar_; another class there
    // would be undefined behaviour. Any rate but zero counts as playing.
    static_cast<BotaoTocar*>(tocar_)->setTocando(ed_.player().rate() != 0);
}

// Does the layout's work for the play button: a bar of 360 × 40 puts its 36 × 32 at (162, 4).
// Raising it keeps it above the row's widgets if they reach the centre.
void Transporte::resizeEvent(QResizeEvent*) {
    tocar_->move((width() - tocar_->width()) / 2, (height() - tocar_->height()) / 2);
    tocar_->raise();
}

// The parent deletes the bar, as with any Qt child; with a null parent that falls to the caller.
QWidget* makeTransport(Editor& ed, QWidget* parent) { return new Transporte(ed, parent); }

}  // namespace tovik::ui
