#pragma once
// Reading a network's file whole and checking it by digest: the bytes
// checked are the bytes loaded.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tovik::neural {

// Where the shipped networks are looked for, in order: the application
// data folder's "ia", then /usr/local/share/tovik-mervex/ia and
// /usr/share/tovik-mervex/ia (where the installer puts them for every user).
std::vector<std::filesystem::path> modelPlaces();

// The file's bytes; empty when it cannot be read or holds more than `largest`.
std::vector<std::uint8_t> wholeFile(const std::filesystem::path& file, std::uintmax_t largest);

// Lower-case hex SHA-256 of `bytes`.
std::string sha256Of(const std::vector<std::uint8_t>& bytes);

}  // namespace tovik::neural
