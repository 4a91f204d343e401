#pragma once
// The overlay layer tree that lies above the video in every frame: captions,
// subtitles and text overlays, each made once as layers and animated on the
// composition clock, so preview and export draw the same tree. The root has
// the render size; its sublayers come in a fixed order of passes, bottom
// first (pictures, transition flashes, captions, subtitles, texts, cards,
// shapes, end screens, handle, logo, fades, progress bar); the transition
// flashes and the passes after shapes come with their own layers.
#include "compose/geometry.h"
#include "compose/layer.h"
#include "document/project.h"
#include "platform/image/image.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::Composer {

struct OverlayTree {
    Layer root;  // frame (0, 0, W, H) in layer space
    // What the project asks for that the tree leaves out, one Portuguese
    // sentence each (an unreadable picture, a look not drawn yet).
    std::vector<std::string> notDrawn;
    // The size of each picture drawn, by its overlay's id.
    std::map<std::string, Size> pictureSizes;

    // The layers below the root.
    std::size_t layerCount() const { return root.count() - 1; }
    bool empty() const { return root.sublayers.empty(); }
};

class PreparedMedia;

// The tree of `project`, its keyed and shaped pictures made by `prepared`
// (none: told in `notDrawn`). Never fails: a piece that cannot be made (an
// overlay or caption no clip plays, an empty window) is left out.
OverlayTree overlay(const Project& project, PreparedMedia* prepared = nullptr);

// Draws the tree at timeline time `seconds` over `frame`.
// `entered`: the overlay (by id) drawn without its entrance, as it stands once in.
void drawTree(const OverlayTree& tree, double seconds, Image& frame, std::string_view entered = {});

// The rectangle (video space) of a picture in a window: it keeps its aspect
// inside a box 0.5 W × 0.32 H times `scale`, at the top-left inset by
// (0.04 W, 0.08 H) when x is unset, else centred on (x, y) and pushed inside
// the frame.
Rect windowBox(Size natural, Size size, std::optional<double> x, std::optional<double> y,
               std::optional<double> scale);
// Stored sizes and keyframe scales as the layers read them: within the ranges
// the editor gives them (a shape 0.3 to 3, a picture window 0.2 to 3, a
// keyframe 0.2 to 5), 1 when unset, 0 (nothing drawn) when 0, negative or
// not a number. A project written elsewhere may hold anything, and sizes
// multiply into pixels.
double shapeSize(const Overlay& o);
double windowSize(const Overlay& o);
double keyScale(double scale);

// Whether a motion overlay other than a call to action is on screen at timeline time `at`.
bool motionActive(const Project& project, double at);
// Whether a media overlay with the split layout is on screen at timeline time `at`.
bool splitActive(const Project& project, double at);

}  // namespace tovik::Composer
