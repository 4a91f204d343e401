/*
 * Fingerprints a finished cache file by its size and a SHA-256 over part of its bytes, and keeps
 * that in a small text record of "name value" lines. `record` measures the file and writes the
 * record; `intact` relies on `factsOf`, which parses the record, compares sizes and then measures
 * the file again. Nothing stays in memory between calls: the record on disk is all they share. An
 * unreadable file, a missing record and a mismatch all end in the same empty or false answer.
 */
#include "platform/folders/cache_check.h"

#include "document/tovik_error.h"
#include "platform/folders/atomic_file.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace tovik::cached {

namespace {

// Part of what a digest means: with another value, files longer than two blocks give another
// digest and their existing records stop matching.
constexpr std::size_t kBlock = 64 * 1024;
// A record is a few short lines; anything longer is not one of ours.
constexpr std::uintmax_t kRecordMaxBytes = 4096;
// Names kept for the measured lines; `record` drops a caller's fact that uses either.
constexpr std::string_view kSize = "tamanho";
constexpr std::string_view kDigest = "resumo";

struct Closing {
    int fd;
    ~Closing() {
        if (fd >= 0) ::close(fd);
    }
};

// pread may return fewer bytes than asked, so this loops until `length` is filled. Reaching the
// end of the file first is a failure, which covers a file cut short after fstat; a length of zero
// succeeds at once.
bool readAt(int fd, char* into, std::size_t length, off_t at) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, into, length, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        length -= std::size_t(n);
        at += n;
    }
    return true;
}

// The file's size and the SHA-256 of that size, its first block and its
// last block; none when it cannot be read.
std::optional<std::pair<std::uintmax_t, std::string>> measured(const std::filesystem::path& file) {
    Closing fd{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const auto size = std::uintmax_t(info.st_size);
    const std::string sizeText = std::to_string(size);
    std::vector<char> head(std::min<std::uintmax_t>(size, kBlock));
    // Head and tail never overlap. With 200000 bytes the tail starts at 134464 and the middle is
    // skipped; with 100000 it starts at 65536 and takes the remaining 34464, so up to 131072 bytes
    // the whole file is hashed; with 1000 the tail is empty.
    const std::uintmax_t tailStart = size > 2 * kBlock ? size - kBlock : head.size();
    std::vector<char> tail(size - tailStart);
    if (!readAt(fd.fd, head.data(), head.size(), 0) || !readAt(fd.fd, tail.data(), tail.size(), off_t(tailStart)))
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) ||
        !EVP_DigestUpdate(context.get(), sizeText.data(), sizeText.size()) ||
        !EVP_DigestUpdate(context.get(), head.data(), head.size()) ||
        !EVP_DigestUpdate(context.get(), tail.data(), tail.size()) ||
        !EVP_DigestFinal_ex(context.get(), digest, &length))
        return std::nullopt;
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) out += {hex[digest[i] >> 4], hex[digest[i] & 15]};
    return std::make_pair(size, out);
}

// Only the first space splits a line, so a value may hold spaces: "a b c" gives "a" the value "b
// c". One line without a space refuses the whole record, and a repeated name keeps its last value.
std::optional<Facts> readRecord(const std::filesystem::path& file) {
    std::string text;
    try {
        text = readWholeFile(recordOf(file), kRecordMaxBytes);
    } catch (const TovikError&) {
        return std::nullopt;
    }
    Facts facts;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = std::string_view(text).substr(at, end - at);
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        facts[std::string(line.substr(0, space))] = std::string(line.substr(space + 1));
        at = end + 1;
    }
    return facts;
}

}  // namespace

std::filesystem::path recordOf(const std::filesystem::path& file) {
    std::filesystem::path out = file;
    out += ".feito";
    return out;
}

void record(const std::filesystem::path& file, const Facts& facts) {
    const auto now = measured(file);
    if (!now) return;
    std::string text = std::string(kSize) + " " + std::to_string(now->first) + "\n" + std::string(kDigest) + " " +
                       now->second + "\n";
    for (const auto& [name, value] : facts) {
        // A space or newline in a name, or a newline in a value, would be parsed back as something
        // else. A measured name would override the real size or digest, since the later line wins.
        // Such facts are dropped silently, so an `intact` that expects one answers false.
        if (name.empty() || name.find_first_of(" \n") != std::string::npos || value.find('\n') != std::string::npos ||
            name == kSize || name == kDigest)
            continue;
        text += name + " " + value + "\n";
    }
    try {
        writeAtomically(recordOf(file), text);
    } catch (const TovikError&) {
        // An older record left here could still match a file with the same size and ends, and
        // would vouch for outdated facts.
        std::error_code ignored;
        std::filesystem::remove(recordOf(file), ignored);
    }
}

Facts factsOf(const std::filesystem::path& file) {
    const auto kept = readRecord(file);
    if (!kept) return {};
    const auto size = kept->find(std::string(kSize));
    const auto digest = kept->find(std::string(kDigest));
    if (size == kept->end() || digest == kept->end()) return {};
    // The size first: a file grown or cut short is refused without a read.
    std::error_code error;
    const std::uintmax_t onDisk = std::filesystem::file_size(file, error);
    if (error || std::to_string(onDisk) != size->second) return {};
    const auto now = measured(file);
    // The size is compared again because the file may have changed between file_size and the open
    // inside `measured`.
    if (!now || std::to_string(now->first) != size->second || now->second != digest->second) return {};
    // Holds the size and digest entries too, so it is not empty even when the caller recorded no
    // facts; `intact` depends on that.
    return *kept;
}

bool intact(const std::filesystem::path& file, const Facts& expected) {
    const Facts kept = factsOf(file);
    if (kept.empty()) return false;
    // Values are compared as exact text, so "30" and "30.0" differ. With nothing expected, the
    // match with the record is enough.
    return std::all_of(expected.begin(), expected.end(), [&](const auto& fact) {
        const auto found = kept.find(fact.first);
        return found != kept.end() && found->second == fact.second;
    });
}

void forget(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(recordOf(file), ignored);
}

}  // namespace tovik::cached
