#include "ui/kit/gallery_tile.h"

#include "ui/kit/text.h"
#include "ui/kit/brand.h"
#include "ui/kit/gallery_keys.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/look.h"
#include "ui/kit/strokes.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

AmostraDeIcone::AmostraDeIcone(std::string icone, QColor cor, QWidget* parent)
    : QWidget(parent), icone_(std::move(icone)), cor_(cor) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AmostraDeIcone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie2);
    constexpr double size = 20;  // the 17-point symbol's box
    // A timeline block's colour is made for large areas; as a thin symbol
    // it is lightened until it reads against the tile.
    p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                 Icons::pixmap(icone_, size, Marca::legivel(cor_, Marca::superficie2, 3.0), devicePixelRatioF()));
}

CartaoDeGaleria::CartaoDeGaleria(const QString& nome, double proporcao, QWidget* amostra, QWidget* parent)
    : QAbstractButton(parent), nome_(nome), proporcao_(proporcao > 0 ? proporcao : 1), amostra_(amostra) {
    setToolTip(plainTip(nome));  // a user's own name
    setAccessibleName(nome);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(sistema(11));
    if (amostra_) {
        amostra_->setParent(this);
        amostra_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setProperty("ladrilho", true);
    galeriaDeUmaParada(parent);
}

bool CartaoDeGaleria::event(QEvent* event) {
    // The tiles laid out in one box are one stop of the keyboard's walk.
    if (event->type() == QEvent::ParentChange) galeriaDeUmaParada(parentWidget());
    return QAbstractButton::event(event);
}

void CartaoDeGaleria::setEscolhido(bool escolhido) {
    escolhido_ = escolhido;
    setAccessibleDescription(escolhido ? "selecionado" : "");
    setProperty("escolhido", escolhido);
    update();
}

QSize CartaoDeGaleria::sizeHint() const { return {96, heightForWidth(96)}; }

int CartaoDeGaleria::nameLines(int width) const {
    // A name wider than the tile takes a second line rather than being cut.
    return fontMetrics().horizontalAdvance(nome_) > width ? 2 : 1;
}

int CartaoDeGaleria::heightForWidth(int width) const {
    // A grid offers a lone tile its whole row; a tile of fixed width is no taller for it.
    width = std::min(width, maximumWidth());
    return static_cast<int>(std::ceil(width / proporcao_ + 4 + nameLines(width) * fontMetrics().height()));
}

QRectF CartaoDeGaleria::sampleRect() const {
    const double textHeight = nameLines(width()) * fontMetrics().height() + 4;
    double w = width(), h = w / proporcao_;
    const double room = std::max(0.0, height() - textHeight);
    if (h > room) {
        h = room;
        w = h * proporcao_;
    }
    return {(width() - w) / 2, 0, w, h};
}

void CartaoDeGaleria::resizeEvent(QResizeEvent*) {
    if (!amostra_) return;
    // Inside the outline, clipped to the tile's rounded shape.
    QRect inner = sampleRect().adjusted(1.5, 1.5, -1.5, -1.5).toRect();
    amostra_->setGeometry(inner);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), 5, 5);
    amostra_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void CartaoDeGaleria::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sample = sampleRect();
    QPainterPath shape;
    shape.addRoundedRect(sample, 6, 6);
    if (!amostra_) p.fillPath(shape, Marca::superficie2);
    const bool hovered = underMouse();
    const double line = escolhido_ ? 1.5 : 1;
    QColor outline = escolhido_ ? QColor(Qt::white) : hovered ? Marca::bordaForte : Marca::borda;
    p.setPen(QPen(outline, line));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inset(sample, line), 6 - line / 2, 6 - line / 2);
    p.setPen(escolhido_ ? QColor(Qt::white) : Marca::texto2);
    p.setFont(font());
    QRectF label(0, sample.bottom() + 4, width(), height() - sample.bottom() - 4);
    if (nameLines(width()) == 1) {
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, nome_);
    } else {
        // Two lines at most, broken between words; a last line still too
        // long loses its end.
        const QFontMetrics metrics = fontMetrics();
        const QStringList words = nome_.split(' ', Qt::SkipEmptyParts);
        QString first;
        qsizetype next = 0;
        for (; next < words.size(); ++next) {
            const QString longer = first.isEmpty() ? words[next] : first + ' ' + words[next];
            if (!first.isEmpty() && metrics.horizontalAdvance(longer) > width()) break;
            first = longer;
        }
        const QString rest = words.mid(next).join(' ');
        p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(first, Qt::ElideRight, width()));
        p.drawText(label.translated(0, metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                   metrics.elidedText(rest, Qt::ElideRight, width()));
    }
}

}  // namespace tovik::ui
