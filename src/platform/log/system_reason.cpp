#include "platform/log/system_reason.h"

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

}  // namespace tovik
