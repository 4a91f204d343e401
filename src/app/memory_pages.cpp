/*
 * Works out a GLIBC_TUNABLES value that asks for huge pages and puts it in this process's
 * environment, where a program started later inherits it. The two decisions work on text alone;
 * askForHugePages joins them to the kernel's setting and the environment, and leaves the variable
 * as it is when either one says no.
 */
#include "app/memory_pages.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace tovik::startup {

namespace {

constexpr std::string_view kHugePages = "glibc.malloc.hugetlb";

}  // namespace

std::optional<std::string> tunablesWithHugePages(const char* current) {
    const std::string_view now = current ? current : "";
    // Tunables are "name=value" items separated by colons.
    for (std::size_t at = 0; at <= now.size();) {
        // In "a=1:b=2" the items span 0 to 3 and 4 to 7. The last has no colon, so npos is cut to
        // the length and the next start, 8, ends the loop.
        const std::size_t end = std::min(now.find(':', at), now.size());
        const std::string_view item = now.substr(at, end - at);
        if (item.substr(0, item.find('=')) == kHugePages) return std::nullopt;
        at = end + 1;
    }
    std::string out(now);
    if (!out.empty()) out += ':';
    out += std::string(kHugePages) + "=1";
    return out;
}

bool hugePagesOnRequest(std::string_view enabled) { return enabled.find("[madvise]") != std::string_view::npos; }

void askForHugePages() {
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    const std::string enabled((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!hugePagesOnRequest(enabled)) return;
    const std::optional<std::string> tunables = tunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
    if (tunables) ::setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
}

std::filesystem::path programBeside(const std::filesystem::path& launcher) {
    return launcher.parent_path() / "mervex-app";
}

}  // namespace tovik::startup
