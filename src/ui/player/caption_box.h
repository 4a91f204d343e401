#pragma once
// The box around the caption being edited: dragging it moves the caption
// block (all captions or only this one, as the captions tab says), the
// handle resizes the caption look, a click selects the caption and a double
// click opens its text for correction, which replaces its words in one step.
#include "document/project.h"
#include "ui/player/canvas_box.h"

namespace tovik::ui {

class CaptionBox : public CanvasBox {
    Q_OBJECT
public:
    CaptionBox(Editor& ed, Caption caption, QWidget* layer);

    const Caption& caption() const { return caption_; }
    // Another state of the same caption, laid at `box` (layer coordinates).
    void present(Caption caption, QRectF box);
    QString tip(Part part) const override;

protected:
    void clicked() override;
    void doubleClicked() override;
    void beforeMove() override;
    std::optional<double> startSize() const override;
    void resize(double base, double factor) override;
    QColor outline() const override;

private:
    void selectIt();
    Caption caption_;
};

}  // namespace tovik::ui
