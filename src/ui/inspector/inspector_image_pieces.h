#pragma once
// Small pieces the "Imagem e cor", "Sua marca" and "Exportação" groups
// share: the group's column, a note line, a disclosure that opens a block
// of rows in place, and a one-line label cut in the middle.
#include <QAbstractButton>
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

// A disclosure header ("Mais ajustes"): a chevron and a title; checked
// while open. Its owner shows or hides the block it opens.
class Abertura : public QAbstractButton {
    Q_OBJECT
public:
    Abertura(const QString& title, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovik::ui
