/*
 * Draws the frame around an element on the canvas and turns mouse input into Editor calls: the
 * body moves it, the corner handle resizes it and the knob above turns it. Three spaces are in
 * play: the layer, this widget, and the box's own unturned space, where shapes are defined;
 * toWidget() joins the last two. place() sets position, mask and angle, which painting and hit
 * tests then rely on. A press opens an Editor gesture, moves act inside it, and endDrag() closes
 * it.
 */
#include "ui/player/canvas_box.h"
#include "editor/overlays.h"

#include "editor/editor.h"
#include "ui/kit/brand.h"
#include "ui/kit/icons.h"
#include "ui/kit/inline_text.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace tovik::ui {
namespace {

constexpr double kOutline = 1.5;
constexpr double kHandle = 13;      // resize handle's diameter
constexpr double kHandleShift = 6;  // how far it stands past the corner
constexpr double kKnob = 18;        // rotate handle's circle
constexpr double kStem = 10;        // and the bar under it
constexpr double kRise = 28;        // the rotate handle's height above the top edge

// In the box's own space (origin at R's top-left, unturned).
QRectF resizeHandle(QSizeF r) {
    // For a 100 by 50 box the handle spans 93 to 106 across and 43 to 56 down, so it straddles the
    // bottom right corner.
    return {r.width() - kHandle + kHandleShift, r.height() - kHandle + kHandleShift, kHandle, kHandle};
}
// The knob spans -28 to -10 vertically and the stem -10 to 0, so the two meet; changing kRise,
// kKnob or kStem alone opens a gap or an overlap.
QRectF knob(QSizeF r) { return {r.width() / 2 - kKnob / 2, -kRise, kKnob, kKnob}; }
QRectF stem(QSizeF r) { return {r.width() / 2 - 0.75, -kStem, 1.5, kStem}; }

// Takes the width as the diameter, so `circle` must be square.
bool inCircle(QPointF p, QRectF circle) {
    const QPointF d = p - circle.center();
    return std::hypot(d.x(), d.y()) <= circle.width() / 2;
}

}  // namespace

// Measures the drag against half the width, the distance from centre to edge. A width of 200
// dragged by 50 gives 1.5; dragged by -90 it would give 0.1 and is held at 0.25. The floor of 20
// keeps a very narrow box from leaping in size and avoids dividing by zero.
double resizeFactor(double width, double dx) {
    const double half = std::max(width / 2, 20.0);
    return std::max((half + dx) / half, 0.25);
}

// The swapped arguments put zero straight up, where the knob stands, and count clockwise with y
// pointing down: a pointer to the right gives 90, to the left -90, below 180.
double dragAngle(QPointF at, QPointF centre) {
    return std::atan2(at.x() - centre.x(), centre.y() - at.y()) * 180 / std::numbers::pi;
}

CanvasBox::CanvasBox(Editor& ed, QWidget* layer, bool rotates)
    : QWidget(layer), ed_(ed), layer_(layer), rotates_(rotates) {
    // Without tracking, Qt sends moves only while a button is held, and the cursor would not
    // change on hover.
    setMouseTracking(true);
}

CanvasBox::~CanvasBox() {
    // A box that goes in the middle of a drag keeps what the drag did.
    if (drag_.part != Part::none) ed_.endGesture(drag_.gesture);
}

void CanvasBox::place(QRectF box, double degrees) {
    box_ = box;
    degrees_ = degrees;
    const QSizeF r = box.size();
    QRectF extent = QRectF(QPointF(0, 0), r).united(resizeHandle(r));
    if (rotates_) extent = extent.united(knob(r));
    // Applied to a point from the last call to the first: the box's centre goes to the origin, the
    // turn happens there, and the result moves to the centre's place in the layer.
    QTransform turn;
    turn.translate(box.center().x(), box.center().y());
    turn.rotate(degrees);
    turn.translate(-r.width() / 2, -r.height() / 2);
    // Must come before toWidget() is called below, which subtracts this widget's x() and y(); the
    // other way round, the mask would be worked out from the old position.
    setGeometry(turn.mapRect(extent).adjusted(-2, -2, 2, 2).toAlignedRect());

    // Only the shapes take the mouse; a little past their edges.
    const QTransform local = toWidget();
    auto area = [&](const QPainterPath& path) {
        return QRegion(local.map(path).toFillPolygon().toPolygon());
    };
    QPainterPath body, handle, turner;
    body.addRect(QRectF(QPointF(0, 0), r).adjusted(-1, -1, 1, 1));
    handle.addEllipse(resizeHandle(r).adjusted(-1, -1, 1, 1));
    // The margins here and for the knob and stem match those in partAtLocal(), so what takes the
    // mouse is also what gets recognised. Change them together.
    QRegion mask = area(body) | area(handle);
    if (rotates_) {
        turner.addEllipse(knob(r).adjusted(-1, -1, 1, 1));
        turner.addRect(stem(r).adjusted(-2, 0, 2, 0));
        mask |= area(turner);
    }
    setMask(mask);
    update();
}

