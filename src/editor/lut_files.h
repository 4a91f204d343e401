#pragma once
// Cube LUT files the user chooses, and the shared folder of their copies.
// A chosen file is read once and checked; the checked bytes are the ones
// copied, so the project never points at something other than what parsed.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovik::lut {

// Largest cube text read: a 128-point table with generous decimals fits.
constexpr std::uintmax_t maxBytes = std::uintmax_t(64) << 20;

// The bytes of a regular file of at most `maxBytes` that are UTF-8 text and
// parse as a 3D cube table. Throws TovikError.
std::string readCube(const std::filesystem::path& file);

// Throws TovikError (naming `file` in its detail) unless `bytes` are UTF-8
// text that parses as a 3D cube table.
void checkCube(std::string_view bytes, const std::string& file);

// Where `bytes` are kept in `folder` (made when missing) under `name`: a file
// of that name with the same bytes is reused; one with other bytes keeps its
// name and the copy goes to "<stem> 2<ext>", "<stem> 3<ext>", … Nothing is
// ever replaced. Throws TovikError.
std::filesystem::path keep(std::string_view bytes, const std::string& name, const std::filesystem::path& folder);

}  // namespace tovik::lut
