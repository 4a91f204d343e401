#pragma once
// Where an overlay shows on the timeline: from the timeline place of its
// source start for its duration, cut short at the end of the video. An
// overlay whose source moment no clip plays shows nowhere.
#include "document/project.h"

#include <optional>

namespace tovik {

struct OverlaySpan {
    double start = 0;
    double end = 0;
};

// `duration` is the project's timeline duration, passed in so that callers
// walking many overlays compute it once.
std::optional<OverlaySpan> overlaySpan(const Project& project, const Overlay& overlay, double duration);

}  // namespace tovik
