#include "online/digest.h"

#include "document/tovik_error.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

namespace tovik::online {

namespace {

struct Sha256 {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    Sha256() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
    void add(const void* data, std::size_t size) { EVP_DigestUpdate(ctx.get(), data, size); }
    std::string hex() {
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_DigestFinal_ex(ctx.get(), out, &size);
        static const char* digits = "0123456789abcdef";
        std::string text;
        for (unsigned i = 0; i < size; ++i) text += {digits[out[i] >> 4], digits[out[i] & 15]};
        return text;
    }
};

}  // namespace

std::string sha256(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TovikError("Não consegui ler " + file.filename().string() + ".", file.string());
    Sha256 d;
    std::vector<char> buffer(1 << 20);
    while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0) d.add(buffer.data(), std::size_t(in.gcount()));
    return d.hex();
}

std::string sha256(std::string_view bytes) {
    Sha256 d;
    d.add(bytes.data(), bytes.size());
    return d.hex();
}

}  // namespace tovik::online
