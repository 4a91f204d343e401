/*
 * Measures, wraps and paints the text buttons, and paints the symbol button. For a text button
 * `linhas` breaks the title for a given width, `sizeHint` turns the line count into a height,
 * `resizeEvent` asks for a new layout when that count changes, and `paintEvent` draws what
 * `mostradas` lets through. `sizeHint` adds up the same margins and symbol width that `espaco`
 * takes away, so the two must change together. Setters store their value and ask for a repaint, a
 * new layout or both. Borders come from one image cache shared by the text buttons.
 */
#include "ui/kit/buttons.h"

#include "ui/kit/brand.h"
#include "ui/kit/icons.h"
#include "ui/kit/labels.h"
#include "ui/kit/look.h"
#include "ui/kit/strokes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

namespace {

struct Medidas {
    double fonte;
    QFont::Weight peso;
    double margem;
    int altura;
    double raio;
};

// Values follow the field order of `Medidas`: font size, weight, side margin, one-line height,
// corner radius. The last return answers for a value outside the enumerators.
Medidas medidas(BotaoDeTexto::Estilo estilo) {
    switch (estilo) {
    case BotaoDeTexto::Estilo::principal: return {12.5, QFont::DemiBold, 12, 28, 6};
    case BotaoDeTexto::Estilo::painel: return {12, QFont::Medium, 10, 28, 6};
    case BotaoDeTexto::Estilo::atalho: return {11, QFont::Medium, 7, 22, 4};
    }
    return {12, QFont::Normal, 10, 28, 6};
}

// Space between symbol and title, counted only when the button has both.
constexpr double kIconGap = 5;

// A button's one-pixel rounded border. Stroking the curves is most of a
// button's paint, and a panel shows the same few buttons again and again;
// each border is stroked once onto a clear image and then laid on. The
// image gives the stroke's pixels, but for the few corner pixels the
// stroke blends twice, which can come out one level apart. Under an
// opacity, a scale or a fractional place the border is stroked as before.
void desenharBorda(QPainter& p, const QRectF& r, const QColor& cor, double raio) {
    const QRectF linha = inset(r, 1);
    const qreal escala = p.device() ? p.device()->devicePixelRatioF() : 1;
    const QTransform& t = p.worldTransform();
    const auto inteiro = [](qreal v) { return v == std::floor(v); };
    // The image matches a direct stroke only if its pixels land exactly on the device's, hence the
    // whole-number tests. A 28-pixel button centred in a height of 31 starts at y = 1.5 and is
    // stroked directly, as is one dimmed while disabled. The size limits keep the cached images
    // small.
    const bool simples = p.opacity() == 1 && escala == 1 && t.type() <= QTransform::TxTranslate &&
                         inteiro(t.dx()) && inteiro(t.dy()) &&
                         p.compositionMode() == QPainter::CompositionMode_SourceOver && inteiro(r.x()) &&
                         inteiro(r.y()) && inteiro(r.width()) && inteiro(r.height()) && r.width() >= 1 &&
                         r.width() <= 512 && r.height() >= 1 && r.height() <= 64;
    if (!simples) {
        p.save();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(cor, 1));
        p.drawRoundedRect(linha, raio - 0.5, raio - 0.5);
        p.restore();
        return;
    }
    // The place is left out of the key, so equal borders anywhere share one image. The colour
    // includes its alpha, which keeps a tinted translucent border apart from an opaque one.
    struct Chave {
        int largura, altura;
        QRgb cor;
        double raio;
        bool operator==(const Chave& o) const {
            return largura == o.largura && altura == o.altura && cor == o.cor && raio == o.raio;
        }
    };
    struct Hash {
        size_t operator()(const Chave& c) const { return qHashMulti(0, c.largura, c.altura, c.cor, c.raio); }
    };
    // Lives as long as the process and has no lock: it relies on widgets being painted on the GUI
    // thread alone.
    static std::unordered_map<Chave, QImage, Hash> bordas;
    const Chave chave{int(r.width()), int(r.height()), cor.rgba(), raio};
    auto it = bordas.find(chave);
    if (it == bordas.end()) {
        // Emptied whole once it holds 65 images, before the next is added. This leaves `it`
        // invalid, so it is set again from `emplace` below.
        if (bordas.size() > 64) bordas.clear();
        QImage imagem(chave.largura, chave.altura, QImage::Format_ARGB32_Premultiplied);
        imagem.fill(Qt::transparent);
        QPainter q(&imagem);
        q.setRenderHint(QPainter::Antialiasing);
        q.setBrush(Qt::NoBrush);
        q.setPen(QPen(cor, 1));
        // Moved to the image's own origin; `drawImage` puts it back at the corner of `r`.
        q.drawRoundedRect(linha.translated(-r.topLeft()), raio - 0.5, raio - 0.5);
        // The painter must let go of the image before it is moved into the map.
        q.end();
        it = bordas.emplace(chave, std::move(imagem)).first;
    }
    p.drawImage(r.topLeft(), it->second);
}

}  // namespace

