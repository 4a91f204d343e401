#pragma once
// Small pieces the "Imagem e cor", "Sua marca" and "Exportação" groups
// share: the group's column, a note line and a one-line label cut in the
// middle; the disclosure that opens a block of rows in place is the kit's.
#include "ui/kit/disclosure.h"

#include <QLabel>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace tovik::ui {

namespace rows {
class Row;
}

// The content column of a whole-video group (the frame draws the header).
QVBoxLayout* groupColumn(QWidget* group);
// A line of small secondary text, wrapped.
QLabel* groupNote(const QString& text, QWidget* parent);
// A row whose short label stays on one line beside its control (a wrapped
// label would take only its narrowest width and break early).
rows::Row* oneLine(rows::Row* row);
// A line that holds `first` (and `second`) at its start.
QHBoxLayout* leadingButtons(QWidget* first, QWidget* second = nullptr);

}  // namespace tovik::ui
