#pragma once
// The application's look: a dark Fusion base, the palette of `Marca`, one
// style sheet for the widgets the controls do not paint themselves, and the
// fonts. Sizes in the screens are logical pixels (one macOS point each).
#include <QFont>

class QApplication;

namespace tovik::ui {

// The interface font ("Inter", else the system's sans serif) at `size`
// logical pixels.
QFont sistema(double size, QFont::Weight weight = QFont::Normal);

// Installs style, palette, style sheet and fonts once per process.
void applyLook(QApplication& app);

}  // namespace tovik::ui
