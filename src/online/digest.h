#pragma once
// SHA-256 of a file, read in pieces (OpenSSL).
#include <filesystem>
#include <string>
#include <string_view>

namespace tovik::online {

// 64 lower-case hexadecimal digits; throws TovikError when the file cannot be read.
std::string sha256(const std::filesystem::path& file);
std::string sha256(std::string_view bytes);

}  // namespace tovik::online
