#include "platform/media/av_error.h"

#include "platform/log/log.h"
#include "platform/log/system_reason.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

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

namespace {

// A damaged file can make FFmpeg repeat itself for every packet; past this
// many lines a process keeps the log for its own entries.
constexpr int kMostLines = 200;

// FFmpeg's lines, in English and meant for developers, go to the diagnosis
// log instead of standard error. A line may come in several calls; each
// thread gathers its own until the newline.
void toDiagnosis(void* context, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level()) return;
    thread_local std::string line;
    thread_local int prefix = 1;
    char part[1024];
    av_log_format_line2(context, level, format, arguments, part, sizeof part, &prefix);
    line += part;
    if (line.empty() || (line.back() != '\n' && line.size() < 4096)) return;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    static std::atomic<int> written{0};
    const int n = ++written;
    if (n < kMostLines)
        diagnosis::note("FFmpeg", line);
    else if (n == kMostLines)
        diagnosis::note("FFmpeg", "further FFmpeg lines of this process are left out");
    line.clear();
}

}  // namespace

void quietLogs() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(toDiagnosis);
    });
}

}  // namespace tovik::media::av
