// The "Cortes automáticos" and "Som" groups.
#include "ui/inspector_groups.h"

namespace tovik::ui {

QWidget* makeCutsGroup(Editor&, QWidget* parent) { return absentGroup("Cortes automáticos", parent); }
QWidget* makeSoundGroup(Editor&, QWidget* parent) { return absentGroup("Som", parent); }

}  // namespace tovik::ui
