// The earlier versions of the project.
#include "editor/editor.h"
#include "ui/screens.h"

namespace tovik::ui {

QDialog* makeVersionsSheet(Editor&, QWidget* parent) {
    return makeAbsentSheet("Versões anteriores", "As versões anteriores chegam numa próxima versão.", parent);
}

}  // namespace tovik::ui