QTransform CanvasBox::toWidget() const {
    QTransform t;
    t.translate(box_.center().x() - x(), box_.center().y() - y());
    t.rotate(degrees_);
    t.translate(-box_.width() / 2, -box_.height() / 2);
    return t;
}

// The handles are tested before the body because the resize handle overlaps its corner; with the
// body first, that overlap would start a move.
CanvasBox::Part CanvasBox::partAtLocal(QPointF p) const {
    const QSizeF r = box_.size();
    if (inCircle(p, resizeHandle(r).adjusted(-1, -1, 1, 1))) return Part::resize;
    if (rotates_ && (inCircle(p, knob(r).adjusted(-1, -1, 1, 1)) || stem(r).adjusted(-2, 0, 2, 0).contains(p)))
        return Part::rotate;
    if (QRectF(QPointF(0, 0), r).adjusted(-1, -1, 1, 1).contains(p)) return Part::body;
    return Part::none;
}

CanvasBox::Part CanvasBox::partAt(QPointF inLayer) const {
    return partAtLocal(toWidget().inverted().map(inLayer - QPointF(x(), y())));
}

// Body and none both give the box's centre. The result is in layer coordinates, so partAt() can
// take it directly.
QPointF CanvasBox::centreOf(Part part) const {
    const QSizeF r = box_.size();
    QPointF local = QRectF(QPointF(0, 0), r).center();
    if (part == Part::resize) local = resizeHandle(r).center();
    if (part == Part::rotate) local = knob(r).center();
    return toWidget().map(local) + QPointF(x(), y());
}

InlineText* CanvasBox::editor() const { return popover_; }

// Goes through global coordinates because place() can move this widget during a drag; positions
// relative to the widget would shift along with it.
QPointF CanvasBox::inLayer(const QMouseEvent* event) const {
    return layer_->mapFromGlobal(event->globalPosition());
}

// Allows one editor at a time: while one is open, a further call returns at once and its callbacks
// are dropped.
void CanvasBox::openEditor(const QString& text, std::function<void(const QString&)> done,
                           std::function<void(bool cancelled)> ended) {
    if (popover_) return;
    auto* card = new InlineText(text, std::move(done), layer_, box_);
    popover_ = card;
    // Held by the card: the box may go before the card closes.
    if (ended) {
        // Shared by the two connections below, so `ended` learns of a cancel only if the card
        // emits cancelled before closed.
        auto cancelled = std::make_shared<bool>(false);
        connect(card, &InlineText::cancelled, card, [cancelled] { *cancelled = true; });
        connect(card, &InlineText::closed, card, [cancelled, ended = std::move(ended)] { ended(*cancelled); });
    }
    // Uses the box as context, so Qt drops this connection if the box is destroyed first and the
    // lambda never touches a dead box.
    connect(card, &InlineText::closed, this, [this] {
        popover_ = nullptr;
        ed_.releaseFocus();
    });
    card->show();
}

