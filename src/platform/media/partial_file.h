#pragma once
// Internal: the partial name every writer of this layer writes under.
// `<target>.partial` is made fresh (a stale one from a crash is replaced)
// with the target's permission bits when a target exists, so replacing a
// private file keeps it private. `commit()` flushes it to disk and renames
// it onto the target; a PartialFile destroyed before that removes it.
#include <filesystem>
#include <string>

namespace tovik::media::av {

class PartialFile {
public:
    // Throws TovikError `sentence` when the partial cannot be created.
    PartialFile(std::filesystem::path target, std::string sentence);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::filesystem::path& path() const noexcept { return partial_; }
    const std::filesystem::path& target() const noexcept { return target_; }

    // fsync, rename onto the target, fsync the folder. Throws TovikError
    // `sentence`; the partial is then removed and the target untouched.
    void commit();
    // Removes the partial now (nothing happens after a commit).
    void discard() noexcept;

private:
    std::filesystem::path target_;
    std::filesystem::path partial_;
    std::string sentence_;
    bool done_ = false;
};

}  // namespace tovik::media::av
