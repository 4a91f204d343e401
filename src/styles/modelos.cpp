#include "styles/modelos.h"

#include "document/json_coding.h"
#include "platform/folders/folders.h"
#include "styles/list_store.h"

#include <algorithm>

namespace tovik::Modelos {

std::filesystem::path arquivo() {
    std::filesystem::path folder = folders::appData();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder / "modelos.json";
}

std::vector<EdicaoPronta> ler(const std::filesystem::path& file) {
    std::optional<std::string> text = lista::ler(file);
    if (!text) return {};
    try {
        return decode<std::vector<EdicaoPronta>>(*text);
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

void reescrever(const std::filesystem::path& file, const std::function<void(std::vector<EdicaoPronta>&)>& body) {
    lista::mudar(file, [&](const std::optional<std::string>& atual) {
        std::vector<EdicaoPronta> list = atual ? decode<std::vector<EdicaoPronta>>(*atual) : std::vector<EdicaoPronta>{};
        body(list);
        return encode(list);
    });
}

}  // namespace

void guardar(const std::filesystem::path& file, const EdicaoPronta& edicao) {
    reescrever(file, [&](std::vector<EdicaoPronta>& list) {
        std::erase_if(list, [&](const EdicaoPronta& e) { return e.id == edicao.id; });
        list.insert(list.begin(), edicao);
        if (list.size() > limite) list.resize(limite);
    });
}

void esquecer(const std::filesystem::path& file, const Uuid& id) {
    reescrever(file, [&](std::vector<EdicaoPronta>& list) {
        std::erase_if(list, [&](const EdicaoPronta& e) { return e.id == id; });
    });
}

}  // namespace tovik::Modelos
