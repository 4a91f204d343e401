#pragma once
// Where the program keeps its files. Each folder follows the XDG base
// directories of the desktop (so tests can point them at temporary folders)
// and ends in the product's own folder name.
#include <filesystem>

namespace tovik::folders {

// The user's videos folder + "TOVIK Mervex": project files, narrations, takes.
std::filesystem::path projects();
// Application data ($XDG_DATA_HOME) + "TOVIK Mervex".
std::filesystem::path appData();
// Caches ($XDG_CACHE_HOME) + "TOVIK Mervex": everything here can be rebuilt.
std::filesystem::path cache();
// Settings ($XDG_CONFIG_HOME) + "TOVIK Mervex".
std::filesystem::path config();

// `folder`, created with its parents when missing; throws TovikError when it
// cannot be made.
std::filesystem::path created(const std::filesystem::path& folder);

}  // namespace tovik::folders
