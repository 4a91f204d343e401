// The "Imagem e cor", "Sua marca" and "Exportação" groups.
#include "ui/inspector_groups.h"

namespace tovik::ui {

QWidget* makeImageGroup(Editor&, QWidget* parent) { return absentGroup("Imagem e cor", parent); }
QWidget* makeBrandGroup(Editor&, QWidget* parent) { return absentGroup("Sua marca", parent); }
QWidget* makeExportGroup(Editor&, QWidget* parent) { return absentGroup("Exportação", parent); }

}  // namespace tovik::ui
