#pragma once
// What the caption box and the overlay box over the preview share: a
// rectangle R in the layer's coordinates (the preview's picture), turned by
// some degrees about its centre, with a round resize handle on its
// bottom-right corner and, for overlays, a rotate handle above its top edge.
// The widget covers the turned shape and takes the mouse only inside it (its
// mask), so clicks beside the box reach the layer underneath. Drags are
// measured in the layer's coordinates, which stay put while the box follows
// what it moves. A drag is one undo step from press to release; once the
// editor closes or cancels its gesture (an undo, Esc) the drag is over.
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tovik {
class Editor;
}

namespace tovik::ui {

class InlineText;

// The factor a drag of the resize handle by `dx` points gives a box `width`
// points wide: half = max(width / 2, 20), factor = max((half + dx) / half, 0.25).
double resizeFactor(double width, double dx);
// The angle in degrees of `at` around `centre`: 0 straight above, 90 to the
// right, ±180 below, −90 to the left (y grows downwards).
double dragAngle(QPointF at, QPointF centre);

class CanvasBox : public QWidget {
    Q_OBJECT
public:
    enum class Part { none, body, resize, rotate };
    ~CanvasBox() override;

    // R in the layer's coordinates and the turn in degrees.
    void place(QRectF box, double degrees);
    QRectF box() const { return box_; }
    double degrees() const { return degrees_; }
    // Where a point of the layer falls on the box, its handles first.
    Part partAt(QPointF inLayer) const;
    // Where a part's middle lies in the layer (tests and tooltips).
    QPointF centreOf(Part part) const;
    // The open text card, while the box edits its text.
    InlineText* editor() const;
    bool editing() const { return editor() != nullptr; }
    // The tooltip over a part; empty for none.
    virtual QString tip(Part part) const = 0;

protected:
    CanvasBox(Editor& ed, QWidget* layer, bool rotates);

    // The user's actions; each calls the editor.
    virtual void clicked() {}
    virtual void doubleClicked() = 0;
    virtual void beforeMove() {}
    // The size a resize drag starts from; nothing when this box cannot resize.
    virtual std::optional<double> startSize() const = 0;
    virtual void resize(double base, double factor) = 0;
    virtual QColor outline() const = 0;

    // Opens the text card with `text`; `done` gets the final text, and
    // `ended` (when given) hears the card close, cancelled or not.
    void openEditor(const QString& text, std::function<void(const QString&)> done,
                    std::function<void(bool cancelled)> ended = {});

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    Editor& ed_;

private:
    // From the box's own unturned space (origin at R's top-left) to the widget.
    QTransform toWidget() const;
    QPointF inLayer(const QMouseEvent* event) const;
    Part partAtLocal(QPointF boxLocal) const;
    // Ends the drag and its undo step.
    void endDrag();

    QWidget* layer_;
    bool rotates_;
    QRectF box_;
    double degrees_ = 0;

    struct Drag {
        Part part = Part::none;
        QPointF from;          // press, in the layer
        bool moving = false;   // past the part's least distance
        std::optional<double> base;  // the size the resize started from
        double width = 0;      // R's width when the resize started
        int gesture = 0;       // the editor's gesture, from the press
    };
    Drag drag_;
    QPointer<InlineText> popover_;
};

}  // namespace tovik::ui
