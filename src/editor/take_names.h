#pragma once
// The names of recorded files: recorder takes and voice-overs. A name is
// never one that is taken: the same minute (and second) can come again, so
// " 2", " 3", … go before the extension until the name is free.
#include "editor/clock.h"

#include <filesystem>
#include <string>

namespace tovik {

// "Gravação 2026-03-14 09.05.07.mov", in the local time of `when`.
std::string takeFileName(TimePoint when);
// "Gravação 14-03, 09h05h07.m4a": day, month, hour, minute and second as
// the Brazilian date format writes them, with "/" as "-" and ":" as "h".
std::string voiceOverFileName(TimePoint when);
// `folder / name`, or the first of "stem 2.ext", "stem 3.ext", … that does
// not exist.
std::filesystem::path freePath(const std::filesystem::path& folder, const std::string& name);

}  // namespace tovik
