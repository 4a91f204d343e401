// Commands that the menus and panels offer before their subsystems are
// built. Each tells the user so in `error` and changes nothing, so a menu
// item never looks like it worked when it did not.
#include "editor/editor.h"

namespace tovik {

namespace {

void absent(Editor& editor, const char* sentence) { editor.setError(std::string(sentence)); }

}  // namespace

void Editor::saveToBox() { absent(*this, "O DRAV Box ainda não está disponível nesta versão."); }
void Editor::openPedido(const std::string&) {
    absent(*this, "Abrir pedidos ainda não está disponível nesta versão.");
}

}  // namespace tovik
