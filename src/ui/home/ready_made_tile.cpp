/*
 * Shows a ready-made edit as a clickable card, with a picture widget on top and the name and
 * summary painted below it. A base frame goes through a filter chain to an asynchronous render,
 * and the result comes back as quadro_ and asks for a repaint; the caption sample, cinema bars and
 * progress bar are painted over it. While the widget is hidden setBase only stores the frame, and
 * showEvent starts the render. The card's height comes from the same helpers its painting uses, so
 * layout and text positions stay together.
 */
#include "ui/home/ready_made_tile.h"

#include "compose/filters.h"
#include "compose/style_samples.h"
#include "document/caption_style.h"
#include "document/color_adjust.h"
#include "document/enum_table.h"
#include "editor/whole_look.h"
#include "ui/kit/brand.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/player/preview_player.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovik::ui {

namespace cartao_de_modelo {

// The card's text lines: the name, then the summary.
QFont fonteDoNome() { return sistema(12, QFont::Medium); }
// alturaDoResumo measures with this font and paintEvent draws with it. Both must keep asking here,
// or the room reserved and the lines drawn would differ.
QFont fonteDoResumo() { return sistema(10.5); }
constexpr int entreLinhas = 3;

// The pointer goes into the list that presets() hands back, so it is good only while that list
// lives. An unknown name gives null, which both callers check.
const CaptionPreset* presetNamed(const std::string& name) {
    for (const CaptionPreset& preset : CaptionStyle::presets())
        if (preset.name == name) return &preset;
    return nullptr;
}

}  // namespace cartao_de_modelo

Image imageOf(const QImage& picture) {
    if (picture.isNull()) return {};
    const QImage source = picture.format() == QImage::Format_ARGB32_Premultiplied
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Image out(source.width(), source.height());
    // Each row is copied through row() and constScanLine(), so the two images need not share a
    // stride; four bytes per pixel hold because of the conversion above.
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out.row(y), source.constScanLine(y), size_t(source.width()) * 4);
    return out;
}

// --- The picture ---

AmostraDaEdicao::AmostraDaEdicao(EdicaoPronta m, std::optional<Image> base, QWidget* parent)
    : QWidget(parent), m_(std::move(m)), base_(std::move(base)), borda_(Marca::borda) {
    if (base_ && base_->empty()) base_.reset();
}

// An empty image counts as no frame. Without one comecar returns at once, so quadro_ keeps the
// last picture and a render in flight may still deliver its own.
void AmostraDaEdicao::setBase(std::optional<Image> base) {
    if (base && base->empty()) base.reset();
    const bool hadBase = base_.has_value();
    base_ = std::move(base);
    if (hadBase != base_.has_value()) update();  // the caption sample moves
    if (isVisible()) comecar();
}

void AmostraDaEdicao::setBorda(QColor borda) {
    if (borda == borda_) return;
    borda_ = borda;
    update();
}

void AmostraDaEdicao::showEvent(QShowEvent*) { comecar(); }

void AmostraDaEdicao::comecar() {
    if (!base_) return;  // the picture keeps what it shows
    // The same address with the same width means this frame was already asked for, so showing the
    // widget again does not render it twice.
    if (base_->data() == pedido_ && base_->width() == larguraPedida_) return;
    pedido_ = base_->data();
    larguraPedida_ = base_->width();
    // One render at a time: a newer frame waits for the one in flight.
    if (emCurso_) {
        // pedido_ already names the newer frame here; the callback sees pendente_ and starts again
        // from base_, so several frames arriving during one render cost a single further render.
        pendente_ = true;
        return;
    }
    renderizar();
}

void AmostraDaEdicao::renderizar() {
    emCurso_ = true;
    pendente_ = false;
    ++renders_;
    const Image frame = *base_;
    const void* asked = pedido_;
    std::vector<Composer::Filter> chain = filtros(m_, Size{double(frame.width()), double(frame.height())});
    QPointer<AmostraDaEdicao> self(this);
    QCoro::connect(wholeLookSample(frame, std::move(chain), larguraDoQuadro), qApp,
                   [self, asked](std::optional<Image> made) {
                       if (!self) return;  // the card went while the frame rendered
                       self->emCurso_ = false;
                       if (self->pendente_) {
                           // A newer frame came meanwhile: this one is stale.
                           if (self->base_) self->renderizar();
                           else self->pendente_ = false;
                           return;
                       }
                       if (self->pedido_ != asked) return;
                       // copy() gives quadro_ pixels of its own, since made ends with this
                       // callback. A failed render leaves a null image, which paints as the plain
                       // surface.
                       self->quadro_ = made ? toQImage(*made).copy() : QImage();
                       self->update();
                   });
}

