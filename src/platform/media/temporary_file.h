#pragma once
// A private temporary file: created exclusively (no other file or link of
// that name is followed or reused) with owner-only permissions in the
// system's temporary folder, and removed when the object goes away.
// Writers that replace it keep those permissions. Move-only; no shared state.
#include <filesystem>
#include <string_view>

namespace tovik::media {

class TemporaryFile {
public:
    // A new empty file named prefix + random characters + extension (".mp4").
    // Throws TovikError "Não deu para criar um arquivo temporário".
    TemporaryFile(std::string_view prefix, std::string_view extension);
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&&) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tovik::media
