#pragma once
// The saved reference analyses: one JSON array, newest first, at most 40, in
// "referencias.json" of the app folder. The analysed videos stay where they
// are. Nothing here throws; a damaged file reads as no analyses and is kept
// aside by the next write.
#include "styles/referencia.h"

#include <filesystem>
#include <vector>

namespace tovik::Referencias {

inline constexpr std::size_t limite = 40;

// "referencias.json" in the app folder, which is made on the way.
std::filesystem::path arquivo();

std::vector<Referencia> ler(const std::filesystem::path& file);
void guardar(const std::filesystem::path& file, const Referencia& referencia);
void esquecer(const std::filesystem::path& file, const Uuid& id);

}  // namespace tovik::Referencias