std::vector<Composer::Filter> AmostraDaEdicao::filtros(const EdicaoPronta& m, Size size) {
    std::optional<ColorAdjust> adjust;
    for (const ColorPreset& preset : ColorAdjust::presets())
        if (preset.name == m.filtro) {
            adjust = preset.adjust;
            break;
        }
    // A look name that no preset has leaves adjust unset and the chain empty, so the frame keeps
    // its colours. The effect's filters go last and work on the adjusted picture.
    std::vector<Composer::Filter> chain = adjust ? Composer::colorFilters(adjust) : std::vector<Composer::Filter>{};
    if (m.efeito) {
        std::vector<Composer::Filter> effect = Composer::effectFilters(*m.efeito, size);
        chain.insert(chain.end(), effect.begin(), effect.end());
    }
    return chain;
}

std::string AmostraDaEdicao::chaveDaLegenda(const EdicaoPronta& m) { return m.legenda + m.destaque.value_or(""); }

std::map<std::string, QImage>& AmostraDaEdicao::legendas() {
    static std::map<std::string, QImage> samples;
    return samples;
}

QImage AmostraDaEdicao::legenda(const EdicaoPronta& m) {
    const std::string key = chaveDaLegenda(m);
    if (auto found = legendas().find(key); found != legendas().end()) return found->second;
    const CaptionPreset* preset = cartao_de_modelo::presetNamed(m.legenda);
    if (!preset) return {};
    CaptionStyle style = preset->style;
    if (m.destaque) style.color = *m.destaque;
    QImage picture = toQImage(Composer::captionSample(style, preset->font, "Assim que fica")).copy();
    if (!picture.isNull()) picture.setDevicePixelRatio(2);
    // A null sample is stored too, so it is not drawn again at each paint. An unknown style
    // returned earlier and leaves no entry.
    legendas()[key] = picture;
    return picture;
}

QColor AmostraDaEdicao::corDaBarra(const EdicaoPronta& m) {
    // A highlight that hexColour cannot read falls through to the preset's colour, and an
    // unreadable preset colour to the yellow below.
    if (m.destaque)
        if (auto colour = rows::hexColour(*m.destaque)) return *colour;
    if (const CaptionPreset* preset = cartao_de_modelo::presetNamed(m.legenda))
        if (auto colour = rows::hexColour(preset->style.color)) return *colour;
    return QColor(0xFF, 0xD4, 0x00);
}

