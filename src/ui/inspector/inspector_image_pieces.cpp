/*
 * Builds small layout pieces for inspector groups and a checkable disclosure header that paints
 * its own chevron and title. The helpers return objects for the caller to place, and the header
 * only shows its checked state: the block it opens is left to whoever owns it.
 */
#include "ui/inspector/inspector_image_pieces.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovik::ui {

QVBoxLayout* groupColumn(QWidget* group) {
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(14, 4, 14, 12);
    column->setSpacing(10);
    return column;
}

QLabel* groupNote(const QString& text, QWidget* parent) {
    auto* label = new TextoQuebrado(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(11));
    tom(label, "texto2");
    return label;
}

rows::Row* oneLine(rows::Row* row) {
    // A row may have no label, hence the check; the same row is returned so the call can wrap the
    // one that makes it.
    if (row->label()) row->label()->setWordWrap(false);
    return row;
}

QHBoxLayout* leadingButtons(QWidget* first, QWidget* second) {
    // The line has no parent yet, so the caller must add it to a layout or widget that takes
    // ownership.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(first);
    if (second) line->addWidget(second);
    line->addStretch(1);
    return line;
}

// --- Abertura ---

Abertura::Abertura(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCheckable(true);
    setAttribute(Qt::WA_Hover);  // the title lights up under the pointer
    setCursor(Qt::PointingHandCursor);
    setFont(sistema(12, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The title is painted from x 20, past the 16-pixel chevron, which leaves 2 spare pixels on its
// right.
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