BotaoDeTexto::BotaoDeTexto(Estilo estilo, const QString& text, QWidget* parent) : QAbstractButton(parent), estilo_(estilo) {
    setText(text);
    setFont(sistema(medidas(estilo).fonte, medidas(estilo).peso));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A symbol widens the button, so the layout is told as well as the paint.
void BotaoDeTexto::setSimbolo(std::string simbolo) {
    simbolo_ = std::move(simbolo);
    updateGeometry();
    update();
}

// Only the width stretches; the height stays fixed to what `sizeHint` gives.
void BotaoDeTexto::setCheio(bool cheio) {
    cheio_ = cheio;
    setSizePolicy(cheio ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void BotaoDeTexto::setAtivo(bool ativo) {
    ativo_ = ativo;
    update();
}

void BotaoDeTexto::setDestrutivo(bool destrutivo) {
    destrutivo_ = destrutivo;
    update();
}

void BotaoDeTexto::setTinta(QColor tinta) {
    tinta_ = tinta;
    update();
}

// A primary button with a 60-pixel title asks for 60 + 1 + 24 = 85, plus 2, so 87 pixels. A symbol
// adds 12.5 + 5, giving 102.5, rounded up to 103, plus 2. Three lines at a spacing of 15 make it
// 28 + 30 = 58 high.
QSize BotaoDeTexto::sizeHint() const {
    const Medidas m = medidas(estilo_);
    // The real advance, a pixel over: the whole-pixel one can be a fraction
    // short, and the title would then be cut.
    double wide = larguraDaLinha(text(), font()) + 1 + 2 * m.margem;
    if (!simbolo_.empty()) wide += m.fonte + (text().isEmpty() ? 0 : kIconGap);
    // Squeezed below its title by its layout, the button is as tall as its
    // wrapped lines (before any layout its width means nothing).
    const int lines = testAttribute(Qt::WA_Resized) ? static_cast<int>(linhas(width()).size()) : 1;
    return {static_cast<int>(std::ceil(wide)) + 2, m.altura + (lines - 1) * fontMetrics().lineSpacing()};
}

// Can be zero or negative on a very narrow button; callers have to allow for that.
double BotaoDeTexto::espaco(int largura) const {
    const Medidas m = medidas(estilo_);
    const double iconWidth = simbolo_.empty() ? 0 : m.fonte + (text().isEmpty() ? 0 : kIconGap);
    return largura - 2 * m.margem - iconWidth;
}

// With no room at all the title comes back whole, since there is nothing to break it into. A
// single word wider than the room gets a line of its own and is cut only when painted.
QStringList BotaoDeTexto::linhas(int largura) const {
    const double room = espaco(largura);
    // The title at its own width fits the width `sizeHint` gave it.
    if (estilo_ == Estilo::atalho || qRound(larguraDaLinha(text(), font())) <= room || room <= 0) return {text()};
    QStringList out;
    QTextLayout layout(text(), font());
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line takes in its text only when given a width, so its start and length are read
        // afterwards. Trimming drops the space left at the break.
        line.setLineWidth(room);
        out << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// It is all the lines or one: three lines needing 58 pixels in a height of 50 become the unbroken
// title, which `paintEvent` then elides.
QStringList BotaoDeTexto::mostradas() const {
    QStringList lines = linhas(width());
    // Held to one line's height, it shows one line, cut.
    if (lines.size() > 1 && height() < medidas(estilo_).altura + (lines.size() - 1) * fontMetrics().lineSpacing())
        return {text()};
    return lines;
}

// Uses the same rounding and room as `paintEvent`, so it is true exactly when some line there gets
// elided. Change both together.
bool BotaoDeTexto::cortado() const {
    const double room = espaco(width());
    for (const QString& line : mostradas())
        if (qRound(larguraDaLinha(line, font())) > room) return true;
    return false;
}

void BotaoDeTexto::resizeEvent(QResizeEvent* event) {
    // A first resize can carry an old width of -1, which leaves no room and so counts as one line.
    // Comparing widths first also means that the height change this asks for does not ask again.
    QAbstractButton::resizeEvent(event);
    // The height follows the number of lines the new width breaks the title into.
    if (event->oldSize().width() != width() && linhas(width()).size() != linhas(event->oldSize().width()).size())
        updateGeometry();
}

void BotaoDeTexto::paintEvent(QPaintEvent*) {
    const Medidas m = medidas(estilo_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    const QStringList lines = mostradas();
    const double lineHeight = fontMetrics().lineSpacing();
    const double tall = std::min<double>(height(), m.altura + (lines.size() - 1) * lineHeight);
    // A button given more height than it needs keeps its shape, centred: 28 pixels in a height of
    // 40 start at y = 6.
    QRectF r = QRectF(rect()).adjusted(0, (height() - tall) / 2.0, 0, -(height() - tall) / 2.0);
    // A disabled chip is not dimmed, so its chosen value reads as before.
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
        // An invalid colour, the default, means no tint. The wash is translucent and lets the
        // panel behind show through.
        if (tinta_.isValid()) {
            fill = tinta_;
            fill.setAlphaF(pressed ? 0.32 : 0.18);
            label = tinta_;
            border = tinta_;
            border.setAlphaF(0.45);
        }
        break;
    case Estilo::atalho:
        // Being chosen wins over being pressed, so a chosen chip stays white while held down.
        fill = ativo_ ? QColor(Qt::white) : pressed ? Marca::bordaForte : Marca::campo;
        label = ativo_ ? Marca::fundo : Marca::texto2;
        border = ativo_ ? QColor(Qt::transparent) : Marca::bordaForte;
        break;
    }
    // Comes after the switch so that it overrides the label colour of every look, a tint included.
    // The symbol is drawn in `label` too; fill and border stay as they are.
    if (destrutivo_) label = Marca::perigo;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, m.raio, m.raio);
    if (border.alpha() > 0) desenharBorda(p, r, border, m.raio);

    // Title and symbol centred together: one line, or the title's lines
    // when the button is narrower than it (a word longer than the line is cut).
    const double iconWidth = simbolo_.empty() ? 0 : m.fonte + (text().isEmpty() ? 0 : kIconGap);
    const double room = espaco(width());
    QStringList shown;
    double widest = 0;
    for (const QString& line : lines) {
        const int whole = qRound(larguraDaLinha(line, font()));
        // Negative room is raised to zero before eliding. The extra pixel keeps rounding from
        // cutting more than needed: a room of 52.4 elides at 54.
        const QString cut = whole <= room ? line
                                          : fontMetrics().elidedText(
                                                line, Qt::ElideRight, static_cast<int>(std::ceil(std::max(0.0, room))) + 1);
        shown << cut;
        widest = std::max<double>(widest, whole <= room ? whole : fontMetrics().horizontalAdvance(cut));
    }
    // In a width of 120, a 17.5 symbol part and a 60-pixel title start at x = 21.25.
    double x = r.left() + (r.width() - iconWidth - widest) / 2;
    if (!simbolo_.empty()) {
        p.drawPixmap(QPointF(x, r.center().y() - m.fonte / 2),
                     Icons::pixmap(simbolo_, m.fonte, label, devicePixelRatioF()));
        x += iconWidth;
    }
    p.setPen(label);
    p.setFont(font());
    // A single line may run on to the button's right edge, so a fraction lost in measuring does
    // not clip it; several lines are centred within the widest one instead.
    if (shown.size() == 1) {
        desenharLinha(p, QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, shown[0], font());
        return;
    }
    double y = r.center().y() - lineHeight * shown.size() / 2;
    for (const QString& line : shown) {
        desenharLinha(p, QRectF(x, y, widest, lineHeight), Qt::AlignVCenter | Qt::AlignHCenter, line, font());
        y += lineHeight;
    }
}

BotaoIcone::BotaoIcone(std::string icone, const QString& nome, const QString& dica, QWidget* parent)
    : QAbstractButton(parent), icone_(std::move(icone)) {
    // A name set here is kept by the accessible-name filter, which would otherwise use the
    // tooltip.
    setAccessibleName(nome);
    setToolTip(dica);
    setFixedSize(28, 26);
    // Makes Qt repaint when the pointer enters or leaves, which `paintEvent` needs because it
    // reads `underMouse`.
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
    // The active fill wins over the hover fill, while either state turns the symbol white. A
    // disabled button ignores the pointer but keeps its active fill, dimmed.
    QColor fill = ativo_ ? Marca::campo : hovered ? Marca::superficie2 : QColor(Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    QColor symbol = (ativo_ || hovered) ? QColor(Qt::white) : Marca::texto2;
    constexpr double size = 15;  // the 13-point symbol's box
    p.drawPixmap(QPointF((width() - size) / 2, (height() - size) / 2),
                 Icons::pixmap(icone_, size, symbol, devicePixelRatioF()));
}

}  // namespace tovik::ui
