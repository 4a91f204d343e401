// Ready-made edits. Applying one runs the automatic edit and the edit's own
// look, and an AI request makes a new one; neither engine is here yet, so
// both say so instead of doing part of the job.
#include "document/tovik_error.h"
#include "editor/editor.h"

namespace tovik {

void Editor::aplicar(const EdicaoPronta& edit) {
    throw TovikError("As edições prontas ainda não estão disponíveis nesta versão.",
                     "edit templates engine absent: " + edit.nome);
}

void Editor::criarModelo(const std::string& pedido) {
    throw TovikError("Criar edições com a IA ainda não está disponível nesta versão.",
                     "AI-made edit templates absent: " + pedido);
}

}  // namespace tovik
