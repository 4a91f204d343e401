#pragma once
// The movements of the main video that belong to single clips and to the
// cuts between them: moving effects (shake, pulse, sway, slow zoom), entry
// and exit animations, transition motion around a cut and the punch-in of
// zoom transitions. Pure functions of the project and a timeline time;
// transforms in render pixels (origin top-left, y down), A·B applies A first.
#include "compose/clip_times.h"
#include "compose/geometry.h"
#include "document/enums.h"
#include "document/project.h"

#include <vector>

namespace tovik::Composer {

// The effect's movement `u` seconds into a clip lasting `duration`; the
// identity for effects that do not move.
AffineTransform effectMotion(VideoEffect effect, double u, double duration, Size size);
// Effect, entry and exit motion of the clip on screen at `at`.
AffineTransform clipMotion(const ClipTimes& times, double at, Size size);
// The transition motion around a cut.
AffineTransform cutMotion(const ClipTimes& times, double at, Size size);
// The punch-in scale of zoom transitions; 1 without one.
double punchScale(const ClipTimes& times, double at);
// The times at which the movements must be sampled (unordered, duplicates allowed).
std::vector<double> motionPoints(const Project& project);

}  // namespace tovik::Composer
