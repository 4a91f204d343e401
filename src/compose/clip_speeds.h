#pragma once
// Speeds a composition can be made from. The editor offers 0.1× to 10× (and
// slows a held frame much further); a file written elsewhere may hold
// anything, and a speed far above that hides its clip in less than a frame.
#include "document/project.h"

namespace tovik::Composer {

inline constexpr double kFastestSpeed = 100;

// Throws the sentence that names the first clip whose constant speed is not
// a number above 0 and at most kFastestSpeed (a speed curve is its own).
void checkSpeeds(const Project& project);

}  // namespace tovik::Composer
