/*
 * Sums the clip durations once into parallel lists of starts and ends, then answers questions
 * about time by binary search in them. The constructor also notes whether both lists came out
 * sorted; if not, one lookup walks the clips and the other returns them all.
 */
#include "compose/clip_times.h"

#include <algorithm>

namespace tovik::Composer {

ClipTimes::ClipTimes(const Project& project) : project_(project) {
    starts_.reserve(project.clips.size());
    ends_.reserve(project.clips.size());
    double c = 0;
    for (const Clip& clip : project.clips) {
        starts_.push_back(c);
        const double d = clip.duration();
        // Negated so that NaN is caught along with negative durations.
        if (!(d >= 0)) ordered_ = false;
        c += d;
        ends_.push_back(c);
        if (clip.transition == Transition::push)
            longestPush_ = std::max(longestPush_, clip.transitionTime.value_or(0.4));
    }
}

std::optional<std::size_t> ClipTimes::at(double t) const {
    if (!ordered_) {
        for (std::size_t i = 0; i < starts_.size(); ++i)
            if (starts_[i] <= t && t < ends_[i]) return i;
        return std::nullopt;
    }
    // Durations are never negative, so the ends only grow; a clip of no
    // length ends where it starts and is passed over.
    const auto it = std::upper_bound(ends_.begin(), ends_.end(), t);
    if (it == ends_.end()) return std::nullopt;
    const auto i = std::size_t(it - ends_.begin());
    // Fails for a time before 0, where the search still lands on a clip.
    if (!(starts_[i] <= t)) return std::nullopt;
    return i;
}

std::pair<std::size_t, std::size_t> ClipTimes::startingWithin(double from, double to) const {
    if (!ordered_) return {0, starts_.size()};
    const auto first = std::lower_bound(starts_.begin(), starts_.end(), from);
    const auto last = std::upper_bound(first, starts_.end(), to);
    return {std::size_t(first - starts_.begin()), std::size_t(last - starts_.begin())};
}

}  // namespace tovik::Composer
