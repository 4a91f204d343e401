#pragma once
// The names writers give their files until they are whole:
// "<target>.<pid>-<n>.partial", one for each writer (a process and its own
// count), so that two writers of one file never share a partial, and a later
// writer can tell whose a partial is and whether that process is still there.
#include <filesystem>
#include <string>

namespace tovik::partials {

inline constexpr std::string_view kSuffix = ".partial";

// A name of this process's own beside `target`, never given twice.
std::filesystem::path unique(const std::filesystem::path& target);

// The process that named `name` (a file name) and the target's file name,
// or a process of 0 when `name` is not such a partial.
struct Owner {
    long pid = 0;
    std::string target;
};
Owner ownerOf(const std::string& name);

// Whether process `pid` is gone from this machine.
bool gone(long pid);

}  // namespace tovik::partials
