#pragma once
// The on/off switch and the segmented picker.
#include <QAbstractButton>
#include <QSize>
#include <QWidget>

namespace tovik::ui {

// An on/off switch, the accent track when on, with its label (if any) to
// the right.
class Interruptor : public QAbstractButton {
    Q_OBJECT
public:
    explicit Interruptor(QWidget* parent = nullptr, const QString& texto = {}, QSize trilho = {36, 20});
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize trilho_;
};

// A segmented picker: a rounded track holding mutually exclusive segments
// side by side.
class Segmentos : public QWidget {
    Q_OBJECT
public:
    explicit Segmentos(QWidget* parent, int altura = 22);
    // A new segment at the end, checkable and exclusive with the others.
    QAbstractButton* adicionar(const QString& texto);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int altura_;
};

}  // namespace tovik::ui
