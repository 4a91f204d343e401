/*
 * Shows the caption presets as a two-column grid of clickable tiles and turns composed sample
 * images into Qt pictures for the galleries. A click goes to the editor and changes nothing in the
 * grid itself; the highlighted tile and the header move only when showLook receives a look and
 * matches it to a preset. Tiles, samples and presets are tied together by position, so their
 * orders must agree. Sample pictures are kept in function statics, shared by all tiles and built
 * on first use, while the warm calls start the drawing ahead of that.
 */
#include "ui/captions/style_gallery.h"

#include "compose/style_galleries.h"
#include "compose/style_samples.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "ui/kit/brand.h"
#include "ui/kit/gallery_keys.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"
#include "ui/player/preview_player.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace tovik::ui {

namespace {

// Marks each picture as two pixels per point, so a 400x120 image measures 200x60 in layout units.
// An image that fails to convert stays in the list as a null picture, because dropping it would
// shift every later index away from its preset.
std::vector<QImage> atTwoPixelsPerPoint(const std::vector<Image>& images) {
    std::vector<QImage> pictures;
    pictures.reserve(images.size());
    for (const Image& image : images) {
        QImage picture = toQImage(image);
        if (!picture.isNull()) picture.setDevicePixelRatio(2);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Starts the drawing once, a turn of the loop after the first paint.
class FirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // The zero timer fires only once control is back in the event loop, so this paint
            // finishes first. The lambda captures nothing and can run after the filter is deleted.
            QTimer::singleShot(0, [] {
                CaptionGallery::warm();
                TextGallery::warm();
            });
            deleteLater();
        }
        // False lets the paint event continue to the widget.
        return false;
    }
};

constexpr int kTileStrip = 30;     // the sample's strip, points high
constexpr int kTileInsetX = 4;     // from the ground's sides
constexpr int kTileInsetY = 8;     // from its top and bottom
constexpr int kTileGap = 2;        // between the ground and the name
constexpr int kTileName = 13;      // the name's line
const QColor kTileGround{82, 82, 82};  // sRGB white level 0.32

}  // namespace

const std::vector<QImage>& captionSamples() {
    static const std::vector<QImage> pictures = atTwoPixelsPerPoint(CaptionGallery::samples());
    return pictures;
}

const std::vector<QImage>& textSamples() {
    static const std::vector<QImage> pictures = atTwoPixelsPerPoint(TextGallery::samples());
    return pictures;
}

// Draws a saved style's sample on the first request and answers later ones from a map keyed by the
// style's id. A failed drawing is not stored, so the next call tries again.
QImage savedStyleSample(const SavedTextStyle& style) {
    static std::map<Uuid, QImage> mine;
    if (auto it = mine.find(style.id); it != mine.end()) return it->second;
    QImage picture = toQImage(Composer::textSample(style.look, std::nullopt));
    if (picture.isNull()) return {};
    picture.setDevicePixelRatio(2);
    mine.emplace(style.id, picture);
    return picture;
}

// The studio is the filter's parent, so the filter is freed even if the studio is never painted.
void warmGalleriesAfterFirstPaint(QWidget* studio) { studio->installEventFilter(new FirstPaint(studio)); }

// --- PresetTile ---

PresetTile::PresetTile(int position, const QString& name, QWidget* parent)
    : QAbstractButton(parent), position_(position) {
    setText(name);
    setObjectName(QString("estilo%1").arg(position));
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFont(sistema(10));
    setToolTip("Legenda no estilo " + name +
               " (Ctrl+Z desfaz). Depois dá para mudar cor, fonte e o resto aqui embaixo.");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProperty("ladrilho", true);
}

// The height is 30 + 2 * 8 + 2 + 13 = 61, matching what paintEvent lays out.
QSize PresetTile::sizeHint() const { return {110, kTileStrip + 2 * kTileInsetY + kTileGap + kTileName}; }
// The tiny minimum width lets the columns shrink with the panel; the sample then scales down and
// the name is elided.
QSize PresetTile::minimumSizeHint() const { return {10, sizeHint().height()}; }

void PresetTile::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    setProperty("escolhido", current);
    setAccessibleDescription(current ? "selecionado" : "");
    update();
}

void PresetTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) p.setOpacity(0.4);
    const QRectF ground(0, 0, width(), kTileStrip + 2 * kTileInsetY);
    QPainterPath rounded;
    rounded.addRoundedRect(ground, 6, 6);
    p.fillPath(rounded, isDown() ? kTileGround.darker(120) : underMouse() ? kTileGround.lighter(112) : kTileGround);

    const QRectF strip = ground.adjusted(kTileInsetX, kTileInsetY, -kTileInsetX, -kTileInsetY);
    const auto& samples = captionSamples();
    // Without a usable sample the tile still shows its ground and name, and stays clickable.
    if (position_ < int(samples.size()) && !samples[size_t(position_)].isNull()) {
        const QImage& sample = samples[size_t(position_)];
        const QSizeF logical = sample.deviceIndependentSize();
        // The smaller ratio keeps the whole sample inside the strip. A 200x60 sample in a 102x30
        // strip gives min(0.51, 0.5) = 0.5, so it is shown at 100x30, or 150x45 pixels on a 1.5
        // ratio screen.
        const double fit = std::min(strip.width() / logical.width(), strip.height() / logical.height());
        const QSizeF shown = logical * fit;
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (shown * dpr).toSize();
        // Scaled once per size: a repaint only copies pixels.
        if (scaled_.size() != pixels && !pixels.isEmpty()) {
            scaled_ = sample.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(dpr);
        }
        const QPointF at(strip.center().x() - shown.width() / 2, strip.center().y() - shown.height() / 2);
        p.drawImage(at, scaled_);
    }
    if (current_) {
        // The ring inside the ground's edge.
        p.setPen(QPen(Marca::cor, 2));
        p.setBrush(Qt::NoBrush);
        // A 2-wide pen straddles its path, so insetting by 1 puts the ring's outer edge on the
        // ground's edge; radius 5 follows the ground's 6.
        p.drawRoundedRect(ground.adjusted(1, 1, -1, -1), 5, 5);
    }
    p.setPen(Marca::texto2);
    p.setFont(font());
    const QRectF name(0, ground.bottom() + kTileGap, width(), kTileName);
    p.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

// --- CaptionPresetGallery ---

CaptionPresetGallery::CaptionPresetGallery(Editor& ed, QWidget* parent) : QWidget(parent) {
    // The samples start drawing while the panel is still being built; its
    // first paint then waits only for what is left.
    CaptionGallery::warm();
    setObjectName("galeriaDeLegendas");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    header_ = new QLabel(this);
    header_->setObjectName("estiloAtual");
    // Plain text keeps a preset name from being read as markup.
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(sistema(12));
    header_->setStyleSheet(QString("QLabel { color: %1; } QLabel:disabled { color: %2; }")
                               .arg(Marca::texto.name(), Marca::texto3.name()));
    column->addWidget(header_);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    const auto& presets = CaptionStyle::presets();
    for (int i = 0; i < int(presets.size()); ++i) {
        auto* tile = new PresetTile(i, qtext(presets[size_t(i)].name), this);
        // The index is copied but the editor is held by reference, so it must outlive this
        // gallery.
        connect(tile, &QAbstractButton::clicked, this, [&ed, i] { ed.captionEditing().applyCaptionPreset(i); });
        // Fills row by row: preset 5 lands in row 2, column 1.
        grid->addWidget(tile, i / 2, i % 2);
        tiles_.push_back(tile);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    galeriaDeUmaParada(this);
}

// Finds the preset matching the look, if there is one, and moves the ring from the old tile to the
// new. A look that matches none leaves no tile ringed and gives the header its custom-style text.
void CaptionPresetGallery::showLook(const CaptionLook& look) {
    const std::optional<int> current = CaptionEditing::currentPreset(look);
    // The flag lets the first call through even when no preset matches, since that result would
    // equal a still empty current_ and leave the header blank.
    if (shownOnce_ && current == current_) return;
    shownOnce_ = true;
    if (current_ && *current_ < int(tiles_.size())) tiles_[size_t(*current_)]->setCurrent(false);
    current_ = current;
    if (current_ && *current_ < int(tiles_.size())) tiles_[size_t(*current_)]->setCurrent(true);
    header_->setText(current_ ? "Estilo: " + qtext(CaptionStyle::presets()[size_t(*current_)].name)
                              : QString("Estilo próprio (você mudou algo)"));
}

}  // namespace tovik::ui
