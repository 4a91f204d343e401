#pragma once
// Names of derived files: digests of their inputs (the source's path, size
// and modification time among them), stems cleaned of outside text's
// control characters and separators, and one render per name at a time.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace tovik::tools {

// SHA-256 of `text`, in lower-case hex (64 digits).
std::string sha256Hex(std::string_view text);

// A file's size and content modification time (seconds since 1970); zeros
// when they cannot be read.
struct FileStamp {
    std::uintmax_t size = 0;
    double modified = 0;
};
FileStamp stampOf(const std::filesystem::path& file);

// `text` without control characters and path separators, cut on a UTF-8
// character boundary to at most `maxBytes` bytes.
std::string safeStem(std::string_view text, std::size_t maxBytes);

// Held while a derived file of that name is checked and rendered: a second
// request for the same name waits, then finds the file.
std::unique_lock<std::mutex> renderLock(const std::filesystem::path& target);

}  // namespace tovik::tools
