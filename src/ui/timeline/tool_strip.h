#pragma once
// The row of editing tools above the timeline: cuts at the playhead, the
// selection's deletion, freeze, speed, markers, the automatic cuts and
// captions, the in and out marks, the editor's last notice and the zoom.
// Each control makes one Editor call or sets one Editor state; the strip
// keeps no state of its own.
#include <QWidget>

namespace tovik {
class Editor;
}

namespace tovik::ui {

// The zoom the strip's buttons and slider move between: 1 … max(duration / 2, 50).
double zoomOut(double zoom);
double zoomIn(double zoom, double duration);

QWidget* makeToolStrip(Editor& ed, QWidget* parent);

}  // namespace tovik::ui
