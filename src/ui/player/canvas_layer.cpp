/*
 * Turns mouse, wheel and touchpad input over the preview into editor calls, and keeps the caption
 * and overlay boxes in step with the editor's state. Editor signals, layer resizes and a polled
 * playback rate lead to rebuild(), which works out afresh which boxes belong on screen, then
 * reuses, creates or drops them. Frames come in render pixels and are scaled by k, the layer's
 * width over the project's. A drag and a pinch each hold a gesture id from beginGesture(); when
 * inGesture() turns false for it, something else ended the gesture and the remaining input must
 * change nothing.
 */
#include "ui/player/canvas_layer.h"
#include "editor/caption_editing.h"
#include "editor/overlays.h"

#include "compose/built.h"
#include "compose/onscreen_frames.h"
#include "document/overlay_span.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "ui/kit/brand.h"
#include "ui/player/caption_box.h"
#include "ui/player/overlay_box.h"
#include "ui/player/player_view.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QTimer>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tovik::ui {
namespace {

// The overlay's box shows this long before the overlay itself.
constexpr double kEarly = 0.05;
// A press that moves less than this is a click.
constexpr double kDragDistance = 4;
// Pinch changes smaller than this are noise.
constexpr double kLeastPinch = 0.01;

// A rectangle in render pixels grown by 12 left and right and 8 at the top
// and bottom, then scaled to the screen by `k`.
QRectF onScreen(const Composer::Rect& r, double k) {
    // The margin is added before scaling, so it shrinks with the picture: x 100, y 50, 200 by 40
    // at k = 0.5 becomes x 44, y 21, 112 by 28.
    return {(r.x - 12) * k, (r.y - 8) * k, (r.width + 24) * k, (r.height + 16) * k};
}

// Where a movable item is drawn at `t`, in render pixels. A window's media
// size comes from the preview's build, which read the file.
std::optional<Composer::Rect> itemFrame(const Editor& ed, const Overlay& o, double t) {
    const Project& p = ed.project();
    if (auto frame = Composer::overlayFrame(o, p, t)) return frame;
    if (o.kind != Overlay::Kind::media) return std::nullopt;
    // Stays empty until a build exists and lists this overlay, so the frame of a media window can
    // change when a new preview arrives.
    std::optional<Size> media;
    if (const auto& built = ed.previews().preview())
        if (auto found = built->windowMedia.find(o.id.text()); found != built->windowMedia.end()) media = found->second;
    return Composer::mediaWindowFrame(o, p, media, t);
}

}  // namespace

// These live here because the header only forward-declares the box classes, and converting an
// OverlayBox pointer to a QWidget pointer needs the full type.
CaptionBox* CanvasLayer::captionBox() const { return captionBox_; }
OverlayBox* CanvasLayer::overlayBox() const { return overlayBox_; }
QWidget* CanvasLayer::itemBoxWidget() const { return overlayBox_; }

CanvasLayer::CanvasLayer(Editor& ed, PlayerView* view) : QWidget(view), ed_(ed), view_(view) {
    setObjectName("camadaDaPrevia");
    grabGesture(Qt::PinchGesture);
    // The layer is placed by the view's picture, so it has to hear the view's resizes as well as
    // its own.
    view->installEventFilter(this);

    wheelEnd_ = new QTimer(this);
    wheelEnd_->setSingleShot(true);
    wheelEnd_->setInterval(400);
    connect(wheelEnd_, &QTimer::timeout, this, &CanvasLayer::endPinch);

    // The player tells its time, not its rate: look now and then.
    rateSeen_ = ed.player().rate();
    rateWatch_ = new QTimer(this);
    rateWatch_->setInterval(200);
    connect(rateWatch_, &QTimer::timeout, this, [this] {
        // rebuild() stores the rate it saw, so each change seen here triggers one rebuild.
        if (ed_.player().rate() != rateSeen_) rebuild();
    });
    rateWatch_->start();

    auto replace = [this] {
        // Placed first because rebuild() scales by the layer's width. The explicit rebuild covers
        // changes that leave the layer's size alone and so cause no resize event.
        place();
        rebuild();
    };
    connect(&ed, &Editor::projectChanged, this, replace);
    connect(&ed.previews(), &Previews::previewChanged, this, replace);
    for (auto signal : {&Editor::selectionChanged, &Editor::alsoChanged, &Editor::selectedCaptionChanged,
                        &Editor::timeChanged, &Editor::abaChanged})
        connect(&ed, signal, this, &CanvasLayer::rebuild);
    connect(&ed.overlays(), &Overlays::guidesChanged, this, qOverload<>(&QWidget::update));
    place();
    rebuild();
}

