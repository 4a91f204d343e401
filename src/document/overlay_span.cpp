#include "document/overlay_span.h"

#include <algorithm>

namespace tovik {

std::optional<OverlaySpan> overlaySpan(const Project& project, const Overlay& overlay, double duration) {
    auto start = project.timelineTime(overlay.sourceStart, overlay.file);
    if (!start) return std::nullopt;
    return OverlaySpan{*start, std::min(duration, *start + overlay.duration)};
}

}  // namespace tovik
