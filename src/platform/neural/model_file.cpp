/*
 * Lists the folders to search, loads a file into memory under a size cap and hashes bytes already
 * loaded; a failed read or hash comes back as an empty result.
 */
#include "platform/neural/model_file.h"

#include "platform/folders/folders.h"

#include <openssl/evp.h>

#include <fstream>
#include <system_error>

namespace tovik::neural {

namespace fs = std::filesystem;

std::vector<fs::path> modelPlaces() {
    return {folders::appData() / "ia", "/usr/local/share/tovik-mervex/ia", "/usr/share/tovik-mervex/ia"};
}

std::string sha256Of(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // High nibble first, so byte 0x0a becomes "0a" and the 32-byte digest becomes 64 characters.
    for (unsigned i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return out;
}

std::vector<std::uint8_t> wholeFile(const fs::path& file, std::uintmax_t largest) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > largest) return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    // A file that shrank after its size was taken fails here, so no half-filled buffer is
    // returned.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) return {};
    return bytes;
}

}  // namespace tovik::neural
