/*
 * Each helper applies the spacing or text style the groups share and hands the object back for the
 * caller to fill or place.
 */
#include "ui/properties/properties_image_pieces.h"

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
    // Constructing the layout with `group` installs it there, so the group must not have a layout
    // yet.
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(14, 4, 14, 12);
    column->setSpacing(10);
    return column;
}

QLabel* groupNote(const QString& text, QWidget* parent) {
    auto* label = new TextoQuebrado(text, parent);
    // Plain text shows any markup characters in the note literally.
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(11));
    tom(label, "texto2");
    return label;
}

rows::Row* oneLine(rows::Row* row) {
    if (row->label()) row->label()->setWordWrap(false);
    return row;
}

QHBoxLayout* leadingButtons(QWidget* first, QWidget* second) {
    // It has no parent until the caller adds it to another layout.
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(first);
    if (second) line->addWidget(second);
    // The stretch takes the spare width, so the buttons stay at the start.
    line->addStretch(1);
    return line;
}

}  // namespace tovik::ui
