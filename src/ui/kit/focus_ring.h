#pragma once
// Keyboard focus made visible. When the user's Tab or Shift+Tab moves the
// focus, a ring in the accent colour stands around the focused control (any
// kind, painted or native) until the focus leaves it or the pointer is
// pressed. A focus the program sets, or that Qt moves off a control that
// hides, shows no ring. Return and Enter press that control as Space does.
class QApplication;
class QWidget;

namespace tovik::ui {

// Installs the one ring of the process (`applyLook` does).
void installFocusRing(QApplication& app);

// Whether `widget` holds a focus the user's Tab moved to it: the ring is on
// it, and it takes the keys that work it (Space and Return on a button).
bool focoDoTeclado(const QWidget* widget);

// Whether the ring stands around `widget`, or will when its window takes
// the focus back.
bool comAnel(const QWidget* widget);

// Gives the focus back to `widget`, the control that opened a sheet or
// started work that took the focus away, when it is still shown; a greyed
// one takes it when it is enabled again. With `anel` the focus is the
// user's again: the ring stands around it.
void devolverFoco(QWidget* widget, bool anel);

// Whether the focused `widget` works `key` itself (Space and Return press a
// button, the arrows move a slider or a list): the window's single-key
// shortcuts leave such a key to a control the keyboard moved to.
bool controleUsaTecla(const QWidget* widget, int key);

}  // namespace tovik::ui
