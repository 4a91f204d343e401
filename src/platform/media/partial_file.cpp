/*
 * Gives a writer a temporary file beside its target and swaps it in whole. The constructor checks
 * the target, clears stale partials, then tries an unnamed file and falls back to a named one;
 * `fd_` tells the two apart from then on. commit() syncs the bytes, gives an unnamed file a name,
 * and renames it over the target. `done_` marks the object as spent, so discard(), which the
 * destructor also calls, acts at most once.
 */
#include "platform/media/partial_file.h"

#include "document/tovik_error.h"
#include "platform/folders/output_kind.h"
#include "platform/folders/partial_names.h"
#include "platform/log/system_reason.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tovik::media::av {

namespace {

std::string systemText(int error) { return std::strerror(error); }

// A bare "a.mp4" has an empty parent, which could not be opened as a folder.
std::filesystem::path folderOf(const std::filesystem::path& target) {
    std::filesystem::path folder = target.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// fsync acts on the file, not on the descriptor, so opening it again by name also flushes what
// others wrote. The flags let the same code sync a folder.
bool synced(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void PartialFile::removeStale(const std::filesystem::path& folder) noexcept {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        const long owner = partials::ownerOf(entry.filename().string()).pid;
        // Partials of running processes stay, including those of other writers in this one.
        if (owner == 0 || !partials::gone(owner))
            continue;
        std::error_code kind;
        // symlink_status looks at the entry itself, so a link bearing a partial's name is left
        // alone.
        if (std::filesystem::symlink_status(entry, kind).type() == std::filesystem::file_type::regular)
            ::unlink(entry.c_str());
    }
}

PartialFile::PartialFile(std::filesystem::path target, std::string sentence)
    : target_(std::move(target)), sentence_(std::move(sentence)) {
    if (const std::string why = partials::notAnOutput(target_); !why.empty()) {
        done_ = true;  // nothing of ours to remove
        throw TovikError(sentence_ + ": " + why + ".", target_.string() + ": não é um arquivo comum");
    }
    const std::filesystem::path folder = folderOf(target_);
    removeStale(folder);
    mode_t mode = 0666;  // narrowed by the umask
    struct stat existing {};
    const bool replacing = ::stat(target_.c_str(), &existing) == 0;
    if (replacing)
        mode = existing.st_mode & 07777;

    // Without O_EXCL, which would forbid linkat from naming the file later. Where this open fails,
    // the named partial below takes over.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        std::filesystem::path proc = "/proc/self/fd/" + std::to_string(fd);
        if (::access(proc.c_str(), F_OK) == 0) {
            fd_ = fd;
            partial_ = std::move(proc);
        } else {
            ::close(fd);  // no /proc to name it by: a named partial instead
        }
    }
    if (fd_ < 0) {
        partial_ = partials::unique(target_);
        // O_EXCL: never write through a link someone put there.
        fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            int error = errno;
            done_ = true;  // nothing of ours to remove
            throw TovikError(writeFailure(sentence_, error), "criar " + partial_.string() + ": " + systemText(error));
        }
    }
    // A mode given to open is cut by the umask: with 022, a target of 0664 would come back as
    // 0644.
    if (replacing)
        ::fchmod(fd, existing.st_mode & 07777);  // exactly the target's bits, past the umask
    // A named partial is reopened through path(), so this descriptor is not needed.
    if (fd_ < 0)
        ::close(fd);
}

PartialFile::~PartialFile() { discard(); }

void PartialFile::discard() noexcept {
    if (done_)
        return;
    done_ = true;
    if (fd_ >= 0) {
        ::close(fd_);  // the unnamed file goes with its last descriptor
        fd_ = -1;
        return;
    }
    ::unlink(partial_.c_str());
}

void PartialFile::commit() {
    if (done_)
        throw TovikError(sentence_, "parcial já concluído: " + partial_.string());
    // `error` is passed in by value, so the calls in discard() cannot change the reason reported.
    auto fail = [&](const std::string& step, int error) {
        discard();
        throw TovikError(writeFailure(sentence_, error), step + ": " + systemText(error));
    };
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0)
            fail("fsync de " + partial_.string(), errno);
        // linkat refuses an existing name: link beside the target under a
        // partial's name, then rename over it, which replaces atomically.
        std::filesystem::path named = partials::unique(target_);
        // The /proc entry is a symbolic link; AT_SYMLINK_FOLLOW links the open file behind it and
        // not the link.
        if (::linkat(AT_FDCWD, partial_.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) != 0)
            fail("link para " + named.string(), errno);
        ::close(fd_);
        // From here the file has a name, and -1 makes discard() unlink it.
        fd_ = -1;
        partial_ = std::move(named);
    } else if (!synced(partial_, O_RDONLY)) {
        fail("fsync de " + partial_.string(), errno);
    }
    // Again at the end: a long export gives time for a node to take the name.
    if (const std::string why = partials::notAnOutput(target_); !why.empty()) {
        discard();
        throw TovikError(sentence_ + ": " + why + ".", target_.string() + ": não é um arquivo comum");
    }
    if (::rename(partial_.c_str(), target_.c_str()) != 0)
        fail("renomear para " + target_.string(), errno);
    // The partial's name is gone now, so the destructor must not try to remove it.
    done_ = true;
    // Makes the rename itself last through a power cut. The result is ignored because the target
    // is already replaced.
    synced(folderOf(target_), O_RDONLY | O_DIRECTORY);
}

}  // namespace tovik::media::av
