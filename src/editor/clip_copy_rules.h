#pragma once
// The copy rules the panels pass to `Timeline::applyToAll`: which settings of
// the source clip another clip takes. Fields are copied as they are, absent
// values included (copying an absent curve removes the others' curves).
#include "document/clip.h"
#include "editor/timeline.h"

namespace tovik::ClipCopy {

// Speed panel: speed and curve.
inline void speed(const Clip& from, Clip& to) {
    to.speed = from.speed;
    to.curve = from.curve;
}

// Inspector, orientation: mirror and quarter turns.
inline void orientation(const Clip& from, Clip& to) {
    to.flip = from.flip;
    to.turns = from.turns;
}

// Inspector, colour correction.
inline void colour(const Clip& from, Clip& to) { to.ajuste = from.ajuste; }

// Library transitions and the inspector's transition row.
inline void transition(const Clip& from, Clip& to) {
    to.transition = from.transition;
    to.transitionTime = from.transitionTime;
}

// Library effects and the inspector's effect row.
inline void effect(const Clip& from, Clip& to) { to.effect = from.effect; }

}  // namespace tovik::ClipCopy
