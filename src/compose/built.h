#pragma once
// The result of one build, shared by the preview and by export: the
// composition with every track, the video composition that frames and stacks
// the video over time, the audio mix, and the overlay tree. Track 1 is always
// the voice track. Made anew by every build; nothing in it refers to another.
#include "compose/audio_mix.h"
#include "compose/composition.h"
#include "compose/filters.h"
#include "compose/freeze.h"
#include "compose/geometry.h"
#include "compose/overlay_tree.h"
#include "compose/video_composition.h"
#include "document/color_adjust.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

inline constexpr int kVoiceTrack = 1;

struct Built {
    Size size;                       // render size
    Composition composition;
    VideoComposition video;
    OverlayTree overlay;
    OverlayTree stage;                 // effect layers over the video, below the overlay
    std::optional<AudioMix> audioMix;  // absent when the mix has no input
    std::optional<Rect> content;       // the letter-boxed video's rectangle, with the blurred background
    std::optional<ColorAdjust> color;
    std::vector<Filter> colorChain;    // colorFilters(color), its look read once
    // The effect filters of the video over time, in the order they apply
    // after the colour chain.
    std::vector<EffectTrack> effects;
    double duration = 0;               // the project's timeline length, seconds
    std::vector<Freeze> freezes;       // freeze frames of the mixing transitions, in clip order
    // What the project asks for that this build cannot draw yet, one
    // Portuguese sentence each, in the order met; never left out silently.
    std::vector<std::string> notDrawn;
    // Stretches of source that clips play and their files no longer hold (a
    // file swapped for a shorter one, a picture saved as a movie), one
    // sentence each naming the file and the time it lacks. A movie is never
    // written while any is told: it would show black where the video was.
    std::vector<std::string> missing;
    // The upright size of the picture or movie each media overlay in a
    // window shows, by overlay id: where the preview boxes the window.
    std::map<std::string, Size> windowMedia;
};

}  // namespace tovik::Composer
