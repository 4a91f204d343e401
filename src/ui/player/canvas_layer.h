#pragma once
// The interactive layer of the preview, laid exactly over the picture of a
// PlayerView. A click plays or pauses (and never selects); a drag of at
// least 4 points acts on what is under the pointer where it was pressed: a
// text, shape, media window or caption on screen is selected and follows the pointer
// (snapping to the middle lines, drawn in yellow while they hold), and a
// drag that starts over nothing movable moves nothing. A pinch resizes the
// selected overlay, or the captions when nothing is selected, always from
// the size the pinch began with. Ctrl+wheel pinches too: each notch scales
// by 1.1, and the pinch ends with the wheel's end phase, a wheel turn
// without Ctrl, or after 400 ms without a notch. A drag or a pinch is one
// undo step.
//
// While paused it holds the selection boxes: the caption box for the target
// caption when the captions tab is open or a caption is selected and no item
// is; the overlay box for the single selected overlay from 0.05 s before its
// start to its end, while it has a rectangle at the playhead. A box lives as
// long as it shows the same caption or overlay, so a drag or an open text
// card outlives the changes they cause.
#include "document/uuid.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <optional>

class QTimer;

namespace tovik {
class Editor;
struct Overlay;
}

namespace tovik::ui {

class CaptionBox;
class OverlayBox;
class PlayerView;

class CanvasLayer : public QWidget {
    Q_OBJECT
public:
    CanvasLayer(Editor& ed, PlayerView* view);
    ~CanvasLayer() override;

    CaptionBox* captionBox() const;
    OverlayBox* overlayBox() const;
    // The selected item's box as a plain widget, for what may not know its type.
    QWidget* itemBoxWidget() const;

    // One change of a pinch at total magnification `m`, and its end.
    void pinch(double m);
    void endPinch();
    // The size the running pinch started from.
    std::optional<double> pinchBase() const { return pinchBase_; }

    // Where `overlay` is drawn at `t` in layer coordinates, when it is an item
    // a drag moves: a text, a shape, or a media overlay's window ("Janela",
    // once the preview knows its media's size, or your window in "React").
    std::optional<QRectF> itemRect(const Overlay& overlay, double t) const;

    // What a press at `at` (layer coordinates) would drag: the topmost text,
    // shape or media window on screen there, else the caption on screen there.
    struct Target {
        std::optional<Uuid> overlay;
        std::optional<int> caption;  // first word
    };
    Target targetAt(QPointF at) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    void rebuild();
    void showCaptionBox(bool paused);
    void showOverlayBox(bool paused);

    Editor& ed_;
    PlayerView* view_;
    QPointer<CaptionBox> captionBox_;
    QPointer<OverlayBox> overlayBox_;

    void endDrag();

    std::optional<QPointF> pressedAt_;
    Target pressedOn_;
    bool dragging_ = false;
    int gesture_ = 0;       // the drag's
    int pinchGesture_ = 0;  // the pinch's

    std::optional<double> pinchBase_;
    double wheelScale_ = 1;   // the Ctrl+wheel pinch's magnification so far
    double nativeScale_ = 1;  // the touchpad's zoom gesture's
    QTimer* wheelEnd_;
    QTimer* rateWatch_;
    double rateSeen_ = 0;
};

}  // namespace tovik::ui
