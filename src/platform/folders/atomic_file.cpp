#include "platform/folders/atomic_file.h"

#include "document/tovik_error.h"
#include "platform/folders/output_kind.h"
#include "platform/folders/partial_names.h"
#include "platform/log/system_reason.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <utility>

namespace tovik {

namespace {

[[noreturn]] void fail(const std::filesystem::path& target, const std::string& step, int error) {
    throw TovikError("Não deu para salvar " + target.filename().string() + ": " + systemReason(error) + ".",
                     target.string() + ": " + step + ": " + std::strerror(error));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// How long a partial of a writer that is gone is left alone: in a folder
// shared with another machine a process number says nothing, and no save
// takes this long between creating its partial and renaming it.
constexpr auto kLeftFor = std::chrono::minutes(1);

bool older(const struct stat& info, std::chrono::seconds age) {
    return std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime) > age;
}

}  // namespace

void removeLeftovers(const std::filesystem::path& folder,
                     const std::function<bool(const std::string& target)>& ours) noexcept {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& entry = it->path();
        const std::string name = entry.filename().string();
        if (name.size() <= partials::kSuffix.size() || !name.ends_with(partials::kSuffix)) continue;
        const partials::Owner owner = partials::ownerOf(name);
        const std::string of = owner.pid ? owner.target : name.substr(0, name.size() - partials::kSuffix.size());
        struct stat partial {}, whole {};
        if (::lstat(entry.c_str(), &partial) != 0 || !S_ISREG(partial.st_mode)) continue;
        std::filesystem::path itsTarget = entry;
        itsTarget.replace_filename(of);
        if (partial.st_nlink >= 2 && ::lstat(itsTarget.c_str(), &whole) == 0 && partial.st_dev == whole.st_dev &&
            partial.st_ino == whole.st_ino) {
            ::unlink(entry.c_str());
            continue;
        }
        try {
            if (!ours(of) || !older(partial, kLeftFor)) continue;
        } catch (...) {
            continue;
        }
        if (owner.pid == 0 || partials::gone(owner.pid)) ::unlink(entry.c_str());
    }
}

namespace {

// What writers of `target` and its folder left behind.
void removeLeftoversOf(const std::filesystem::path& target) noexcept {
    const std::filesystem::path folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    const std::string own = target.filename().string();
    removeLeftovers(folder, [&](const std::string& of) { return of == own; });
}

}  // namespace

void writeAtomically(const std::filesystem::path& target, std::string_view bytes, bool replace) {
    std::filesystem::path partial;
    if (const std::string why = partials::notAnOutput(target); !why.empty())
        throw TovikError("Não deu para salvar " + target.filename().string() + ": " + why + ".",
                         target.string() + ": não é um arquivo comum");

    mode_t mode = 0644;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (!replace) fail(target, "exists", EEXIST);
        mode = existing.st_mode & 07777;
    }

    removeLeftoversOf(target);
    // A partial of this writer's own: another save of the same file, in this
    // process or another, writes and renames its own.
    int created = -1;
    for (int tries = 0; created < 0; ++tries) {
        partial = partials::unique(target);
        created = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // EEXIST: a partial of a process that had this number before.
        if (created < 0 && (errno != EEXIST || tries == 8)) fail(target, "create " + partial.filename().string(), errno);
    }
    Descriptor fd(created);

    auto abandon = [&](const std::string& step, int error) {
        ::close(fd.release());
        ::unlink(partial.c_str());
        fail(target, step, error);
    };
    if (::fchmod(fd.get(), mode) != 0) abandon("chmod", errno);
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd.get(), data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("write", errno);
        }
        data += n;
        left -= size_t(n);
    }
    if (::fsync(fd.get()) != 0) abandon("fsync", errno);
    if (::close(fd.release()) != 0) {
        int error = errno;
        ::unlink(partial.c_str());
        fail(target, "close", error);
    }

    if (replace) {
        if (::rename(partial.c_str(), target.c_str()) != 0) {
            int error = errno;
            ::unlink(partial.c_str());
            fail(target, "rename", error);
        }
    } else {
        // link() refuses an existing name, where rename() would replace it.
        int linked = ::link(partial.c_str(), target.c_str());
        int error = errno;
        ::unlink(partial.c_str());
        if (linked != 0) fail(target, "link", error);
    }
    // The folder is not synced: the bytes are on disk before the rename, so a
    // crash right after it can only bring back the previous file, never a torn
    // one, and the autosave on the main thread saves a second sync per pause.
}

std::string readWholeFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    auto failRead = [&](int error) -> std::string {
        throw TovikError("Não deu para abrir " + file.filename().string() + ": " + readingReason(error) + ".",
                         file.string() + ": " + std::strerror(error));
    };
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return failRead(errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return failRead(errno);
    if (!S_ISREG(info.st_mode)) return failRead(EISDIR);
    // A kernel file would read as a disk that fails, or never end.
    if (kernelFile(fd.get()))
        throw TovikError("Não deu para abrir " + file.filename().string() + ": não é um arquivo comum.",
                         file.string() + ": arquivo do sistema (/proc, /sys)");
    if (maxBytes > 0 && std::uintmax_t(info.st_size) > maxBytes)
        throw TovikError("Não deu para abrir " + file.filename().string() + ": o arquivo é grande demais.",
                         file.string() + ": " + std::to_string(info.st_size) + " bytes, no máximo " +
                             std::to_string(maxBytes));
    std::string text;
    text.reserve(size_t(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failRead(errno);
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        if (maxBytes > 0 && text.size() > maxBytes)  // grown since it was measured
            throw TovikError("Não deu para abrir " + file.filename().string() + ": o arquivo é grande demais.",
                             file.string() + ": mais de " + std::to_string(maxBytes) + " bytes");
    }
    return text;
}

}  // namespace tovik
