// A downloaded package as the unpacker meets it. Whether it unpacks or is
// refused, nothing appears outside the target folder, and inside it only
// plain files and folders.
#include "harnesses.h"

#include "platform/archive/archive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovik::fuzz {

namespace {

namespace fs = std::filesystem;

// <private>/deep/er/target is the target; the zip lies beside <private>/deep,
// so a climb of one or two levels lands where it is seen.
const fs::path& archiveFolder() {
    static const fs::path folder = privateFolder("archive");
    return folder;
}

}  // namespace

// A small cap, so a bomb stops early; nothing past it may reach the disk.
constexpr std::uintmax_t kCap = 8u << 20;

int fuzzArchive(const uint8_t* data, size_t size) {
    const fs::path& root = archiveFolder();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path(), ec);
    const fs::path zip = root / "pacote.zip";
    const fs::path target = root / "deep" / "er" / "target";
    fs::create_directories(target);
    std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    try {
        archive::unpackZip(zip, target, kCap);
    } catch (const archive::UnpackError&) {
    }

    std::uintmax_t written = 0;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const auto status = it->symlink_status();
        auto inTarget = path.lexically_relative(target);
        if (!inTarget.empty() && *inTarget.begin() != "..") {
            require(fs::is_regular_file(status) || fs::is_directory(status), "only plain files and folders inside");
            if (fs::is_regular_file(status)) {
                written += fs::file_size(path, ec);
                require(written <= kCap, "no more bytes than the cap");
            }
            if (fs::is_regular_file(status))
                require((status.permissions() & (fs::perms::set_uid | fs::perms::set_gid | fs::perms::others_write)) ==
                            fs::perms::none,
                        "no set-id or world-writable file");
        } else {
            require(path == zip || path == root / "deep" || path == root / "deep" / "er" || path == target,
                    "nothing appears outside the target");
        }
    }
    return 0;
}

}  // namespace tovik::fuzz
