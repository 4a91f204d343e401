#pragma once
// The timeline start and length of every clip of one project, computed once
// for callers that map many times (captions, the composition build). Answers
// are exactly those of Project's own queries; only the per-query walk over
// clip lengths (12 divisions per curved clip) is saved. A view: valid while
// the project it was made from lives and is not changed.
#include "document/project.h"

#include <optional>
#include <utility>
#include <vector>

namespace tovik {

class TimelineIndex {
public:
    explicit TimelineIndex(const Project& project);

    // As Project::sourceTime, found by bisection.
    std::optional<Project::SourcePoint> sourceTime(double ofTimeline) const;
    // As Project::timelineTime.
    std::optional<double> timelineTime(double ofSource, const std::optional<Url>& in) const;
    // As Project::timelineRange.
    std::optional<std::pair<double, double>> timelineRange(double from, double to, const std::optional<Url>& in) const;

    const std::vector<double>& cutTimes() const { return starts_; }
    double duration() const { return ends_.empty() ? 0 : ends_.back(); }

private:
    const Project* project_;
    std::vector<double> starts_;
    std::vector<double> ends_;  // starts_[i] + the clip's duration
};

}  // namespace tovik
