// The export queue's status in the top bar.
#include "editor/editor.h"
#include "ui/screens.h"

namespace tovik::ui {

QWidget* makeExportsView(Editor&, QWidget* parent) { return new QWidget(parent); }

}  // namespace tovik::ui
