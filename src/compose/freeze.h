#pragma once
// Freeze frames of the mixing transitions (dissolve, wipes, iris, push and
// zoom-through): the last frame of the video before the cut, laid over the
// start of the clip that carries the transition and animated away while the
// new clip plays underneath. The frame is rendered from the video
// composition at its time whenever it is needed; nothing is kept.
#include "compose/geometry.h"
#include "compose/time_base.h"
#include "document/enums.h"
#include "document/project.h"

#include <optional>
#include <vector>

namespace tovik::Composer {

struct Freeze {
    Transition transition = Transition::dissolve;
    double at = 0;        // the cut, timeline seconds
    double duration = 0;  // how long it takes to go
    Ticks frame = 0;      // the composition time of the frozen frame
    friend bool operator==(const Freeze&, const Freeze&) = default;
};

// Whether the transition is realised by a freeze frame.
constexpr bool freezes(Transition t) { return int(t) >= int(Transition::dissolve); }

// The project's freeze frames in clip order, for a main video of `fps`
// frames a second (1 or less counts as 1): never on the first clip nor on a
// clip starting at 0.
std::vector<Freeze> freezeFrames(const Project& project, double fps);
// The freeze on screen at `seconds`, if any (the first that covers it).
std::optional<Freeze> freezeAt(const std::vector<Freeze>& freezes, double seconds);

// How the frozen frame lies at `seconds`: its opacity, a transform (render
// pixels) and the part of the frame that still shows.
struct FreezeLook {
    double opacity = 0;
    AffineTransform transform;
    std::optional<Rect> visible;         // a wipe's remaining rectangle
    std::optional<double> hole;          // the iris's radius around the centre
};
FreezeLook freezeLook(const Freeze& freeze, double seconds, Size size);

}  // namespace tovik::Composer
