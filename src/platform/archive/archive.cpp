/*
 * Unpacks a downloaded zip through libarchive and computes SHA-256 digests through OpenSSL.
 * unpackZip takes the entries in archive order: it checks name and type, makes the folders, then
 * copies the data blocks while counting them against one cap for the whole archive. Its failures
 * go through stop(), which picks the sentence from the kind and throws. sha256 and sha256Text both
 * give lower-case hexadecimal, so a computed digest and a configured one can be compared as plain
 * strings.
 */
#include "platform/archive/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace tovik::archive {

namespace fs = std::filesystem;

namespace {

using Reader = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// libarchive may hold no text for a failure; the null becomes an empty string because building a
// std::string from it is undefined.
std::string reasonOf(struct archive* a) {
    const char* text = archive_error_string(a);
    return text ? text : "";
}

[[noreturn]] void stop(UnpackError::Kind kind, const std::string& detail) {
    switch (kind) {
    case UnpackError::Kind::unreadable:
        throw UnpackError(kind, "O pacote baixado não abre.", detail);
    case UnpackError::Kind::refused:
        throw UnpackError(kind, "O pacote baixado tem um caminho recusado.", detail);
    // Leaves the switch for the throw below it, so [[noreturn]] also holds for a value the switch
    // does not name.
    case UnpackError::Kind::unwritable:
        break;
    }
    throw UnpackError(kind, "Não consegui gravar o pacote baixado.", detail);
}

// The entry's path when it stays inside the folder: relative, no "..", and
// without empty or "." parts.
std::optional<fs::path> inside(const char* name) {
    if (!name || !*name) return std::nullopt;
    fs::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return std::nullopt;
    // Rebuilt part by part: "a/./b/" gives "a/b", its trailing slash showing up as an empty last
    // part, while "a/../b" is refused although it would end inside.
    fs::path clean;
    for (const auto& part : p) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        clean /= part;
    }
    // A name such as "./" leaves nothing, and would mean the target folder itself.
    if (clean.empty()) return std::nullopt;
    return clean;
}

// A descriptor that closes itself.
struct Descriptor {
    // -1 means there is nothing to close. A copy would close the same number twice, so keep the
    // object where it is created.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// write may take only part of the data or be interrupted, so the rest is offered again until none
// is left. When a write fails, errno is left for the caller's message.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

}  // namespace

void unpackZip(const fs::path& zip, const fs::path& folder, std::uintmax_t maxBytes) {
    Reader a(archive_read_new(), &archive_read_free);
    if (!a) stop(UnpackError::Kind::unreadable, "archive_read_new");
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), zip.c_str(), 1 << 16) != ARCHIVE_OK)
        stop(UnpackError::Kind::unreadable, reasonOf(a.get()));
    archive_entry* entry = nullptr;
    std::uintmax_t unpacked = 0;
    int r;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        const auto path = inside(name);
        const auto type = archive_entry_filetype(entry);
        // One bad entry ends the whole unpacking, not just itself. The link checks stand beside
        // the type check because a hard link can be reported with the type of a regular file.
        if (!path || archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
            (type != AE_IFREG && type != AE_IFDIR))
            stop(UnpackError::Kind::refused, name ? name : "?");
        const fs::path target = folder / *path;
        std::error_code ec;
        if (type == AE_IFDIR) {
            fs::create_directories(target, ec);
            if (ec) stop(UnpackError::Kind::unwritable, target.string() + ": " + ec.message());
            continue;
        }
        // A zip may list a file without an entry for its folder, so the parents are made here too.
        fs::create_directories(target.parent_path(), ec);
        if (ec) stop(UnpackError::Kind::unwritable, target.parent_path().string() + ": " + ec.message());
        // Links are refused, so every folder on the way was made here; the
        // file itself is never followed if something else put a link there.
        const mode_t mode = (archive_entry_perm(entry) & 0111) ? 0755 : 0644;
        // With 0600, other users cannot open a new file while it is being filled. The fchmod after
        // the last block sets the final mode, which the umask does not cut as it would a mode
        // given to open.
        Descriptor out{::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (out.fd < 0) stop(UnpackError::Kind::unwritable, target.string() + ": " + std::strerror(errno));
        const void* buffer;
        size_t size;
        la_int64_t offset;
        while ((r = archive_read_data_block(a.get(), &buffer, &size, &offset)) == ARCHIVE_OK) {
            // unpacked never passes maxBytes, so the subtraction cannot wrap. With a cap of 100
            // and 90 bytes out, a block of 10 is written and one of 11 stops the unpacking.
            if (size > maxBytes - unpacked)
                stop(UnpackError::Kind::unreadable,
                     "tamanho desempacotado passa de " + std::to_string(maxBytes) + " bytes em " + path->string());
            unpacked += size;
            if (!writeAll(out.fd, static_cast<const char*>(buffer), size))
                stop(UnpackError::Kind::unwritable, target.string() + ": " + std::strerror(errno));
        }
        // The block loop also ends on damaged data; ARCHIVE_EOF alone means the entry was read to
        // its end.
        if (r != ARCHIVE_EOF)
            stop(UnpackError::Kind::unreadable, "dados de " + path->string() + ": " + reasonOf(a.get()));
        ::fchmod(out.fd, mode);
    }
    if (r != ARCHIVE_EOF) stop(UnpackError::Kind::unreadable, reasonOf(a.get()));
}

std::optional<std::string> sha256Text(std::string text) {
    // The cast is needed because tolower is undefined for negative values other than EOF, and char
    // may be signed.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool hex = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (text.size() != 64 || !hex) return std::nullopt;
    return text;
}

std::string sha256(const fs::path& file) {
    Descriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0)
        throw TovikError("Não consegui ler " + file.filename().string() + ".", file.string() + ": " + std::strerror(errno));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        throw TovikError("Não consegui ler " + file.filename().string() + ".", "EVP_DigestInit_ex");
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw TovikError("Não consegui ler " + file.filename().string() + ".",
                             file.string() + ": " + std::strerror(errno));
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.data(), std::size_t(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    // High half first: the byte 0xa7 gives "a7", and the 32 bytes of a SHA-256 give 64 digits.
    for (unsigned i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return out;
}

}  // namespace tovik::archive
