#pragma once
// Keyboard focus made visible. Once Tab or Shift+Tab moves the focus, a ring
// in the accent colour follows the focused control (over every kind of
// control, painted or native) until the pointer is pressed; a focus a click
// gave shows no ring. Return and Enter press a focused button as Space does.
class QApplication;
class QWidget;

namespace tovik::ui {

// Installs the one ring of the process (`applyLook` does).
void installFocusRing(QApplication& app);

// Whether `widget` holds a focus the keyboard moved to it: the ring is on it,
// and it takes the keys that work it (Space and Return on a button).
bool focoDoTeclado(const QWidget* widget);

// Whether the focused `widget` works `key` itself (Space and Return press a
// button, the arrows move a slider or a list): the window's single-key
// shortcuts leave such a key to a control the keyboard moved to.
bool controleUsaTecla(const QWidget* widget, int key);

}  // namespace tovik::ui
