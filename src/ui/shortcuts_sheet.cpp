// The list of keyboard shortcuts.
#include "ui/screens.h"

namespace tovik::ui {

QDialog* makeShortcutsSheet(QWidget* parent) {
    return makeAbsentSheet("Atalhos do teclado", "A lista de atalhos chega numa próxima versão.", parent);
}

}  // namespace tovik::ui
