// The sections of one overlay, chosen by its kind.
#include "ui/inspector_items.h"

#include "ui/inspector_groups.h"

namespace tovik::ui {

QWidget* makeOverlaySections(Editor&, const Overlay&, QWidget* parent) { return absentGroup("Item", parent); }

}  // namespace tovik::ui
