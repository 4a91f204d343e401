#include "styles/list_store.h"

#include "platform/folders/atomic_file.h"
#include "styles/list_codec.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tovik::lista {

namespace {

// flock on a sibling file: the list itself is replaced by rename, so a lock
// on its own inode would not be seen by the next writer.
class Trava {
public:
    Trava(const std::filesystem::path& file, int mode) {
        std::filesystem::path lock = file;
        lock += ".lock";
        fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            while (::flock(fd_, mode) != 0 && errno == EINTR) {
            }
    }
    ~Trava() {
        if (fd_ >= 0) ::close(fd_);
    }
    Trava(const Trava&) = delete;
    Trava& operator=(const Trava&) = delete;

private:
    int fd_ = -1;
};

// A list of a few dozen records is far smaller: a larger file is not one of
// ours, and is never read whole.
constexpr std::uintmax_t kListMaxBytes = std::uintmax_t(16) << 20;

bool grandeDemais(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size > kListMaxBytes;
}

std::optional<std::string> texto(const std::filesystem::path& file) {
    if (grandeDemais(file)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream all;
    all << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return all.str();
}

std::filesystem::path deLado(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::filesystem::path aside = file;
    aside += std::string(".danificado-") + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = file;
        aside += std::string(".danificado-") + stamp + "-" + std::to_string(n);
    }
    return aside;
}

}  // namespace

std::string nomeDoRegistro(const Json& record, std::size_t place) {
    if (record.is_object())
        if (auto nome = record.find("nome"); nome != record.end() && nome->is_string() && !nome->get<std::string>().empty())
            return nome->get<std::string>();
    return "o " + std::to_string(place + 1) + "º";
}

std::optional<std::string> ler(const std::filesystem::path& file) {
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) return std::nullopt;
    Trava trava(file, LOCK_SH);
    return texto(file);
}

void mudar(const std::filesystem::path& file, const std::function<Escrita(const std::optional<std::string>&)>& mudar) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    Trava trava(file, LOCK_EX);
    if (grandeDemais(file)) {
        // Kept aside like a damaged list, so the new one starts afresh.
        std::error_code moved;
        std::filesystem::rename(file, deLado(file), moved);
        if (moved) return;
    }
    std::optional<std::string> atual = texto(file);
    Escrita novo;
    try {
        novo = mudar(atual);
    } catch (const std::exception&) {
        if (!atual) return;
        std::error_code moved;
        std::filesystem::rename(file, deLado(file), moved);
        if (moved) return;  // keep the damaged file rather than overwrite it
        try {
            novo = mudar(std::nullopt);
        } catch (const std::exception&) {
            return;
        }
    }
    if (novo.guardarAntigo && atual) {
        std::error_code copied;
        std::filesystem::copy_file(file, deLado(file), copied);
        if (copied) return;  // keep the damaged records rather than drop them
    }
    try {
        writeAtomically(file, novo.texto);
    } catch (const std::exception&) {
        // a failed write leaves the old file; the stores report nothing
    }
}

}  // namespace tovik::lista
