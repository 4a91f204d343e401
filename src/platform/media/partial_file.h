#pragma once
// Internal: where every writer of this layer writes before its file is
// whole. Where the file system allows it (Linux, O_TMPFILE) the bytes go to
// an unnamed file in the target's folder, so a killed writer leaves nothing
// behind; `path()` then names it through /proc/self/fd. Elsewhere they go to
// "<target>.<pid>-<n>.partial" (platform/folders/partial_names.h), and every new PartialFile removes the
// partials of that folder whose process is gone. Either way the file gets
// the target's permission bits when a target exists, so replacing a private
// file keeps it private. `commit()` flushes it to disk and moves it onto the
// target; a PartialFile destroyed before that removes it.
#include <filesystem>
#include <string>

namespace tovik::media::av {

class PartialFile {
public:
    // Throws TovikError `sentence` when the file cannot be created.
    PartialFile(std::filesystem::path target, std::string sentence);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // The name to open for writing (and reading back) until the commit.
    const std::filesystem::path& path() const noexcept { return partial_; }
    const std::filesystem::path& target() const noexcept { return target_; }
    // Whether the bytes live in an unnamed file.
    bool unnamed() const noexcept { return fd_ >= 0; }

    // fsync, move onto the target, fsync the folder. Throws TovikError
    // `sentence`; the partial is then removed and the target untouched.
    void commit();
    // Removes the partial now (nothing happens after a commit).
    void discard() noexcept;

    // Removes the named partials in `folder` left by processes that are gone.
    static void removeStale(const std::filesystem::path& folder) noexcept;

private:
    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::string sentence_;
    int fd_ = -1;  // the unnamed file, kept open until the commit
    bool done_ = false;
};

}  // namespace tovik::media::av
