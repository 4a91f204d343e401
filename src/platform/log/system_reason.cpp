/*
 * Turns errno values into Portuguese phrases for the user, and tells files of the kernel's own
 * file systems from ordinary ones. The phrases come from two separate tables, since one value can
 * mean different things: ENOENT is a vanished folder when writing but a missing file when reading.
 * Nothing here reads errno or keeps state, so the caller passes the value it saved.
 */
#include "platform/log/system_reason.h"

#include <sys/statfs.h>

#include <cerrno>

namespace tovik {

std::string systemReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return "não há espaço livre no disco";
    case EACCES:
    case EPERM: return "sem permissão para gravar nessa pasta";
    case EROFS: return "o disco é somente leitura";
    case ENAMETOOLONG: return "o nome do arquivo é longo demais";
    case ENOENT: return "a pasta não existe mais";
    case ENOTDIR: return "o caminho não é uma pasta";
    case EISDIR: return "já existe uma pasta com esse nome";
    case EEXIST: return "já existe um arquivo com esse nome";
    case EIO: return "o disco falhou ao gravar";
    case EMFILE:
    case ENFILE: return "há arquivos demais abertos";
    case EFBIG: return "o arquivo ficou grande demais para esse disco";
    case EXDEV: return "o arquivo está em outro disco";
    case ELOOP: return "o caminho tem links demais";
    case ETXTBSY:
    case EBUSY: return "o arquivo está em uso";
    default: return "o sistema recusou a gravação";
    }
}

std::string readingReason(int error) {
    switch (error) {
    case ENOENT: return "o arquivo não existe";
    case EACCES:
    case EPERM: return "sem permissão para ler o arquivo";
    case EISDIR: return "é uma pasta, não um arquivo";
    case EIO: return "o disco falhou ao ler";
    case ENAMETOOLONG: return "o nome do arquivo é longo demais";
    case ELOOP: return "o caminho tem links demais";
    case EMFILE:
    case ENFILE: return "há arquivos demais abertos";
    default: return "o sistema recusou a leitura";
    }
}

// The sentence comes without its final stop, as the colon follows it directly. EROFS after "Não
// deu para gravar x.mp4" ends in ": o disco é somente leitura. Escolha outra pasta."
std::string writeFailure(const std::string& sentence, int error) {
    // EFBIG counts as full too, so its advice also offers freeing space.
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return sentence + ": " + systemReason(error) + (full ? ". Libere espaço ou escolha outra pasta." : ". Escolha outra pasta.");
}

}  // namespace tovik

namespace tovik {

namespace {

bool kernelKind(const struct statfs& where) {
    // The cast matters where f_type is a signed 32-bit word: 0xcafe4a11 and 0xde5e81e4 would be
    // negative there and match no case.
    switch (static_cast<unsigned long>(where.f_type)) {
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0x6165676c:  // pstore
    case 0xde5e81e4:  // efivarfs
        return true;
    default:
        return false;
    }
}

}  // namespace

bool kernelFile(int fd) {
    struct statfs where {};
    // A failed query answers false, so false does not prove an ordinary file.
    return ::fstatfs(fd, &where) == 0 && kernelKind(where);
}

bool kernelFile(const std::filesystem::path& path) {
    struct statfs where {};
    // statfs follows symbolic links, so a link into /proc counts as a kernel file.
    return ::statfs(path.c_str(), &where) == 0 && kernelKind(where);
}

}  // namespace tovik
