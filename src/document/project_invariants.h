#pragma once
// What every edit leaves true of a project, as a list of faults (empty when
// sound), for tests to check after each command. Only what the model
// promises: clips play a real range of their media (finite, start ≥ 0, end
// after start, within the media's length when it is known, any speed finite
// and above zero); overlay times are finite and their length not negative;
// ids are unique where something names records by id (clips and overlays
// share the selection; markers). Words and overlays anchored where
// no clip plays are sound: a cut leaves them in place and they show nowhere.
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
