#pragma once
// The interactive layer of the preview, laid exactly over the picture of a
// PlayerView. A click plays or pauses (and never selects); a drag of at
// least 4 points moves the selected text or the caption block to the pointer
// (snapping to the middle lines, drawn in yellow while they hold); a pinch
// resizes the selected overlay, or the captions when nothing is selected,
// always from the size the pinch began with. Ctrl+wheel pinches too: each
// notch scales by 1.1, and the pinch ends with the wheel's end phase, a
// wheel turn without Ctrl, or after 400 ms without a notch.
//
// While paused it holds the selection boxes: the caption box for the target
// caption when the captions tab is open or a caption is selected and no item
// is; the overlay box for the single selected overlay from 0.05 s before its
// start to its end, while it has a rectangle at the playhead. A box lives as
// long as it shows the same caption or overlay, so a drag or an open text
// card outlives the changes they cause.
#include <QPointer>
#include <QWidget>

#include <optional>

class QTimer;

namespace tovik {
class Editor;
}

namespace tovik::ui {

class CaptionBox;
class OverlayBox;
class PlayerView;

class CanvasLayer : public QWidget {
    Q_OBJECT
public:
    CanvasLayer(Editor& ed, PlayerView* view);

    CaptionBox* captionBox() const;
    OverlayBox* overlayBox() const;

    // One change of a pinch at total magnification `m`, and its end.
    void pinch(double m);
    void endPinch();
    // The size the running pinch started from.
    std::optional<double> pinchBase() const { return pinchBase_; }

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

    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;

    std::optional<double> pinchBase_;
    double wheelScale_ = 1;   // the Ctrl+wheel pinch's magnification so far
    double nativeScale_ = 1;  // the touchpad's zoom gesture's
    QTimer* wheelEnd_;
    QTimer* rateWatch_;
    double rateSeen_ = 0;
};

}  // namespace tovik::ui
