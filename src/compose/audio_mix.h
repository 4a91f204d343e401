#pragma once
// The gains of the composition's audio tracks along time. A track with no
// input parameters plays at gain 1; one with parameters plays at 1 before its
// first setting, then as its points and ramps say (Ramps).
#include "compose/ramps.h"

#include <vector>

namespace tovik::Composer {

struct AudioMixInput {
    int trackID = 0;
    Ramps<double> volume;

    double volumeAt(double t) const { return volume.at(t, 1.0); }
};

struct AudioMix {
    std::vector<AudioMixInput> inputs;  // voice, music, effects, sound lanes, media sounds

    const AudioMixInput* input(int trackID) const {
        for (const AudioMixInput& i : inputs)
            if (i.trackID == trackID) return &i;
        return nullptr;
    }
};

}  // namespace tovik::Composer
