// The quick guide and the "Visual", "Formato e enquadramento" and "Legendas" groups.
#include "ui/inspector_groups.h"

namespace tovik::ui {

QWidget* makeQuickGuide(Editor&, std::function<void()>, QWidget* parent) { return absentGroup("Guia rápido", parent); }
QWidget* makeVisualGroup(Editor&, QWidget* parent) { return absentGroup("Visual", parent); }
QWidget* makeFormatGroup(Editor&, QWidget* parent) { return absentGroup("Formato e enquadramento", parent); }
QWidget* makeCaptionsGroup(Editor&, QWidget* parent) { return absentGroup("Legendas", parent); }

}  // namespace tovik::ui
