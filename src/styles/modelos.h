#pragma once
// The user's own ready-made edits: one JSON array, newest first, at most 40,
// in "modelos.json" of the app folder. The built-in edits are never stored.
// Nothing here throws: a missing, unreadable or damaged file reads as no
// edits (and is kept aside, not lost, by the next write).
#include "document/uuid.h"
#include "styles/edicao_pronta.h"

#include <filesystem>
#include <vector>

namespace tovik::Modelos {

inline constexpr std::size_t limite = 40;

// "modelos.json" in the app folder, which is made on the way.
std::filesystem::path arquivo();

std::vector<EdicaoPronta> ler(const std::filesystem::path& file);
// Puts `edicao` first, dropping a stored one with its id; keeps the newest 40.
void guardar(const std::filesystem::path& file, const EdicaoPronta& edicao);
// Drops the edits with `id`; the file is written even when none matched.
void esquecer(const std::filesystem::path& file, const Uuid& id);

}  // namespace tovik::Modelos
