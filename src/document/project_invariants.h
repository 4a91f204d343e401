#pragma once
// What every edit leaves true of a project, as a list of faults (empty when
// sound), for tests to check after each command. Only what the model
// promises: clips play a real range of their media (finite, start ≥ 0, end
// after start, within the media's length when it is known, any speed finite
// and above zero, its face track in time order); overlay times are finite,
// their length not negative and their keys in time order;
// ids are unique among clips and overlays (the selection names either) and
// among markers. Words and overlays anchored where no clip plays are sound:
// a cut leaves them in place and they show nowhere.
#include "document/project.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The length in seconds of a media file, when known.
using MediaLength = std::function<std::optional<double>(const Url& file)>;

std::vector<std::string> projectFaults(const Project& project, const MediaLength& lengthOf = {});

}  // namespace tovik