CanvasLayer::~CanvasLayer() {
    // A preview that goes mid-gesture keeps what the gesture did.
    ed_.endGesture(gesture_);
    // Neither id is cleared when its gesture ends, so both calls may name one that is already
    // over, or 0 if none ever began.
    ed_.endGesture(pinchGesture_);
}

void CanvasLayer::place() { setGeometry(view_->videoRect().toRect()); }

bool CanvasLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

void CanvasLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    rebuild();
}

void CanvasLayer::rebuild() {
    rateSeen_ = ed_.player().rate();
    const bool paused = rateSeen_ == 0;
    showCaptionBox(paused);
    showOverlayBox(paused);
}

void CanvasLayer::showCaptionBox(bool paused) {
    std::optional<Caption> target;
    if (paused && (ed_.aba() == Aba::legendas || ed_.selectedCaption()) && !ed_.selection())
        target = ed_.targetCaption();
    if (captionBox_ && (!target || captionBox_->caption().words.first != target->words.first)) {
        // deleteLater() keeps the box alive until control returns to the event loop, as this can
        // run from inside one of its own handlers. Hiding it and clearing the pointer make it gone
        // for everyone else at once.
        captionBox_->hide();
        captionBox_->deleteLater();
        captionBox_ = nullptr;
    }
    if (!target) return;
    const Project& p = ed_.project();
    const double k = width() / p.size().width;
    const QRectF box = onScreen(Composer::captionFrame(*target, p), k);
    if (!captionBox_) captionBox_ = new CaptionBox(ed_, *target, this);
    captionBox_->present(*target, box);
    captionBox_->show();
}

void CanvasLayer::showOverlayBox(bool paused) {
    const Project& p = ed_.project();
    const Overlay* overlay = nullptr;
    std::optional<Composer::Rect> frame;
    if (paused && ed_.also().empty())
        if (auto index = ed_.selectedOverlay()) {
            const Overlay& o = p.overlays[size_t(*index)];
            const double t = ed_.time();
            auto span = overlaySpan(p, o, p.duration());
            // With a start of 2.0 the box appears from 1.95. The 1e-9 absorbs rounding when the
            // playhead sits exactly on an edge.
            if (span && t >= span->start - kEarly - 1e-9 && t <= span->end + 1e-9)
                if ((frame = itemFrame(ed_, o, t))) overlay = &o;
        }
    if (overlayBox_ && (!overlay || overlayBox_->overlay().id != overlay->id)) {
        overlayBox_->hide();
        overlayBox_->deleteLater();
        overlayBox_ = nullptr;
    }
    if (!overlay) return;
    const double k = width() / p.size().width;
    // `overlay` is set only after `frame` received a value, so past the return above the frame is
    // there.
    QRectF box = onScreen(*frame, k);
    // A tiny overlay still gets a box to hold; it grows right and down.
    box.setWidth(std::max(box.width(), 24.0));
    box.setHeight(std::max(box.height(), 18.0));
    const bool fresh = !overlayBox_;
    if (fresh) overlayBox_ = new OverlayBox(ed_, *overlay, this);
    overlayBox_->present(*overlay, box);
    overlayBox_->show();
    // A box made just now may have missed the signal asking for its text to be opened, so it
    // checks for itself, after it has been placed and shown. Existing boxes are connected to that
    // signal.
    if (fresh) overlayBox_->openIfNew();
}

