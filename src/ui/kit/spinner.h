#pragma once
// The turning arc shown while work runs.
#include <QColor>
#include <QTimer>
#include <QWidget>

namespace tovik::ui {

// A turning arc: work in progress. It turns only while shown.
class Girando : public QWidget {
    Q_OBJECT
public:
    Girando(QWidget* parent, int lado, QColor cor, double traco, int arco = 270);
    // A full ring under the arc.
    void setFundo(QColor fundo) { fundo_ = fundo; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    QColor cor_;
    QColor fundo_;
    double traco_;
    int arco_;
    int angulo_ = 0;
};

}  // namespace tovik::ui
