#pragma once
// A timeline range followed from one version of a project to a later one.
#include "document/project.h"

#include <optional>
#include <utility>

namespace tovik {

// The range of `now` that plays what [from, to) played in `before`: each end
// is followed in the clip that held it (clips keep their ids through edits),
// else to where its source moment plays first. Nothing when an end no longer
// plays or the ends cross.
//
//   before  |  A   |   B    |          after a copy to the start:
//              [cut)                   | A' |  A   |   B    |
//                                              [cut)
std::optional<std::pair<double, double>> carriedRange(const Project& before, const Project& now, double from, double to);

}  // namespace tovik
