#pragma once
// The saved reference analyses: one JSON array, newest first, at most 40, in
// "referencias.json" of the app folder. The analysed videos stay where they
// are. Nothing here throws; a damaged record (or a damaged file) is left out
// of the list and kept aside, in a copy of the file as it was, when read.
#include "styles/referencia.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::Referencias {

inline constexpr std::size_t limite = 40;

// "referencias.json" in the app folder, which is made on the way.
std::filesystem::path arquivo();

struct Lidas {
    std::vector<Referencia> itens;
    // What was set aside, for the user; nothing when all was read.
    std::optional<std::string> aviso;
};
Lidas ler(const std::filesystem::path& file);
void guardar(const std::filesystem::path& file, const Referencia& referencia);
void esquecer(const std::filesystem::path& file, const Uuid& id);

}  // namespace tovik::Referencias
