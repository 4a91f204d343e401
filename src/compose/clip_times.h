#pragma once
// Where each clip of a project sits on the timeline, found by time in
// logarithmic steps: the frame-by-frame questions of a build (which clip
// plays at t, which cuts are near t) ask it instead of walking every clip.
// Holds a reference to the project, which must outlive it.
#include "document/project.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace tovik::Composer {

class ClipTimes {
public:
    // Implicit, so that a one-off question can pass the project itself.
    ClipTimes(const Project& project);  // NOLINT(google-explicit-constructor)

    const Project& project() const { return project_; }
    // Timeline start and end of clip `i`: the running sums of the durations.
    double start(std::size_t i) const { return starts_[i]; }
    double end(std::size_t i) const { return ends_[i]; }
    // The clip on screen at timeline time `at` (the first with start ≤ at <
    // end); nothing before 0 and at or after the end.
    std::optional<std::size_t> at(double at) const;
    // The indices [first, last) of the clips whose start lies in [from, to]
    // (more, never fewer, when the order is broken).
    std::pair<std::size_t, std::size_t> startingWithin(double from, double to) const;
    // The longest transition time of a push cut (0 without one): how long
    // after its start a cut may still move the picture.
    double longestPush() const { return longestPush_; }

private:
    const Project& project_;
    std::vector<double> starts_, ends_;
    // A duration that is no number breaks the order the searches need; such
    // a project is walked clip by clip.
    bool ordered_ = true;
    double longestPush_ = 0;
};

}  // namespace tovik::Composer
