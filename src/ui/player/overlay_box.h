#pragma once
// The box around the selected overlay while it shows at the playhead, turned
// with it: dragging moves the overlay, the corner handle resizes it, the
// handle above turns it, and a double click on a text overlay opens its text
// for correction, written back as one undo step. A text the editor asks to
// open (`pendingEdit`) opens as soon as its box is there.
#include "document/overlay.h"
#include "ui/player/canvas_box.h"

namespace tovik::ui {

class OverlayBox : public CanvasBox {
    Q_OBJECT
public:
    OverlayBox(Editor& ed, Overlay overlay, QWidget* layer);

    const Overlay& overlay() const { return overlay_; }
    // Another state of the same overlay, laid at `box` (layer coordinates).
    void present(Overlay overlay, QRectF box);
    // Opens the text card when the editor asks for this overlay, once.
    void openIfNew();
    QString tip(Part part) const override;

protected:
    void doubleClicked() override;
    std::optional<double> startSize() const override;
    void resize(double base, double factor) override;
    QColor outline() const override;

private:
    void editText();
    Overlay overlay_;
};

}  // namespace tovik::ui