void CanvasLayer::paintEvent(QPaintEvent*) {
    const Guides guides = ed_.overlays().guides();
    if (!guides.x && !guides.y) return;
    QPainter p(this);
    p.setPen(Qt::NoPen);
    p.setBrush(Marca::marcador);
    // One point wide and centred on the middle: a layer 640 wide gets the strip from 319.5 to
    // 320.5.
    if (guides.x) p.drawRect(QRectF(width() / 2.0 - 0.5, 0, 1, height()));
    if (guides.y) p.drawRect(QRectF(0, height() / 2.0 - 0.5, width(), 1));
}

std::optional<QRectF> CanvasLayer::itemRect(const Overlay& o, double t) const {
    const double k = width() / ed_.project().size().width;
    const auto frame = itemFrame(ed_, o, t);
    // Written as a negation so that NaN is rejected along with zero. The result has neither the
    // margin of onScreen() nor the overlay's turn.
    if (!frame || !(k > 0)) return std::nullopt;
    return QRectF(frame->x * k, frame->y * k, frame->width * k, frame->height * k);
}

CanvasLayer::Target CanvasLayer::targetAt(QPointF at) const {
    const Project& p = ed_.project();
    const double k = width() / p.size().width;
    if (!(k > 0)) return {};
    const double t = ed_.time();
    // Later overlays are drawn over earlier ones.
    for (auto o = p.overlays.rbegin(); o != p.overlays.rend(); ++o) {
        auto span = overlaySpan(p, *o, p.duration());
        // There is no early allowance here, unlike in showOverlayBox(): before its start an
        // overlay cannot be hit through the layer.
        if (!span || t < span->start - 1e-9 || t > span->end + 1e-9) continue;
        const auto frame = itemFrame(ed_, *o, t);
        if (!frame) continue;
        const QRectF box = onScreen(*frame, k);
        // The point as the unturned box sees it.
        QTransform unturn;
        // QTransform applies the last call first: centre to origin, turn back, return. With centre
        // (100, 100) and a turn of 90, the point (100, 60) maps to (60, 100).
        unturn.translate(box.center().x(), box.center().y());
        unturn.rotate(-o->rotation.value_or(0));
        unturn.translate(-box.center().x(), -box.center().y());
        if (box.contains(unturn.map(at))) return {o->id, std::nullopt};
    }
    // The end is exclusive, so of two captions that touch only the later one matches at the shared
    // instant.
    for (const Caption& c : ed_.captions())
        if (c.start <= t && c.end > t && onScreen(Composer::captionFrame(c, p), k).contains(at))
            return {std::nullopt, c.words.first};
    return {};
}

void CanvasLayer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Closes a drag whose release never arrived, before its gesture id is overwritten below.
    endDrag();
    pressedAt_ = event->position();
    pressedOn_ = targetAt(*pressedAt_);
    dragging_ = false;
    gesture_ = ed_.beginGesture();
}

void CanvasLayer::endDrag() {
    if (!pressedAt_) return;
    // An empty `pressedAt_` means no drag is running; clearing it first makes any further call a
    // no-op.
    pressedAt_.reset();
    if (dragging_) ed_.overlays().setGuides(Guides{});
    ed_.endGesture(gesture_);
}

void CanvasLayer::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) return;
    // A release that never reached us, an undo or Esc ends the drag here.
    if (!(event->buttons() & Qt::LeftButton) || !ed_.inGesture(gesture_)) {
        // This also empties `pressedAt_`, so the release that may follow returns early and does
        // not toggle playback.
        endDrag();
        return;
    }
    const QPointF at = event->position();
    if (!dragging_) {
        const QPointF moved = at - *pressedAt_;
        // Moving 3 right and 2 down is about 3.6 and still a click; 3 and 3 is about 4.2 and a
        // drag. Once passed, the distance is not tested again, so the pointer may come back to
        // where it started.
        if (std::hypot(moved.x(), moved.y()) < kDragDistance) return;
        dragging_ = true;
        // What was under the pointer becomes the selection the inspector,
        // the timeline and the box show.
        if (pressedOn_.overlay && ed_.selection() != pressedOn_.overlay)
            ed_.select(pressedOn_.overlay, std::nullopt);
        else if (pressedOn_.caption && (ed_.selection() || ed_.selectedCaption() != pressedOn_.caption))
            ed_.select(std::nullopt, pressedOn_.caption);
    }
    if (!pressedOn_.overlay && !pressedOn_.caption) return;
    // The item may have gone meanwhile: then the drag moves nothing else.
    if (pressedOn_.overlay && !ed_.selectedOverlay()) return;
    // moveText() is given no id, which is why the pressed item had to be selected first. The
    // vertical fraction counts from the bottom: on a 400 by 200 layer the pointer at (100, 50)
    // gives 0.75 and 0.25.
    ed_.overlays().moveText(1 - at.y() / height(), at.x() / width());
}