bool CanvasBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = tip(partAt(QPointF(help->pos()) + QPointF(x(), y())));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void CanvasBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(toWidget());
    const QSizeF r = box_.size();
    // Half the pen's width, which keeps the whole stroke inside the box; the widget's mask would
    // clip much of what falls outside.
    const double inset = kOutline / 2;
    p.setPen(QPen(outline(), kOutline));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(0, 0), r).adjusted(inset, inset, -inset, -inset));

    p.setPen(QPen(Marca::cor, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(resizeHandle(r).adjusted(1, 1, -1, -1));

    if (!rotates_) return;
    p.setPen(Qt::NoPen);
    p.setBrush(Marca::cor);
    p.drawRect(stem(r));
    p.drawEllipse(knob(r));
    // The pixmap is made at the screen's pixel ratio, so it is centred by its logical size while
    // the source rectangle stays in device pixels.
    const QPixmap arrow = Icons::pixmap("arrow.clockwise", 12, Qt::white, devicePixelRatioF());
    const QSizeF size = arrow.deviceIndependentSize();
    p.drawPixmap(QRectF(knob(r).center() - QPointF(size.width() / 2, size.height() / 2), size), arrow,
                 QRectF(arrow.rect()));
}

void CanvasBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = inLayer(event);
    // Closes a drag whose release never arrived before a new gesture opens.
    endDrag();
    drag_ = Drag{partAt(at), at};
    if (drag_.part == Part::none) {
        event->ignore();
        return;
    }
    drag_.gesture = ed_.beginGesture();
}

void CanvasBox::endDrag() {
    // Clears drag_ before calling the Editor, so anything that comes back here from those calls
    // finds no drag to end twice.
    const Drag ended = drag_;
    drag_ = Drag{};
    if (ended.part == Part::none) return;
    if (ended.moving) ed_.overlays().setGuides(Guides{});
    ed_.endGesture(ended.gesture);
}

void CanvasBox::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = inLayer(event);
    // A release that never came (the pointer let go where no event reached
    // us) ends the drag as it stands.
    if (drag_.part != Part::none && !(event->buttons() & Qt::LeftButton)) endDrag();
    if (drag_.part == Part::none) {
        setCursor(partAt(at) == Part::resize ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        return;
    }
    // Undone or cancelled under the pointer: the rest of the drag does nothing.
    if (!ed_.inGesture(drag_.gesture)) {
        endDrag();
        return;
    }
    const QPointF moved = at - drag_.from;
    if (!drag_.moving) {
        // Once passed, the threshold no longer applies for the rest of the drag. A body press that
        // never gets past 2 pixels counts as a click on release.
        const double least = drag_.part == Part::body ? 2 : 1;
        if (std::hypot(moved.x(), moved.y()) < least) return;
        drag_.moving = true;
    }
    switch (drag_.part) {
        case Part::body: {
            beforeMove();
            const QSizeF area = layer_->size();
            // Passes fractions of the layer, the first measured up from the bottom: y of 25 in a
            // height of 100 gives 0.75.
            ed_.overlays().moveText(1 - at.y() / area.height(), at.x() / area.width());
            break;
        }
        case Part::resize: {
            if (!drag_.base) {
                drag_.base = startSize();
                // The factor is measured on the box as the drag found it, so
                // the size does not depend on how many moves arrive.
                drag_.width = box_.width();
            }
            if (!drag_.base) return;
            // The handle turns with the box: its own horizontal axis.
            const double a = degrees_ * std::numbers::pi / 180;
            // Projects the movement onto that axis. With the box turned 90 degrees, dragging 10
            // pixels down gives a dx of 10.
            const double dx = moved.x() * std::cos(a) + moved.y() * std::sin(a);
            resize(*drag_.base, resizeFactor(drag_.width, dx));
            break;
        }
        case Part::rotate: {
            const QPointF centre = box_.center();
            ed_.overlays().setRotation(dragAngle(at, centre));
            break;
        }
        case Part::none:
            break;
    }
}

void CanvasBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Worked out before endDrag(), which clears drag_. A press whose gesture was undone meanwhile
    // is not a click.
    const bool click = drag_.part == Part::body && !drag_.moving && ed_.inGesture(drag_.gesture);
    endDrag();
    if (click) clicked();
}

// Qt sends this in place of the second press, so no drag starts; the first press and release have
// already gone through the click path.
void CanvasBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Part part = partAt(inLayer(event));
    endDrag();  // the release that follows is no click of its own
    if (part == Part::body)
        doubleClicked();
    else if (part == Part::none)
        event->ignore();
}

}  // namespace tovik::ui
