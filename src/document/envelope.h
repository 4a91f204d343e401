#pragma once
// The voice envelope: the volume of the clips' own sound along the timeline,
// as segments in timeline order that never overlap; the volume moves
// linearly from `from` to `to`. Also the automatic background-music level.
#include "document/project.h"

#include <vector>

namespace tovik {

struct Project::EnvelopeSegment {
    double start = 0;
    double end = 0;
    double from = 0;
    double to = 0;
    friend bool operator==(const EnvelopeSegment&, const EnvelopeSegment&) = default;
};

// The music volume that sits 16 dB below the voice, from two level series in
// dB per 20 ms window; 0.15 when either series is empty.
double autoVolume(const std::vector<float>& music, const std::vector<float>& voice);

}  // namespace tovik
