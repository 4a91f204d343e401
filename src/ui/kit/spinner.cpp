/*
 * Animates an arc with a timer: each tick moves the angle and asks for a repaint. Hiding the
 * widget stops the timer but keeps the angle, so the arc resumes where it stopped.
 */
#include "ui/kit/spinner.h"

#include "ui/kit/brand.h"

#include <QPainter>

namespace tovik::ui {

Girando::Girando(QWidget* parent, int lado, QColor cor, double traco, int arco)
    : QWidget(parent), cor_(cor), traco_(traco), arco_(arco) {
    setFixedSize(lado, lado);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 24 steps of 15 degrees, 40 ms apart, make a full turn in about 960 ms.
        angulo_ = (angulo_ + 15) % 360;
        update();
    });
}

void Girando::showEvent(QShowEvent*) { timer_.start(); }
void Girando::hideEvent(QHideEvent*) { timer_.stop(); }

void Girando::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the pen falls outside the path it follows, so a stroke of 3 needs 1.5 plus one spare
    // pixel to stay unclipped.
    const double inset = traco_ / 2 + 1;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (fundo_.isValid()) {
        p.setPen(QPen(fundo_, traco_));
        p.drawEllipse(ring);
    }
    p.setPen(QPen(cor_, traco_, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // makes the arc turn clockwise.
    p.drawArc(ring, -angulo_ * 16, arco_ * 16);
}

}  // namespace tovik::ui