void AmostraDaEdicao::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    const double w = area.width(), h = area.height();
    QPainterPath shape;
    shape.addRoundedRect(area, 6, 6);
    p.save();
    p.setClipPath(shape);
    if (!quadro_.isNull()) {
        // Scaled to fill; the rounded clip cuts what overflows.
        const QSizeF filled = QSizeF(quadro_.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // A 300x400 frame in a 160x90 area scales to 160x213.3 and starts at y -61.7, so it is
        // cropped equally above and below.
        p.drawImage(QRectF(QPointF((w - filled.width()) / 2, (h - filled.height()) / 2), filled), quadro_);
    } else {
        p.fillRect(area, Marca::superficie2);
    }
    const QImage sample = legenda(m_);
    if (!sample.isNull()) {
        const QSizeF natural = QSizeF(sample.size()) / sample.devicePixelRatio();
        // In a 120x200 picture the limit is 103.2x120. A 400x100 sample at ratio 2 is 200x50
        // points and shrinks to 103.2x25.8, centred at y 140 over a frame or 100 without one.
        const QSizeF fitted = natural.scaled(QSizeF(0.86 * w, 0.6 * h), Qt::KeepAspectRatio);
        const double centreY = (base_ ? 0.7 : 0.5) * h;
        p.drawImage(QRectF(QPointF(0.5 * w - fitted.width() / 2, centreY - fitted.height() / 2), fitted), sample);
    }
    if (m_.efeito == VideoEffect::letterbox) {
        p.fillRect(QRectF(0, 0, w, 0.12 * h), Qt::black);
        p.fillRect(QRectF(0, h - 0.12 * h, w, 0.12 * h), Qt::black);
    }
    if (m_.barra) p.fillRect(QRectF(0, 0, 0.45 * w, 3), corDaBarra(m_));
    p.restore();
    // Drawn after restore() so the clip does not cut it; the half-pixel inset puts the one-wide
    // pen fully inside the widget.
    p.setPen(QPen(borda_, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
}

// --- The card ---

CartaoDeModelo::CartaoDeModelo(EdicaoPronta m, std::optional<Image> base, double proporcao, std::function<void()> acao,
                               QWidget* parent)
    : QAbstractButton(parent), m_(std::move(m)), proporcao_(proporcao > 0 ? proporcao : 1) {
    setObjectName("cartaoDeModelo");
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Takes m_, because the parameter m was moved from in the initialiser list. The picture lets
    // the mouse through, so clicks on it reach the card.
    amostra_ = new AmostraDaEdicao(m_, std::move(base), this);
    amostra_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(plainTip(dica(m_)));
    setAccessibleName("Edição pronta " + qtext(m_.nome));
    if (acao) connect(this, &QAbstractButton::clicked, this, [acao = std::move(acao)] { acao(); });
}

QString CartaoDeModelo::resumo(const EdicaoPronta& m) {
    QStringList parts{qtext(m.ritmo)};
    if (m.zoom) parts << "zoom";
    if (m.filtro != "Normal") parts << qtext(m.filtro);
    if (m.barra) parts << "barra";
    if (m.efeito) parts << qtext(name(*m.efeito));
    return parts.join(" · ");
}

QString CartaoDeModelo::dica(const EdicaoPronta& m) {
    if (m.descricao.empty()) return resumo(m);
    QString text = qtext(m.descricao) + ". Legenda " + qtext(m.legenda) + ", ritmo " + qtext(m.ritmo);
    if (m.efeito) text += ", efeito " + qtext(name(*m.efeito));
    return text;
}

// The constructor replaces a ratio that is not above zero with 1, so this never divides by zero. A
// width of 120 at 0.5625 gives 213.
int CartaoDeModelo::alturaDaAmostra(int width) const { return int(std::lround(width / proporcao_)); }

// The summary wraps onto a second line rather than losing its last parts
// ("Natural · Cinema · Fai…"); only past two lines is it cut.
int CartaoDeModelo::alturaDoResumo(int width) const {
    const QFontMetrics metrics(cartao_de_modelo::fonteDoResumo());
    const int wrapped = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 1000), Qt::TextWordWrap, resumo(m_)).height();
    return std::min(wrapped, 2 * metrics.lineSpacing());
}

// Adds up the same pieces, in the same order, that paintEvent steps through with y; a gap or line
// added in one place belongs in the other.
int CartaoDeModelo::heightForWidth(int width) const {
    using namespace cartao_de_modelo;
    return alturaDaAmostra(width) + entreLinhas + QFontMetrics(fonteDoNome()).height() + entreLinhas +
           alturaDoResumo(width);
}

QSize CartaoDeModelo::sizeHint() const { return {120, heightForWidth(120)}; }

QSize CartaoDeModelo::minimumSizeHint() const { return {40, heightForWidth(40)}; }

void CartaoDeModelo::resizeEvent(QResizeEvent*) { amostra_->setGeometry(0, 0, width(), alturaDaAmostra(width())); }

void CartaoDeModelo::enterEvent(QEnterEvent*) { amostra_->setBorda(Marca::bordaForte); }

void CartaoDeModelo::leaveEvent(QEvent*) { amostra_->setBorda(Marca::borda); }

void CartaoDeModelo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont nameFont = cartao_de_modelo::fonteDoNome(), summaryFont = cartao_de_modelo::fonteDoResumo();
    const QFontMetrics nameMetrics(nameFont), summaryMetrics(summaryFont);
    int y = alturaDaAmostra(width()) + cartao_de_modelo::entreLinhas;
    p.setFont(nameFont);
    p.setPen(Marca::texto);
    p.drawText(QRect(0, y, width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(qtext(m_.nome), Qt::ElideRight, width()));
    y += nameMetrics.height() + cartao_de_modelo::entreLinhas;
    p.setFont(summaryFont);
    p.setPen(Marca::texto3);
    const int room = alturaDoResumo(width());
    QString summary = resumo(m_);
    // room holds at most two lines. Characters are dropped until the text with its ellipsis fits,
    // and at least one is kept.
    if (summaryMetrics.boundingRect(QRect(0, 0, width(), 1000), Qt::TextWordWrap, summary).height() > room) {
        // Past two lines: the second ends in an ellipsis.
        while (summary.size() > 1 &&
               summaryMetrics.boundingRect(QRect(0, 0, width(), 1000), Qt::TextWordWrap, summary + "…").height() > room)
            summary.chop(1);
        summary += "…";
    }
    p.drawText(QRect(0, y, width(), room), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, summary);
}

}  // namespace tovik::ui
