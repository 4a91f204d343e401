#pragma once
// The application's look: a dark Fusion base, the palette of `Marca`, one
// style sheet for the widgets the controls do not paint themselves, and the
// fonts. Sizes in the screens are logical pixels (one macOS point each).
#include <QFont>

class QApplication;
class QLabel;

namespace tovik::ui {

// The interface font ("Inter", else the system's sans serif) at `size`
// logical pixels.
QFont sistema(double size, QFont::Weight weight = QFont::Normal);

// A label's colour by name ("texto2", "texto3", "alerta"; "rotulo" greys
// out when disabled), from the application's one style sheet: a sheet of
// its own per label makes every label parse and polish its own rules.
void tom(QLabel* label, const char* name);

// Installs style, palette, style sheet and fonts once per process, and the
// guard that keeps scrolling panels from editing (kit/wheel_guard.h).
void applyLook(QApplication& app);

}  // namespace tovik::ui
