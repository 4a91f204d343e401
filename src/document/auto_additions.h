#pragma once
// The inputs and outputs of the one-step automatic additions that are not
// overlays or clips: a placed B-roll pick and one automatic sound effect.
#include "document/project.h"
#include "document/url.h"

#include <string>

namespace tovik {

// A timeline span [start, end) chosen for a media file, with the media's
// own length in seconds.
struct Project::BrollPick {
    double start = 0;
    double end = 0;
    Url media;
    double length = 0;
};

// One sound effect at timeline time `t`; `name` is the id of a built-in sound.
struct Project::AutoSound {
    double t = 0;
    std::string name;
    friend bool operator==(const AutoSound&, const AutoSound&) = default;
};

}  // namespace tovik
