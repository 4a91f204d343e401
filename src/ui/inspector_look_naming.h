#pragma once
// The "Salvar como modelo…" button of the "Visual" group asks the inspector
// that holds it for the template-naming alert ("Nome do modelo", "Salvar",
// "Cancelar"), which calls `Templates::saveTemplate` with the typed name.
// The alert belongs to the inspector's frame; this is the one place the
// group reaches it.
class QWidget;

namespace tovik {
class Editor;
}

namespace tovik::ui {

// Opens the naming alert over `from`'s window for `ed`'s project.
void askTemplateName(Editor& ed, QWidget* from);

}  // namespace tovik::ui
