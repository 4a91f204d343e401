#include "styles/referencias.h"

#include "platform/folders/folders.h"
#include "styles/list_codec.h"

namespace tovik::Referencias {

std::filesystem::path arquivo() {
    std::filesystem::path folder = folders::appData();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / "referencias.json";
}

std::vector<Referencia> ler(const std::filesystem::path& file) { return lista::lerTodos<Referencia>(file); }

void guardar(const std::filesystem::path& file, const Referencia& referencia) {
    lista::guardarPrimeiro(file, referencia, limite);
}

void esquecer(const std::filesystem::path& file, const Uuid& id) { lista::esquecerId<Referencia>(file, id); }

}  // namespace tovik::Referencias
