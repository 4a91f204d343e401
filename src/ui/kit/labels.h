#pragma once
// The kit's labels and one-line texts, shaped once per text and font in the
// process.
#include <QLabel>

#include <memory>

class QPainter;

namespace tovik::ui {

// The heading of a group of controls: upper case, small, tertiary colour.
class RotuloDeSecao : public QLabel {
    Q_OBJECT
public:
    explicit RotuloDeSecao(const QString& texto, QWidget* parent = nullptr);
};

// A word-wrapped label that shapes its plain text once. QLabel lays the text
// out again for each size hint (up to five widths), for each height asked
// for a width and for each paint; this label keeps one shaped layout, breaks
// it into lines per width and remembers the sizes, with the same measures
// and pixels as QLabel. Rich text, a disabled label and the rarer settings
// (tabs, right alignment, a buddy) take QLabel's own path.
class TextoQuebrado : public QLabel {
    Q_OBJECT
public:
    explicit TextoQuebrado(const QString& texto = {}, QWidget* parent = nullptr);
    explicit TextoQuebrado(QWidget* parent) : TextoQuebrado(QString(), parent) {}
    ~TextoQuebrado() override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Forma;
    Forma& forma() const;  // brought up to the label's text, font and settings
    QRect areaDoTexto() const;
    void pintarRico(Forma& f);
    mutable std::unique_ptr<Forma> forma_;
};

// One line of text as QFontMetricsF::horizontalAdvance measures it and
// QPainter::drawText(rect, flags, text) draws it (with the painter's pen),
// shaped once per text and font in the process: a panel's buttons and
// headers measure and draw their titles again on every build and paint.
qreal larguraDaLinha(const QString& texto, const QFont& fonte);
void desenharLinha(QPainter& painter, const QRectF& rect, int flags, const QString& texto, const QFont& fonte);

}  // namespace tovik::ui
