#pragma once
// Where an overlay shows on the timeline: from the timeline place of its
// source start for its duration, cut short at the end of the video. An
// overlay whose source moment no clip plays shows nowhere. A moment that
// plays more than once (a copied hook, a duplicated clip) places a call to
// action at its last showing, any other overlay at its first.
#include "document/project.h"

#include <optional>
#include <string_view>

namespace tovik {

struct OverlaySpan {
    double start = 0;
    double end = 0;
};

// Whether some word of `text` begins with a stem that asks the viewer to do
// something (comment, follow, save, share, click…), Portuguese or English.
bool asksForAction(std::string_view text);
// Whether the overlay is a call to action: the call template of a motion,
// or a text that asks for action.
bool callsToAction(const Overlay& overlay);

// `duration` is the project's timeline duration, passed in so that callers
// walking many overlays compute it once.
std::optional<OverlaySpan> overlaySpan(const Project& project, const Overlay& overlay, double duration);

}  // namespace tovik
