#include "platform/folders/output_kind.h"

#include <sys/stat.h>

namespace tovik::partials {

std::string notAnOutput(const std::filesystem::path& target) {
    // stat, not lstat: a link is judged by what it leads to, so a link to
    // /dev/null is a device; a link leading nowhere is a new name.
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    if (S_ISDIR(info.st_mode)) return "é uma pasta, não um arquivo";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "é um dispositivo, não um arquivo comum";
    if (S_ISFIFO(info.st_mode)) return "é uma fila (FIFO), não um arquivo comum";
    if (S_ISSOCK(info.st_mode)) return "é um socket, não um arquivo comum";
    return "não é um arquivo comum";
}

}  // namespace tovik::partials
