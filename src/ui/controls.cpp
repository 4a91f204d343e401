/*
 * Sizes and paints the interface's own controls: text and icon buttons, gallery cards, a switch, a
 * spinner, a segmented choice and a few labels. Setters store a value and ask Qt for a repaint, a
 * new layout or both; the paint handlers then read that state afresh and draw from it. Sizing and
 * painting share the same measures, so a number changed in one place must still agree with the
 * other. Clicks, checking and exclusivity are left to QAbstractButton, and a helper at the end
 * empties a layout for refilling.
 */
#include "ui/controls.h"

#include "ui/icons.h"
#include "ui/look.h"
#include "ui/marca.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovik::ui {

namespace {

// Cosmetic borders drawn inside the shape, as the looks ask.
QRectF inset(const QRectF& r, double width) { return r.adjusted(width / 2, width / 2, -width / 2, -width / 2); }

// The measures of one text button style: font size, weight, side margin, height and corner radius.
// The font size also serves as the side of the symbol's box.
struct Medidas {
    double fonte;
    QFont::Weight peso;
    double margem;
    int altura;
    double raio;
};

// One row per style, read by the constructor, sizeHint and paintEvent alike, so a change here
// moves all three together.
Medidas medidas(BotaoDeTexto::Estilo estilo) {
    switch (estilo) {
    case BotaoDeTexto::Estilo::principal: return {12.5, QFont::DemiBold, 12, 28, 6};
    case BotaoDeTexto::Estilo::painel: return {12, QFont::Medium, 10, 28, 6};
    case BotaoDeTexto::Estilo::atalho: return {11, QFont::Medium, 7, 22, 4};
    }
    // Reached only by a value outside the enumeration; it keeps the function returning something
    // usable.
    return {12, QFont::Normal, 10, 28, 6};
}

constexpr double kIconGap = 5;

}  // namespace

