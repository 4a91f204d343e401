#pragma once
// Figures of equal width for readouts that change while the user watches
// (times, speeds, sizes): each digit takes the advance of the widest one, so
// the text does not jitter as it counts. Drawn glyph by glyph because the Qt
// we build on cannot switch a font's tabular figures on.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

class QPainter;

namespace tovik::ui {

// The width of `text` in `font` with digits of equal width.
double larguraTabular(const QFont& font, const QString& text);
// Draws `text` with its baseline starting at (x, y); returns the x after it.
double desenharTabular(QPainter& p, const QFont& font, double x, double y, const QString& text);

// A one-line label of runs, each in its own font and colour, with digits of
// equal width, vertically centred in the widget.
class RotuloTabular : public QWidget {
    Q_OBJECT
public:
    struct Trecho {
        QString texto;
        QFont fonte;
        QColor cor;
    };
    explicit RotuloTabular(QWidget* parent = nullptr);
    void setTrechos(std::vector<Trecho> trechos);
    // All the runs' text, in order (what a reader of the screen hears).
    QString texto() const;
    void setAlinhamento(Qt::Alignment alinhamento);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Trecho> trechos_;
    Qt::Alignment alinhamento_ = Qt::AlignLeft;
};

}  // namespace tovik::ui
