#include "platform/media/av_error.h"

#include "platform/log/system_reason.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace tovik::media::av {

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return "FFmpeg error " + std::to_string(code);
    return text;
}

TovikError error(std::string sentence, int code, std::string_view context) {
    return TovikError(std::move(sentence), std::string(context) + ": " + errorText(code));
}

int checked(int code, const std::string& sentence, std::string_view context) {
    if (code < 0)
        throw error(sentence, code, context);
    return code;
}

int checkedWrite(int code, const std::string& sentence, std::string_view context) {
    if (code >= 0)
        return code;
    switch (-code) {
    case ENOSPC: case EDQUOT: case EFBIG: case EACCES: case EPERM: case EROFS: case EIO:
    case ENOENT: case ENOTDIR: case EISDIR: case ENAMETOOLONG:
        throw error(writeFailure(sentence, -code), code, context);
    default:
        throw error(sentence, code, context);
    }
}

std::string shownName(const std::filesystem::path& path) { return path.filename().string(); }

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace tovik::media::av
