/*
 * Turns a false promise into an abort, which also stops a run whose private folder can't be made.
 */
#include "harnesses.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tovik::fuzz {

void require(bool promise, const char* what) {
    if (promise) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

std::filesystem::path privateFolder(std::string_view name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("mervex-fuzz-" + std::string(name) + "-XXXXXX")).string();
    // mkdtemp writes the unique name over the X's in place, so pattern is the real path
    // afterwards.
    require(::mkdtemp(pattern.data()) != nullptr, "a private folder");
    return pattern;
}

}  // namespace tovik::fuzz
