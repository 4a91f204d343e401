#pragma once
// Scrolling a panel never edits it. A drop-down, spin box or slider inside a
// scroll area takes the wheel only while it has the keyboard focus a click
// (or Tab) gave it; otherwise the notch goes to the scroll area around it,
// so the panel scrolls on over the control. A disabled control passes the
// wheel on the same way. The wheel itself never gives such a control focus.
// One filter on the application serves every panel, present and future.
class QApplication;
class QObject;
class QWidget;

namespace tovik::ui {

// Installs the guard once per process (applyLook does it).
void installWheelGuard(QApplication& app);

// Whether the guard keeps the wheel from `control` now (tests, and the
// guard's own rule): a guarded kind, inside a scroll area, without focus.
bool wheelPassesOver(const QWidget* control);

}  // namespace tovik::ui
