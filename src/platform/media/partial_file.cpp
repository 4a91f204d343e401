#include "platform/media/partial_file.h"

#include "document/tovik_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tovik::media::av {

namespace {

std::string systemText(int error) { return std::strerror(error); }

bool synced(const std::filesystem::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

PartialFile::PartialFile(std::filesystem::path target, std::string sentence)
    : target_(std::move(target)), partial_(target_.string() + ".partial"), sentence_(std::move(sentence)) {
    mode_t mode = 0666;  // narrowed by the umask
    struct stat existing {};
    if (::stat(target_.c_str(), &existing) == 0)
        mode = existing.st_mode & 07777;
    ::unlink(partial_.c_str());
    // O_EXCL after the unlink: never write through a link someone put there.
    int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        int error = errno;
        done_ = true;  // nothing of ours to remove
        throw TovikError(sentence_, "create " + partial_.string() + ": " + systemText(error));
    }
    if (::stat(target_.c_str(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);  // exactly the target's bits, past the umask
    ::close(fd);
}

PartialFile::~PartialFile() { discard(); }

void PartialFile::discard() noexcept {
    if (done_)
        return;
    done_ = true;
    ::unlink(partial_.c_str());
}

void PartialFile::commit() {
    if (done_)
        throw TovikError(sentence_, "partial already finished: " + partial_.string());
    if (!synced(partial_, O_RDONLY)) {
        int error = errno;
        discard();
        throw TovikError(sentence_, "fsync " + partial_.string() + ": " + systemText(error));
    }
    if (::rename(partial_.c_str(), target_.c_str()) != 0) {
        int error = errno;
        discard();
        throw TovikError(sentence_, "rename onto " + target_.string() + ": " + systemText(error));
    }
    done_ = true;
    std::filesystem::path folder = target_.parent_path();
    synced(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

}  // namespace tovik::media::av