void CanvasLayer::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) return;
    // Both values are read before endDrag() closes the gesture that inGesture() asks about.
    const bool dragged = dragging_;
    const bool undisturbed = ed_.inGesture(gesture_);
    endDrag();
    dragging_ = false;
    if (dragged || !undisturbed) return;
    Player& player = ed_.player();
    if (player.rate() != 0)
        player.pause();
    else
        player.play();
    rebuild();
}

void CanvasLayer::pinch(double m) {
    // `m` is the total since the pinch began, so each change is applied to the stored base and
    // steps do not compound. A closed gesture with a base still set means the pinch was
    // interrupted; endPinch() clears the base and lets a new one start.
    if (!ed_.inGesture(pinchGesture_)) {
        // Undone or cancelled mid-pinch: the rest of this pinch does nothing.
        if (pinchBase_) return;
        pinchGesture_ = ed_.beginGesture();
    }
    if (auto size = ed_.overlays().overlaySize()) {
        pinchBase_ = pinchBase_.value_or(*size);
        ed_.overlays().resizeOverlay(*pinchBase_, m);
    } else if (!ed_.selection() && !ed_.project().words.empty()) {
        pinchBase_ = pinchBase_.value_or(ed_.captionEditing().editedLook().style.size);
        ed_.captionEditing().resizeCaption(*pinchBase_, m);
    }
}

void CanvasLayer::endPinch() {
    ed_.endGesture(pinchGesture_);
    pinchBase_.reset();
    wheelScale_ = 1;
    nativeScale_ = 1;
    wheelEnd_->stop();
}

void CanvasLayer::wheelEvent(QWheelEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->phase() == Qt::ScrollEnd || !ctrl) {
        // Only a running wheel pinch is ended, so plain scrolling leaves other pinches alone. The
        // timer test catches notches that cancelled out to exactly 1.
        if (wheelScale_ != 1 || wheelEnd_->isActive()) endPinch();
        // Without Ctrl the event is left unaccepted and goes on to the parent widget.
        event->setAccepted(ctrl);
        return;
    }
    // Notches of a wheel, or a touchpad's pixels (120 of them per notch).
    const double steps = event->angleDelta().y() != 0 ? event->angleDelta().y() / 120.0
                                                      : event->pixelDelta().y() / 120.0;
    if (steps == 0) return;
    // Two notches up give 1.21, one down about 0.91.
    wheelScale_ *= std::pow(1.1, steps);
    pinch(wheelScale_);
    // Starting a running timer restarts it, so the wait counts from the latest notch.
    wheelEnd_->start();
    event->accept();
}

bool CanvasLayer::event(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* g = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (g->state() == Qt::GestureFinished || g->state() == Qt::GestureCanceled)
                endPinch();
            else if (std::abs(g->totalScaleFactor() - 1) >= kLeastPinch)
                pinch(g->totalScaleFactor());
            gestures->accept(g);
        }
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* g = static_cast<QNativeGestureEvent*>(event);
        switch (g->gestureType()) {
            // A begin also resets, in case the previous gesture's end never came.
            case Qt::BeginNativeGesture:
            case Qt::EndNativeGesture:
                endPinch();
                return true;
            case Qt::ZoomNativeGesture:
                // Each event carries only its own change, so they are multiplied up: 0.1 twice
                // gives 1.21.
                nativeScale_ *= 1 + g->value();
                if (std::abs(nativeScale_ - 1) >= kLeastPinch) pinch(nativeScale_);
                return true;
            default:
                break;
        }
    }
    return QWidget::event(event);
}

}  // namespace tovik::ui
