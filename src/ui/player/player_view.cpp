#include "ui/player/player_view.h"

#include "editor/editor.h"
#include "editor/previews.h"
#include "ui/kit/brand.h"
#include "ui/kit/look.h"
#include "ui/kit/preferences.h"
#include "ui/player/preview_player.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

const PlayerView::Zone PlayerView::kZones[3] = {
    {0, 0, 1, 0.11, "barra do app"},
    {0.84, 0.42, 0.16, 0.38, "botões"},
    {0, 0.8, 1, 0.2, "nome, legenda do post e música"},
};

PlayerView::PlayerView(Editor& editor, QWidget* parent)
    : QWidget(parent), editor_(editor), player_(dynamic_cast<PreviewPlayer*>(&editor.player())) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::TabFocus);  // the shortcuts keep working while it has the focus
    setAccessibleName("Prévia do vídeo");
    setMinimumSize(120, 160);
    if (player_) {
        connect(player_, &PreviewPlayer::frameChanged, this, qOverload<>(&QWidget::update));
        // The film strips are what a scrub shows at once, before its exact frame.
        auto feed = [this] {
            for (const auto& [file, strip] : editor_.previews().strips())
                player_->setStrip(file.path(), strip.step, strip.frames);
        };
        connect(&editor_.previews(), &Previews::stripsChanged, this, feed);
        feed();
        // The selected overlay is the one the person edits.
        auto entered = [this] { player_->setEntered(editor_.selection() ? editor_.selection()->text() : std::string()); };
        connect(&editor_, &Editor::selectionChanged, this, entered);
        entered();
    }
    connect(&editor_, &Editor::projectChanged, this, qOverload<>(&QWidget::update));
    connect(&Preferences::shared(), &Preferences::areaSeguraChanged, this, qOverload<>(&QWidget::update));
}

QRectF PlayerView::videoRect() const {
    const Size own = editor_.project().size();
    const QSizeF size(own.width, own.height);
    const double W = width(), H = height();
    const double s = std::min(W / size.width(), H / size.height());
    const double w = size.width() * s, h = size.height() * s;
    return {(W - w) / 2, (H - h) / 2, w, h};
}

bool PlayerView::showsSafeArea() const {
    const auto& format = editor_.project().format;
    return Preferences::shared().areaSegura() && (!format || *format == Format::vertical);
}

void PlayerView::askScale() {
    if (!player_) return;
    // The frame is rendered at the pixels it fills, in eighths, so resizing
    // the window does not reopen the decoders at every step.
    const double wanted = videoRect().height() * devicePixelRatioF() / player_->renderSize().height();
    player_->setScale(std::clamp(std::ceil(wanted * 8) / 8, 0.25, 1.0));
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    askScale();
}

void PlayerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Marca::fundo);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    p.setClipPath(clip);
    p.fillRect(rect(), Qt::black);

    const QRectF video = videoRect();
    if (player_ && !player_->frame().isNull()) {
        const QImage& frame = player_->frame();
        QRectF at = video;
        // Right after a switch of format the last frame is of the old shape
        // until the new build's frames arrive: it keeps its shape, never
        // stretched to the new one.
        const double aspect = double(frame.width()) / frame.height();
        if (std::abs(aspect - video.width() / video.height()) > 0.02 * aspect) {
            const QSizeF fitted = QSizeF(frame.size()).scaled(video.size(), Qt::KeepAspectRatio);
            at = QRectF(video.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(at, frame);
    }
    if (!showsSafeArea()) return;

    p.setFont(sistema(11));
    for (const Zone& z : kZones) {
        const QRectF r(video.x() + z.x * video.width(), video.y() + z.y * video.height(), z.width * video.width(),
                       z.height * video.height());
        QColor fill(255, 0, 0);
        fill.setAlphaF(0.22f);
        p.fillRect(r, fill);
        QColor edge(255, 0, 0);
        edge.setAlphaF(0.8f);
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
        const QString label = QString::fromUtf8(z.label);
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(0.33f);
        p.setPen(shadow);
        for (QPointF d : {QPointF(0, 1), QPointF(1, 0), QPointF(-1, 0), QPointF(0, -1)})
            p.drawText(r.translated(d), Qt::AlignCenter | Qt::TextWordWrap, label);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, label);
    }
}

}  // namespace tovik::ui
