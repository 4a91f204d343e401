/*
 * Measures and paints text in which every digit takes the same advance, while the stretches
 * between digits keep their natural width. The label adds up the measured widths for its size hint
 * and its alignment, then paints its runs from left to right, each starting at the x the previous
 * one returned. Measuring and drawing must split a text in the same way, or the alignment would no
 * longer match what is painted.
 */
#include "ui/kit/tabular.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

namespace {

double digitAdvance(const QFontMetricsF& m) {
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, m.horizontalAdvance(QChar(c)));
    return widest;
}

}  // namespace

double larguraTabular(const QFont& font, const QString& text) {
    QFontMetricsF m(font);
    const double digit = digitAdvance(m);
    double width = 0;
    QString run;
    for (QChar c : text) {
        if (c.isDigit()) {
            // The pending stretch is measured whole, then the digit adds the common advance. With
            // digits of 7 and a colon of 3, "1:05" adds 7, then 3 + 7, then 7, which makes 24.
            width += m.horizontalAdvance(run) + digit;
            run.clear();
        } else {
            run += c;
        }
    }
    return width + m.horizontalAdvance(run);
}

double desenharTabular(QPainter& p, const QFont& font, double x, double y, const QString& text) {
    QFontMetricsF m(font);
    const double digit = digitAdvance(m);
    p.setFont(font);
    QString run;
    // Draws the pending stretch and moves x past it. It has to run before each digit and once
    // after the loop, or trailing text would be lost.
    auto flush = [&] {
        if (run.isEmpty()) return;
        p.drawText(QPointF(x, y), run);
        x += m.horizontalAdvance(run);
        run.clear();
    };
    for (QChar c : text) {
        if (!c.isDigit()) {
            run += c;
            continue;
        }
        flush();
        // Each digit centred in the common advance.
        p.drawText(QPointF(x + (digit - m.horizontalAdvance(c)) / 2, y), QString(c));
        x += digit;
    }
    flush();
    return x;
}

RotuloTabular::RotuloTabular(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RotuloTabular::setTrechos(std::vector<Trecho> trechos) {
    trechos_ = std::move(trechos);
    setAccessibleName(texto());
    // The fixed size policy ties the widget to its size hint, so the layout must be told that the
    // hint changed.
    updateGeometry();
    update();
}

QString RotuloTabular::texto() const {
    QString all;
    for (const Trecho& t : trechos_) all += t.texto;
    return all;
}

void RotuloTabular::setAlinhamento(Qt::Alignment alinhamento) {
    alinhamento_ = alinhamento;
    update();
}

QSize RotuloTabular::sizeHint() const {
    double width = 0, height = 0;
    for (const Trecho& t : trechos_) {
        width += larguraTabular(t.fonte, t.texto);
        height = std::max(height, QFontMetricsF(t.fonte).height());
    }
    // Rounded up, so a fractional width does not cut the last glyph.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void RotuloTabular::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    double ascent = 0, descent = 0, total = 0;
    for (const Trecho& t : trechos_) {
        QFontMetricsF m(t.fonte);
        ascent = std::max(ascent, m.ascent());
        descent = std::max(descent, m.descent());
        total += larguraTabular(t.fonte, t.texto);
    }
    // One shared baseline, the line's box centred.
    const double baseline = (height() - ascent - descent) / 2 + ascent;
    double x = 0;
    if (alinhamento_ & Qt::AlignRight) x = width() - total;
    else if (alinhamento_ & Qt::AlignHCenter) x = (width() - total) / 2;
    for (const Trecho& t : trechos_) {
        p.setPen(t.cor);
        x = desenharTabular(p, t.fonte, x, baseline, t.texto);
    }
}

}  // namespace tovik::ui
