/*
 * Hashes text, reads a file's size and modification time, cleans text for use in file names, and
 * hands out one mutex per target path. The functions don't call each other. Only the locks persist
 * between calls, within this process.
 */
#include "tools/cache_names.h"

#include <openssl/evp.h>

#include <chrono>
#include <map>
#include <memory>
#include <system_error>

namespace tovik::tools {

std::string sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // High nibble first: byte 0x3f gives "3f", so SHA-256's 32 bytes become 64 characters.
    for (unsigned i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return out;
}

// Never throws for a missing file: whichever value can't be read keeps its default.
FileStamp stampOf(const std::filesystem::path& file) {
    FileStamp stamp;
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (!error) stamp.size = size;
    auto time = std::filesystem::last_write_time(file, error);
    if (!error) {
        auto system = std::chrono::file_clock::to_sys(time);
        stamp.modified = std::chrono::duration<double>(system.time_since_epoch()).count();
    }
    return stamp;
}

std::string safeStem(std::string_view text, std::size_t maxBytes) {
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\') continue;
        out += c;
    }
    if (out.size() <= maxBytes) return out;
    // Backs up over UTF-8 continuation bytes so no character is split: "abcé" (5 bytes) at limit 4
    // becomes "abc".
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    return out;
}

std::unique_lock<std::mutex> renderLock(const std::filesystem::path& target) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::shared_ptr<std::mutex> lock;
    {
        // Held only for the lookup, so waiting on one target doesn't block others.
        std::lock_guard g(guard);
        auto& slot = locks[target.string()];
        if (!slot) slot = std::make_shared<std::mutex>();
        lock = slot;
    }
    // The map keeps every mutex alive for the program's life: one per
    // derived file asked for, a few hundred bytes each.
    return std::unique_lock<std::mutex>(*lock);
}

}  // namespace tovik::tools
