// The library's media and ready-made edits sections.
#include "ui/library_sections.h"

#include "editor/editor_types.h"
#include "ui/library.h"

namespace tovik::ui {

QWidget* makeMediaSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::midia, parent); }

QWidget* makeReadyMadeSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::modelos, parent); }

}  // namespace tovik::ui