BotaoDeTexto::BotaoDeTexto(Estilo estilo, const QString& text, QWidget* parent) : QAbstractButton(parent), estilo_(estilo) {
    setText(text);
    setFont(sistema(medidas(estilo).fonte, medidas(estilo).peso));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The symbol takes part in sizeHint, so the layout has to measure again as well as repaint.
void BotaoDeTexto::setSimbolo(std::string simbolo) {
    simbolo_ = std::move(simbolo);
    updateGeometry();
    update();
}

// A full button may grow beyond its hint in width, never in height; paintEvent keeps the title
// centred in the wider shape.
void BotaoDeTexto::setCheio(bool cheio) {
    cheio_ = cheio;
    setSizePolicy(cheio ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

// Only the atalho style looks at this state when painting.
void BotaoDeTexto::setAtivo(bool ativo) {
    ativo_ = ativo;
    update();
}

void BotaoDeTexto::setDestrutivo(bool destrutivo) {
    destrutivo_ = destrutivo;
    update();
}

// Only the painel style uses the tint; an invalid colour brings back its plain look.
void BotaoDeTexto::setTinta(QColor tinta) {
    tinta_ = tinta;
    update();
}

// For the principal style with a title 60.3 wide: 60.3 + 1 + 2 × 12 = 85.3, rounded up to 86, plus
// 2 gives 88. A symbol beside the title adds 12.5 + 5; a symbol alone has no gap.
QSize BotaoDeTexto::sizeHint() const {
    const Medidas m = medidas(estilo_);
    // The real advance, a pixel over: the whole-pixel one can be a fraction
    // short, and the title would then be cut.
    double width = QFontMetricsF(font()).horizontalAdvance(text()) + 1 + 2 * m.margem;
    if (!simbolo_.empty()) width += m.fonte + (text().isEmpty() ? 0 : kIconGap);
    return {static_cast<int>(std::ceil(width)) + 2, m.altura};  // room for subpixel advances
}

void BotaoDeTexto::paintEvent(QPaintEvent*) {
    const Medidas m = medidas(estilo_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    // The shape keeps the style's height and sits in the middle of a taller widget: at 40 high
    // with a 28 shape, 6 are left free above and below.
    QRectF r = QRectF(rect()).adjusted(0, (height() - m.altura) / 2.0, 0, -(height() - m.altura) / 2.0);
    // The atalho style is not dimmed when disabled.
    if (estilo_ != Estilo::atalho && !isEnabled()) p.setOpacity(0.35);

    QColor fill, label, border = Qt::transparent;
    switch (estilo_) {
    case Estilo::principal:
        fill = QColor(255, 255, 255, pressed ? 204 : 255);
        label = Marca::fundo;
        break;
    case Estilo::painel:
        fill = pressed ? Marca::bordaForte : Marca::campo;
        label = Marca::texto;
        border = Marca::bordaForte;
        border.setAlphaF(0.6);
        // A valid tint replaces all three colours: a thin wash for the fill, stronger while
        // pressed, the full colour for the title and a half-clear border.
        if (tinta_.isValid()) {
            fill = tinta_;
            fill.setAlphaF(pressed ? 0.32 : 0.18);
            label = tinta_;
            border = tinta_;
            border.setAlphaF(0.45);
        }
        break;
    case Estilo::atalho:
        fill = ativo_ ? QColor(Qt::white) : pressed ? Marca::bordaForte : Marca::campo;
        label = ativo_ ? Marca::fundo : Marca::texto2;
        border = ativo_ ? QColor(Qt::transparent) : Marca::bordaForte;
        break;
    }
    // Comes after the switch so that it wins over the style's and the tint's label colour. The
    // symbol is drawn in the same colour.
    if (destrutivo_) label = Marca::perigo;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, m.raio, m.raio);
    // The principal style leaves the border transparent and so gets no stroke.
    if (border.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, 1));
        // Moved in by half the pen's width, the stroke stays inside the fill; the radius shrinks
        // by the same half so that both curves run parallel.
        p.drawRoundedRect(inset(r, 1), m.raio - 0.5, m.raio - 0.5);
    }

    // Title and symbol centred together, cut to one line.
    const double iconWidth = simbolo_.empty() ? 0 : m.fonte + (text().isEmpty() ? 0 : kIconGap);
    const double room = r.width() - 2 * m.margem - iconWidth;
    // The title at its own width fits the width `sizeHint` gave it; elide
    // only when squeezed, as the eliding metrics round differently.
    QString title = fontMetrics().horizontalAdvance(text()) <= room
                        ? text()
                        : fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(std::ceil(std::max(0.0, room))) + 1);
    const double content = iconWidth + fontMetrics().horizontalAdvance(title);
    double x = r.left() + (r.width() - content) / 2;
    if (!simbolo_.empty()) {
        p.drawPixmap(QPointF(x, r.center().y() - m.fonte / 2),
                     Icons::pixmap(simbolo_, m.fonte, label, devicePixelRatioF()));
        x += iconWidth;
    }
    p.setPen(label);
    p.setFont(font());
    // The box runs to the right edge rather than to the measured width, so a rounding difference
    // does not clip the last letter.
    p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
}

// With no title to read, the name goes to assistive tools and the hint to the tooltip. WA_Hover
// makes Qt repaint when the pointer enters or leaves, which paintEvent needs because it reads
// underMouse().
BotaoIcone::BotaoIcone(std::string icone, const QString& nome, const QString& dica, QWidget* parent)
    : QAbstractButton(parent), icone_(std::move(icone)) {
    setAccessibleName(nome);
    setToolTip(dica);
    setFixedSize(28, 26);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void BotaoIcone::setAtivo(bool ativo) {
    ativo_ = ativo;
    update();
}

void BotaoIcone::setIcone(std::string icone) {
    icone_ = std::move(icone);
    update();
}

void BotaoIcone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.35);
    const bool hovered = isEnabled() && underMouse();
    // The active ground wins over the hovered one, and a disabled button does not react to the
    // pointer.
    QColor fill = ativo_ ? Marca::campo : hovered ? Marca::superficie2 : QColor(Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    QColor symbol = (ativo_ || hovered) ? QColor(Qt::white) : Marca::texto2;
    constexpr double size = 15;  // the 13-point symbol's box
    p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                 Icons::pixmap(icone_, size, symbol, devicePixelRatioF()));
}

