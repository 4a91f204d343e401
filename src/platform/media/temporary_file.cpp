/*
 * Owns one file on disk through its path: a non-empty path_ means a file to unlink, and a move
 * hands that duty over by emptying the source.
 */
#include "platform/media/temporary_file.h"

#include "document/tovik_error.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace tovik::media {

TemporaryFile::TemporaryFile(std::string_view prefix, std::string_view extension) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string() + std::string(extension);
    // mkstemps writes the chosen name over the X's, so it needs a writable, terminated buffer; the
    // suffix length makes it leave an ending such as ".mp4" alone.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps: O_CREAT | O_EXCL with mode 0600.
    int fd = ::mkstemps(name.data(), int(extension.size()));
    if (fd < 0)
        throw TovikError("Não deu para criar um arquivo temporário", pattern + ": " + std::strerror(errno));
    ::close(fd);
    path_ = name.data();
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty())
        ::unlink(path_.c_str());
}

// A moved-from path has unspecified content, so it is cleared; otherwise both objects might unlink
// the same file.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    // Without this test, self-assignment would unlink the file still owned.
    if (this != &other) {
        if (!path_.empty())
            ::unlink(path_.c_str());
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

}  // namespace tovik::media
