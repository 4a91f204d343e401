#pragma once
// The "Salvar como modelo" alert that the whole-video "Visual" group opens:
// a name field, "Salvar" and "Cancelar", window-modal over the panel's
// window and never blocking. "Salvar" saves the project as a template under
// the typed name (a name of only spaces saves nothing; failures show as the
// editor's error).
#include <functional>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace tovik {
class Editor;
}

namespace tovik::ui {

void askTemplateName(Editor& ed, QWidget* anchor);

// The alert alone: `answer` is called once, with the typed name on
// "Salvar" (or Return), none on "Cancelar", Esc or the window going away.
QDialog* templateNameAlert(QWidget* anchor, std::function<void(std::optional<std::string>)> answer);

}  // namespace tovik::ui
