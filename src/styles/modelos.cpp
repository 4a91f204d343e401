/*
 * Binds the generic JSON list store to `EdicaoPronta` and its limit; locking, damaged records and
 * atomic writes are handled there.
 */
#include "styles/modelos.h"

#include "platform/folders/folders.h"
#include "styles/list_codec.h"

namespace tovik::Modelos {

std::filesystem::path arquivo() {
    std::filesystem::path folder = folders::appData();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / "modelos.json";
}

// Reading can also write: when damaged records turn up, the list is rewritten without them.
std::vector<EdicaoPronta> ler(const std::filesystem::path& file) { return lista::lerTodos<EdicaoPronta>(file).itens; }

void guardar(const std::filesystem::path& file, const EdicaoPronta& edicao) {
    lista::guardarPrimeiro(file, edicao, limite);
}

void esquecer(const std::filesystem::path& file, const Uuid& id) { lista::esquecerId<EdicaoPronta>(file, id); }

}  // namespace tovik::Modelos
