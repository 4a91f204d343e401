#pragma once
// The inputs and outputs of the one-step automatic additions that are not
// overlays or clips: a placed B-roll pick and one automatic sound effect.
#include "document/project.h"
#include "document/url.h"

#include <cstddef>
#include <string>
#include <vector>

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

// What the check-up counts as changes on screen: every clip, and every
// overlay but a text.
std::size_t screenChanges(const Project& p);
// New zooms where nothing changes on screen for long: as many as make the
// check-up's rhythm pass (a cut, a zoom or a media every 4 s or less), each
// in the middle of the longest stretch without a change.
std::vector<Overlay> rhythmZooms(const Project& p);

}  // namespace tovik
