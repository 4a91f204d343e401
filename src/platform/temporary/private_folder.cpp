/*
 * Makes a temporary folder and ties its life to one owner. The path alone carries the ownership:
 * both moves take it through release, which leaves the source empty, and the destructor deletes
 * whatever path is left.
 */
#include "platform/temporary/private_folder.h"

#include "document/tovik_error.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace tovik {

namespace {

std::filesystem::path systemTemporary() {
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

PrivateFolder::PrivateFolder(const std::string& prefix) : PrivateFolder(systemTemporary(), prefix) {}

PrivateFolder::PrivateFolder(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(pattern.data()))
        throw TovikError("Não consegui criar uma pasta temporária.", "mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() { remove(); }

PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept : path_(other.release()) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    if (this != &other) {
        // The folder held so far goes first, since the assignment below overwrites the only record
        // of it.
        remove();
        path_ = other.release();
    }
    return *this;
}

std::filesystem::path PrivateFolder::release() noexcept { return std::exchange(path_, {}); }

void PrivateFolder::remove() noexcept {
    if (path_.empty()) return;
    // A failed deletion is reported here instead of thrown, as an exception leaving a noexcept
    // function ends the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tovik
