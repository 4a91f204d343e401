/*
 * Paints two custom controls, a switch and a row of exclusive segments, and works out their sizes
 * from their text. Both build on QAbstractButton, which keeps the checked state and emits the
 * signals, so the code here decides only geometry and colour. `Segmentos` draws the shared track
 * and lays out the `Segmento` buttons, which paint themselves on top of it.
 */
#include "ui/kit/pickers.h"

#include "ui/kit/brand.h"
#include "ui/kit/labels.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tovik::ui {

Interruptor::Interruptor(QWidget* parent, const QString& texto, QSize trilho) : QAbstractButton(parent), trilho_(trilho) {
    setText(texto);
    setCheckable(true);
    setFont(sistema(12.5));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes after the text and the font, since `sizeHint` measures both. The size is fixed here
    // once, so a later change of text does not widen the switch.
    setFixedSize(sizeHint());
}

QSize Interruptor::sizeHint() const {
    if (text().isEmpty()) return trilho_;
    // Track, gap of 8, text and 2 spare pixels: a 36 by 20 track with a text 50 wide gives 96 by
    // 20.
    return {trilho_.width() + 8 + fontMetrics().horizontalAdvance(text()) + 2, std::max(trilho_.height(), 20)};
}

void Interruptor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dimmed like the other controls, so a switch that cannot be used says so.
    if (!isEnabled()) p.setOpacity(0.35);
    // Centred in the height, then inset by half a pixel so that the 1-pixel border falls on whole
    // pixels. A 36 by 20 track becomes 35 by 19, with a corner radius of 9.5 and a knob of 15
    // whose left edge is at 2.5 when off and at 18.5 when on.
    const QRectF track = QRectF(0, (height() - trilho_.height()) / 2.0, trilho_.width(), trilho_.height())
                             .adjusted(0.5, 0.5, -0.5, -0.5);
    const double round = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(Marca::bordaForte, 1));
    p.setBrush(isChecked() ? Marca::cor : Marca::campo);
    p.drawRoundedRect(track, round, round);
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (text().isEmpty()) return;
    p.setPen(Marca::texto);
    p.setFont(font());
    p.drawText(QRectF(track.right() + 8, 0, width() - track.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

namespace {

class Segmento : public QAbstractButton {
public:
    Segmento(const QString& text, int altura, QWidget* parent) : QAbstractButton(parent), altura_(altura) {
        setText(text);
        setCheckable(true);
        // Exclusive among buttons with the same parent, which is why each segment is made a child
        // of its `Segmentos`: two pickers do not uncheck each other.
        setAutoExclusive(true);
        setFont(sistema(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(altura);
    }
    // The height also serves as side padding, about half of it at each end: at height 22, a text
    // 40 wide asks for 64.
    QSize sizeHint() const override { return {qRound(larguraDaLinha(text(), font())) + altura_ + 2, altura_}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // An unchecked segment paints no background, so the track of the parent shows through.
        if (isChecked()) {
            p.setPen(QPen(Marca::bordaForte, 1));
            p.setBrush(Marca::bordaForte.darker(125));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        p.setPen(isChecked() ? Marca::texto : Marca::texto2);
        p.setFont(font());
        desenharLinha(p, QRectF(rect()), Qt::AlignCenter, text(), font());
    }

private:
    int altura_;
};

}  // namespace

Segmentos::Segmentos(QWidget* parent, int altura) : QWidget(parent), altura_(altura) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
}

// The new segment belongs to this widget and starts unchecked; the caller checks one and connects
// to its signals.
QAbstractButton* Segmentos::adicionar(const QString& texto) {
    auto* segmento = new Segmento(texto, altura_, this);
    layout()->addWidget(segmento);
    return segmento;
}

void Segmentos::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Marca::borda, 1));
    p.setBrush(Marca::campo);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

}  // namespace tovik::ui
