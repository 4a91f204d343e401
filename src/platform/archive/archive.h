#pragma once
// Downloaded packages: a zip unpacked in process into a folder of this user's
// own, refusing every entry that could land outside it or be anything but a
// plain file or folder, and the SHA-256 of a file read in bounded pieces.
#include "document/tovik_error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tovik::archive {

// Why an unpacking stopped, so that each caller can say it in its own words.
class UnpackError : public TovikError {
public:
    enum class Kind {
        unreadable,  // not a zip, or its data is damaged
        refused,     // an absolute path, "..", a link or a special file
        unwritable,  // the folder or a file in it could not be written
    };
    UnpackError(Kind kind, std::string sentence, std::string detail)
        : TovikError(std::move(sentence), std::move(detail)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Unpacks the zip file into `folder` (which exists). Entries whose path is
// absolute or climbs with "..", links (symbolic or hard) and special files
// are refused before anything of them is written. Files get mode 0644, or
// 0755 when the archive marks them executable. All files together may take
// at most `maxBytes` unpacked: the bytes are counted as they come out (the
// sizes an archive declares can lie), and an archive that would pass the cap
// stops as unreadable before the byte past it is written. Throws
// UnpackError; what was written before the failure stays for the caller to
// remove with the folder.
void unpackZip(const std::filesystem::path& zip, const std::filesystem::path& folder, std::uintmax_t maxBytes);

// The SHA-256 of the file's bytes as 64 lower-case hexadecimal digits, read
// in pieces of 1 MiB. Throws TovikError when the file cannot be read.
std::string sha256(const std::filesystem::path& file);

// A SHA-256 as settings give it, lower-cased; nothing unless it is 64
// hexadecimal digits.
std::optional<std::string> sha256Text(std::string text);

}  // namespace tovik::archive
