/*
 * Reads a .cube colour table from disk, checks it, and stores a copy in a folder under a free
 * name. Reading from disk goes through one size-limited reader that returns its outcome as a
 * value: readCube turns each failure into a TovikError, while keep takes one as a sign to try the
 * next name. keep stores the bytes it is given without running checkCube on them.
 */
#include "editor/lut_files.h"

#include "document/color_adjust.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "editor/atomic_file.h"
#include "editor/file_names.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <system_error>

namespace tovik::lut {

namespace {

constexpr const char* notACube = "Esse arquivo não é uma LUT .cube 3D que o app entenda";

// Closes the descriptor on every return path of the reader; a negative one, from a failed open, is
// left alone.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The whole regular file when it holds at most `limit` bytes; nothing for
// anything else (missing, a folder, a device, a pipe, too big). O_NONBLOCK
// keeps a named pipe from stalling the open.
enum class Read { ok, unreadable, notRegular, tooBig };
// `why` is set only for unreadable. After tooBig or a failed read, `out` may hold part of the
// file, so use it only on ok.
Read readRegular(const std::filesystem::path& file, std::uintmax_t limit, std::string& out, std::string& why) {
    Descriptor d{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (d.fd < 0) {
        why = std::strerror(errno);
        return Read::unreadable;
    }
    // Asked of the open descriptor, not the path, so the file checked is the one read even if the
    // name is replaced meanwhile.
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) {
        why = std::strerror(errno);
        return Read::unreadable;
    }
    if (!S_ISREG(st.st_mode)) return Read::notRegular;
    if (std::uintmax_t(st.st_size) > limit) return Read::tooBig;
    out.clear();
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came; this is no failure, so try
            // again.
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            return Read::unreadable;
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
        if (out.size() > limit) return Read::tooBig;  // grew while being read
    }
    return Read::ok;
}

// Text passes only if decoding and encoding it again gives back the very same bytes.
bool isUtf8(std::string_view text) { return unicode::encode(unicode::decode(text)) == text; }

}  // namespace

std::string readCube(const std::filesystem::path& file) {
    std::string bytes, why;
    switch (readRegular(file, maxBytes, bytes, why)) {
        case Read::ok: break;
        case Read::unreadable: throw TovikError(notACube, file.string() + ": " + why);
        case Read::notRegular: throw TovikError(notACube, file.string() + ": não é um arquivo comum");
        case Read::tooBig:
            throw TovikError("Esse arquivo é grande demais para uma LUT .cube (o máximo é 64 MB)", file.string());
    }
    checkCube(bytes, file.string());
    return bytes;
}

void checkCube(std::string_view bytes, const std::string& file) {
    if (!isUtf8(bytes)) throw TovikError(notACube, file + ": não está em UTF-8");
    if (!ColorAdjust::parseCube(bytes)) throw TovikError(notACube, file + ": sem tabela 3D");
}

// Returns the path that holds the bytes, either newly written or an existing file with identical
// content, so keeping the same LUT twice under one name adds no second copy.
std::filesystem::path keep(std::string_view bytes, const std::string& name, const std::filesystem::path& folder) {
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) throw TovikError("Não deu para criar a pasta " + folder.filename().string() + ".", made.message());
    const std::filesystem::path clean = cleanFileName(name, "LUT.cube");
    const std::string stem = clean.stem().string();
    const std::string extension = clean.extension().string();
    for (int n = 1; n < 10000; ++n) {
        // For "LUT.cube" the names tried are "LUT.cube", "LUT 2.cube", "LUT 3.cube", up to 9999.
        std::filesystem::path candidate = folder / (n == 1 ? clean.string() : stem + " " + std::to_string(n) + extension);
        std::error_code ignored;
        // The link itself is looked at, not its target, so a dangling link still counts as a taken
        // name.
        auto status = std::filesystem::symlink_status(candidate, ignored);
        if (!std::filesystem::exists(status)) {
            try {
                writeAtomically(candidate, bytes, false);
                return candidate;
            } catch (const TovikError&) {
                // Taken meanwhile by another window: look at it as at any other.
                if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ignored))) throw;
                status = std::filesystem::symlink_status(candidate, ignored);
            }
        }
        if (!std::filesystem::is_regular_file(status)) continue;  // links and folders are never reused
        std::string there, why;
        // With the new content's size as the limit, a longer file is turned down without being
        // read whole.
        if (readRegular(candidate, bytes.size(), there, why) == Read::ok && there == bytes) return candidate;
    }
    throw TovikError("Não deu para guardar a LUT.", folder.string() + ": sem nome livre para " + clean.string());
}

}  // namespace tovik::lut
