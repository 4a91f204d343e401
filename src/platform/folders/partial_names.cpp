/*
 * Builds the temporary names of writers and reads them back, so that a leftover can be traced to
 * its process and that process looked up.
 */
#include "platform/folders/partial_names.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace tovik::partials {

std::filesystem::path unique(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    return target.string() + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           std::string(kSuffix);
}

Owner ownerOf(const std::string& name) {
    if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) return {};
    const std::string stem = name.substr(0, name.size() - kSuffix.size());
    // The last dot counts, as the target may have its own: "a.mp4.4321-7.partial" gives process
    // 4321 and target "a.mp4".
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    const std::string tag = stem.substr(dot + 1);  // "<pid>-<n>"
    const std::size_t dash = tag.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == tag.size()) return {};
    if (tag.find_first_not_of("0123456789-") != std::string::npos || tag.find('-', dash + 1) != std::string::npos)
        return {};
    // At most ten digits keeps stoll from overflowing; the range check below then makes the number
    // fit pid_t.
    if (dash > 10) return {};
    const long long pid = std::stoll(tag.substr(0, dash));
    if (pid <= 0 || pid >= (1LL << 31)) return {};
    return {long(pid), stem.substr(0, dot)};
}

// Signal 0 only probes. Failing with EPERM means the process exists under another user, so ESRCH
// alone counts as gone.
bool gone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

}  // namespace tovik::partials
