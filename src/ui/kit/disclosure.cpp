/*
 * Paints a checkable header whose chevron points down while checked and right otherwise; the open
 * state is the button's own checked flag, which a click flips.
 */
#include "ui/kit/disclosure.h"

#include "ui/kit/brand.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"

#include <QFontMetrics>
#include <QPainter>

namespace tovik::ui {

Abertura::Abertura(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);  // the title lights up under the pointer
    setCursor(Qt::PointingHandCursor);
    setFont(sistema(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The 22 extra pixels are the title's indent of 20 (a 16-pixel chevron and a gap of 4) and 2 to
// spare, so the indent in `paintEvent` must change with it.
QSize Abertura::sizeHint() const { return {QFontMetrics(font()).horizontalAdvance(text()) + 22, 22}; }

void Abertura::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ink = underMouse() ? Marca::texto : Marca::texto2;
    const QPixmap chevron =
        Icons::pixmap(isChecked() ? "chevron.down" : "chevron.right", 16, ink, devicePixelRatioF());
    p.drawPixmap(QPointF(0, (height() - 16) / 2.0), chevron);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(rect().adjusted(20, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace tovik::ui
