/*
 * Answers timeline queries from two arrays filled once in the constructor, starts_ and ends_, both
 * indexed like the project's clips. Timeline to source is a binary search over ends_; source to
 * timeline still scans the clips, since their source times follow no order. The project is held by
 * pointer, so changing its clips leaves the arrays out of step.
 */
#include "document/timeline_index.h"

#include <algorithm>

namespace tovik {

TimelineIndex::TimelineIndex(const Project& project) : project_(&project), starts_(project.cutTimes()) {
    ends_.reserve(starts_.size());
    for (size_t i = 0; i < starts_.size(); ++i) ends_.push_back(starts_[i] + project.clips[i].duration());
}

std::optional<Project::SourcePoint> TimelineIndex::sourceTime(double t) const {
    // Lengths are never negative, so the ends ascend: the playing clip is the
    // first whose end lies after t.
    auto it = std::upper_bound(ends_.begin(), ends_.end(), t);
    if (it == ends_.end()) return std::nullopt;
    // A clip of zero length shares its end with the clip before and is never picked: with ends 2,
    // 2, 5, t = 2 gives index 2.
    size_t i = static_cast<size_t>(it - ends_.begin());
    const Clip& c = project_->clips[i];
    return Project::SourcePoint{c.source(std::max(t - starts_[i], 0.0)), c.file};
}

std::optional<double> TimelineIndex::timelineTime(double x, const std::optional<Url>& in) const {
    const auto& clips = project_->clips;
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        if (c.start <= x && x < c.end && project_->same(c.file, in)) return starts_[i] + c.offset(x);
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> TimelineIndex::timelineRange(double a, double b,
                                                                      const std::optional<Url>& in) const {
    if (!(a <= b)) return std::nullopt;
    const auto& clips = project_->clips;
    std::optional<std::pair<double, double>> range;
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& c = clips[i];
        // The same played end as the mapping: a reversed clip is empty.
        double end = c.end > c.start ? c.end : c.start;
        if (a < end && b > c.start && end > c.start && project_->same(c.file, in)) {
            double lo = std::max(a, c.start), hi = std::min(b, end);
            // Only the first clip touched sets the start; later ones move the end, so clips
            // between them fall inside the range.
            if (!range) range = std::pair{starts_[i] + c.offset(lo), 0.0};
            range->second = starts_[i] + c.offset(hi);
        }
    }
    return range;
}

}  // namespace tovik
