#pragma once
// Small pieces of the "Cortes automáticos" and "Som" group contents: the
// column a group's rows stand in, a segmented row made from the row kit's
// picker descriptor, a one-line text cut in the middle, a note line and a
// line of buttons.
#include "ui/kit/row_kit.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <initializer_list>

class QHBoxLayout;
class QVBoxLayout;

namespace tovik::ui {
class Secao;
}

namespace tovik::ui::sound {

// A group's content: rounded boxes of rows, one under the other, on the
// panel's surface (the frame draws the header above it).
class GroupColumn : public QWidget {
    Q_OBJECT
public:
    GroupColumn(const char* name, QWidget* parent);
    // A new rounded box at the end of the column.
    Secao* box(const char* name);

private:
    QVBoxLayout* column_;
};

// The row kit's picker drawn as side-by-side segments under its label.
// A click writes the segment's index and shows the reader's answer again at
// once, so a segment that changes nothing does not stay lit.
rows::Row* segments(rows::IndexPicker d, QWidget* parent);

// A row whose label takes the line's free width before it wraps (a wrapped
// label otherwise asks for a narrow share and breaks a short text).
rows::Row* wide(rows::Row* row);

// A line of small secondary text that wraps.
QLabel* noteLine(const char* name, QWidget* parent);

// Buttons from the left, the rest of the line empty.
QHBoxLayout* buttonsLine(std::initializer_list<QWidget*> buttons);

// Sets `text` on a label only when it differs (no relayout for nothing).
void showText(QLabel* label, const QString& text);

}  // namespace tovik::ui::sound