RotuloDeSecao::RotuloDeSecao(const QString& texto, QWidget* parent) : QLabel(parent) {
    // QString::toUpper is the Unicode default mapping, not the locale's.
    setText(texto.toUpper());
    QFont font = sistema(10.5, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Marca::texto3);
    setPalette(pal);
    tom(this, "texto3");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

TextoQuebrado::TextoQuebrado(const QString& texto, QWidget* parent) : QLabel(texto, parent) { setWordWrap(true); }

// Keeps the heights of the last few widths measured, as a layout may ask for the same ones again
// and again. The cache holds for one text and one font and is dropped when either differs.
int TextoQuebrado::heightForWidth(int width) const {
    // QLabel::setText is not virtual, so the text is compared here.
    if (text() != texto_ || font() != fonte_) {
        texto_ = text();
        fonte_ = font();
        alturas_.clear();
    }
    for (const Altura& a : alturas_)
        if (a.largura == width) return a.altura;
    const int altura = QLabel::heightForWidth(width);
    // At most four widths are kept, the oldest leaving first: with 200, 210, 220 and 230 stored,
    // asking for 240 drops 200.
    if (alturas_.size() == 4) alturas_.erase(alturas_.begin());
    alturas_.push_back({width, altura});
    return altura;
}

void TextoQuebrado::changeEvent(QEvent* event) {
    // A style sheet can change margins or the font without a new text.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::ContentsRectChange)
        alturas_.clear();
    QLabel::changeEvent(event);
}

AmostraDeIcone::AmostraDeIcone(std::string icone, QColor cor, QWidget* parent)
    : QWidget(parent), icone_(std::move(icone)), cor_(cor) {
    // Lets clicks and hovering through to the widget underneath, such as a gallery card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AmostraDeIcone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie2);
    constexpr double size = 20;  // the 17-point symbol's box
    p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                 Icons::pixmap(icone_, size, cor_, devicePixelRatioF()));
}

// The proportion is width over height; zero or less becomes 1, since it is used as a divisor. The
// card takes over the sample by reparenting it and lets the mouse through, so a click on the
// picture counts as a click on the card. A null sample is allowed.
CartaoDeGaleria::CartaoDeGaleria(const QString& nome, double proporcao, QWidget* amostra, QWidget* parent)
    : QAbstractButton(parent), nome_(nome), proporcao_(proporcao > 0 ? proporcao : 1), amostra_(amostra) {
    setToolTip(nome);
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
}

void CartaoDeGaleria::setEscolhido(bool escolhido) {
    escolhido_ = escolhido;
    setAccessibleDescription(escolhido ? "selecionado" : "");
    update();
}

QSize CartaoDeGaleria::sizeHint() const { return {96, heightForWidth(96)}; }

int CartaoDeGaleria::heightForWidth(int width) const {
    // A grid offers a lone tile its whole row; a tile of fixed width is no taller for it.
    width = std::min(width, maximumWidth());
    // At 96 wide, a proportion of 0.5625 and text 14 high: 170.67 + 4 + 14, rounded up to 189.
    return static_cast<int>(std::ceil(width / proporcao_ + 4 + fontMetrics().height()));
}

// The largest rectangle of the card's proportion that fits above the name, centred across. With
// proportion 1 in a 96 × 80 card and 18 taken by the name, 62 are left, so the sample is 62 × 62
// and starts at x = 17.
QRectF CartaoDeGaleria::sampleRect() const {
    const double textHeight = fontMetrics().height() + 4;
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
    // Without a sample widget the card paints a flat ground in its place.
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
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop, fontMetrics().elidedText(nome_, Qt::ElideRight, width()));
}

