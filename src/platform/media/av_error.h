#pragma once
// Internal: turns FFmpeg's negative error codes into TovikError, the user's
// sentence chosen by the caller and av_strerror's text as the detail.
#include "document/tovik_error.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace tovik::media::av {

// av_strerror's text for `code`.
std::string errorText(int code);

// The error for `code`: `sentence` for the user; `context` (what was being
// done, with the path) and FFmpeg's text for the developer.
TovikError error(std::string sentence, int code, std::string_view context);

// `code` when it is not an error; otherwise throws `error(...)`.
int checked(int code, const std::string& sentence, std::string_view context);

// `checked` for writing a file: a refusal of the system (a full disk, a
// folder without permission) adds its reason and what to do to `sentence`.
int checkedWrite(int code, const std::string& sentence, std::string_view context);

// The file name as user sentences show it.
std::string shownName(const std::filesystem::path& path);

// Sends FFmpeg's own log lines, errors only, to the diagnosis log instead of
// standard error (once per process).
void quietLogs();

}  // namespace tovik::media::av
