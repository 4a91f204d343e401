#pragma once
// Names for a screen reader. A control that shows no text of its own (a
// symbol button, a slider, a drop-down or field with no label beside it)
// takes its tooltip, as plain text, as its accessible name (a field with no
// tooltip, its placeholder), unless the screen gave it one.
class QApplication;

namespace tovik::ui {

// Installs the one naming filter of the process (`applyLook` does).
void installAccessibleNames(QApplication& app);

}  // namespace tovik::ui
