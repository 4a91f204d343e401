// Until the inspector's frame brings its naming alert, the button says so
// instead of doing nothing.
#include "ui/inspector_look_naming.h"

#include "editor/editor.h"

namespace tovik::ui {

void askTemplateName(Editor& ed, QWidget*) {
    ed.setError("Salvar como modelo ainda não está nesta versão.");
}

}  // namespace tovik::ui
