#pragma once
// A fresh folder that only this user can enter (mode 0700), named by a
// prefix and six random characters, removed with everything in it when its
// holder goes. A moved-from or released holder removes nothing.
#include <filesystem>
#include <string>

namespace tovik {

class PrivateFolder {
public:
    // Under the system's temporary folder. Throws TovikError.
    explicit PrivateFolder(const std::string& prefix);
    // Under `parent` (which exists). Throws TovikError.
    PrivateFolder(const std::filesystem::path& parent, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }
    // Keeps the folder: removing it is the caller's business from now on.
    std::filesystem::path release() noexcept;

private:
    void remove() noexcept;
    std::filesystem::path path_;
};

}  // namespace tovik
