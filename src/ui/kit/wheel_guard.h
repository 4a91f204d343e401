#pragma once
// Scrolling a panel never edits it. A drop-down, spin box or slider inside a
// scroll area never takes the wheel, focused or not: the notch goes to the
// scroll area around it, so the panel scrolls on over the control, and the
// control changes only by click, drag or keys. A hand resting on a control
// just chosen would otherwise turn it with the next notch. The wheel never
// gives such a control focus either. One filter on the application serves
// every panel and window, present and future.
class QApplication;
class QObject;
class QWidget;

namespace tovik::ui {

// Installs the guard once per process (applyLook does it).
void installWheelGuard(QApplication& app);

// Whether the guard keeps the wheel from `control` (tests, and the guard's
// own rule): a guarded kind inside a scroll area.
bool wheelPassesOver(const QWidget* control);

}  // namespace tovik::ui
