#pragma once
// A disclosure header ("Mais ajustes", "Avançado"): a chevron and a title;
// checked while open. Its owner shows or hides the block it opens.
#include <QAbstractButton>
#include <QString>

namespace tovik::ui {

class Abertura : public QAbstractButton {
    Q_OBJECT
public:
    Abertura(const QString& title, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tovik::ui