Interruptor::Interruptor(QWidget* parent, const QString& texto, QSize trilho) : QAbstractButton(parent), trilho_(trilho) {
    setText(texto);
    setCheckable(true);
    setFont(sistema(12.5));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The size is fixed once, from the text, font and track, so all three must be set before this
    // line.
    setFixedSize(sizeHint());
}

// A 34 × 20 track with a text 70 wide gives 34 + 8 + 70 + 2 = 114 by 20. Without a text the switch
// is just its track.
QSize Interruptor::sizeHint() const {
    if (text().isEmpty()) return trilho_;
    return {trilho_.width() + 8 + fontMetrics().horizontalAdvance(text()) + 2, std::max(trilho_.height(), 20)};
}

void Interruptor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Dimmed like the other controls, so a switch that cannot be used says so.
    if (!isEnabled()) p.setOpacity(0.35);
    const QRectF track = QRectF(0, (height() - trilho_.height()) / 2.0, trilho_.width(), trilho_.height())
                             .adjusted(0.5, 0.5, -0.5, -0.5);
    const double round = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(Marca::bordaForte, 1));
    p.setBrush(isChecked() ? Marca::cor : Marca::campo);
    p.drawRoundedRect(track, round, round);
    // The knob leaves 2 around it. A 34 × 20 track shrinks to 33 × 19, the knob is 15 across, and
    // its left edge moves from 2.5 when off to 16.5 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (text().isEmpty()) return;
    p.setPen(Marca::texto);
    p.setFont(font());
    p.drawText(QRectF(track.right() + 8, 0, width() - track.right() - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

Girando::Girando(QWidget* parent, int lado, QColor cor, double traco, int arco)
    : QWidget(parent), cor_(cor), traco_(traco), arco_(arco) {
    setFixedSize(lado, lado);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // 15 degrees every 40 ms make a full turn in 24 steps, a little under a second.
        angulo_ = (angulo_ + 15) % 360;
        update();
    });
}

// The timer runs only between show and hide, so a hidden spinner causes no repaints.
void Girando::showEvent(QShowEvent*) { timer_.start(); }
void Girando::hideEvent(QHideEvent*) { timer_.stop(); }

void Girando::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so half its width plus one pixel keeps the stroke inside the
    // widget.
    const double inset = traco_ / 2 + 1;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (fundo_.isValid()) {
        p.setPen(QPen(fundo_, traco_));
        p.drawEllipse(ring);
    }
    p.setPen(QPen(cor_, traco_, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise; the minus sign makes the arc
    // turn clockwise.
    p.drawArc(ring, -angulo_ * 16, arco_ * 16);
}

namespace {

// One choice of a Segmentos row. Auto-exclusivity works among buttons with the same parent, so
// checking one clears its neighbours without a QButtonGroup.
class Segmento : public QAbstractButton {
public:
    Segmento(const QString& text, int altura, QWidget* parent) : QAbstractButton(parent), altura_(altura) {
        setText(text);
        setCheckable(true);
        setAutoExclusive(true);
        setFont(sistema(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(altura);
    }
    // Half the height on each side of the title: 40 of text in a segment 28 high gives 70.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + altura_ + 2, altura_}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(QPen(Marca::bordaForte, 1));
            p.setBrush(Marca::bordaForte.darker(125));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        p.setPen(isChecked() ? Marca::texto : Marca::texto2);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    int altura_;
};

}  // namespace

Segmentos::Segmentos(QWidget* parent, int altura) : QWidget(parent), altura_(altura) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
}

// The row as parent is what makes the segments exclusive. The new segment starts unchecked; the
// caller picks the first choice and connects the returned button.
QAbstractButton* Segmentos::adicionar(const QString& texto) {
    auto* segmento = new Segmento(texto, altura_, this);
    layout()->addWidget(segmento);
    return segmento;
}

void Segmentos::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Marca::borda, 1));
    p.setBrush(Marca::campo);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

// takeAt hands over the item, so it is deleted here, and gives null once the layout is empty.
// Widgets are hidden at once but deleted later, so a click handler of one of them can call this
// without destroying its own sender.
void esvaziar(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace tovik::ui
