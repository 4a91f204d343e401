#pragma once
// The preview in the middle of the studio: the player's current frame fitted
// to the aspect of the render size, centred, with black bands where the
// shapes differ, and over it the safe-area guide of vertical posts while the
// "areaSegura" preference is on and the project is vertical or has no format.
// It asks the player for frames at the scale it shows them.
#include <QRectF>
#include <QWidget>

namespace tovik {
class Editor;
}

namespace tovik::ui {

class PreviewPlayer;

class PlayerView : public QWidget {
    Q_OBJECT
public:
    explicit PlayerView(Editor& editor, QWidget* parent = nullptr);

    // The rectangle of the video in the view.
    QRectF videoRect() const;
    bool showsSafeArea() const;

    // The guide's zones: fractions of the preview (origin top left) and labels.
    struct Zone {
        double x, y, width, height;
        const char* label;
    };
    static const Zone kZones[3];

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void askScale();

    Editor& editor_;
    PreviewPlayer* player_ = nullptr;  // nothing when the editor's player draws no frames
};

}  // namespace tovik::ui
