#include "document/carried_range.h"

#include <algorithm>
#include <cstddef>

namespace tovik {
namespace {

// The clip of `p` that plays timeline time `t`, and `t`'s offset in it. An
// end belongs to the clip it closes, a start to the clip it opens.
std::optional<std::pair<std::size_t, double>> clipAt(const Project& p, double t, bool end) {
    double s = 0;
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        const double d = p.clips[i].duration();
        if (end ? (t > s && t <= s + d) : (t >= s && t < s + d)) return std::pair{i, t - s};
        s += d;
    }
    return std::nullopt;
}

std::optional<double> carriedTime(const Project& before, const Project& now, double t, bool end) {
    const auto at = clipAt(before, t, end);
    if (!at) return std::nullopt;
    const Clip& was = before.clips[at->first];
    const double x = was.source(at->second);
    double s = 0;
    for (const Clip& c : now.clips) {
        if (c.id == was.id && c.plays() && now.same(c.file, was.file) && c.start <= x && x <= c.end)
            return s + c.offset(x);
        s += c.duration();
    }
    // The clip went, or no longer holds the moment: where the moment plays
    // first. An end is looked up just inside what it closes.
    if (!end) return now.timelineTime(x, was.file);
    constexpr double inside = 0.001;
    const auto where = now.timelineTime(was.source(std::max(0.0, at->second - inside)), was.file);
    if (!where) return std::nullopt;
    return *where + inside;
}

}  // namespace

std::optional<std::pair<double, double>> carriedRange(const Project& before, const Project& now, double from, double to) {
    if (!(from < to)) return std::nullopt;
    const auto a = carriedTime(before, now, from, false);
    const auto b = carriedTime(before, now, to, true);
    if (!a || !b || !(*a < *b)) return std::nullopt;
    return std::pair{*a, *b};
}

}  // namespace tovik
