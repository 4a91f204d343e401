/*
 * Turns a file or a run of bytes into SHA-256 hex: files go to the archive module, bytes through
 * one OpenSSL context created, fed and finished within the call, so calls share no state.
 */
#include "online/digest.h"

#include "platform/archive/archive.h"

#include <openssl/evp.h>

#include <memory>

namespace tovik::online {

namespace {

struct Sha256 {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    Sha256() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    // Finishes the context, so nothing may be added afterwards and it can be read once.
    std::string hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx.get(), out, &size);
        static const char* digits = "0123456789abcdef";
        std::string text;
        // High half first: byte 0xA7 gives "a7".
        for (unsigned i = 0; i < size; ++i) text += {digits[out[i] >> 4], digits[out[i] & 15]};
        return text;
    }
};

}  // namespace

std::string sha256(const std::filesystem::path& file) { return archive::sha256(file); }

std::string sha256(std::string_view bytes) {
    Sha256 d;
    d.add(bytes.data(), bytes.size());
    return d.hex();
}

}  // namespace tovik::online
