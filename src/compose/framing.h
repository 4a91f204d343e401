#pragma once
// Where the main video sits in the frame at a timeline time: placement (fit
// or fill, framed on the face, the clip's own scale), the zoom of zoom
// overlays, the room made for media sharing the frame (react box, split,
// side), the room made for a motion graphic above the speaker, and the two
// halves of a podcast picture. Pure geometry in video space (origin top-left,
// y down, render pixels); a product A·B applies A first.
#include "compose/geometry.h"
#include "document/project.h"

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tovik::Composer {

// One placed clip of the main video: [start, end) on the timeline, the size
// and upright transform (clip turns and flip included) of the track that
// shows it, and the layer instruction that receives its settings.
struct Base {
    double start = 0;
    double end = 0;
    Clip clip;
    Size natural;
    AffineTransform preferred;
    int layer = 0;
};

struct Placement {
    AffineTransform t;  // natural pixels → render frame
    Point face;         // the framing point in the frame
    Rect rect;          // the picture's rectangle before the clip's own scale
};

// An overlay's span on the timeline: [start, end), end cut at the project's
// duration. Overlays whose source time no clip plays have none.
struct OverlayWindow {
    const Overlay* overlay = nullptr;
    double start = 0;
    double end = 0;
};
std::optional<OverlayWindow> window(const Project& project, const Overlay& overlay);
// The windows of every overlay that has one, in overlay order.
std::vector<OverlayWindow> windows(const Project& project);

Placement frame(const Base& base, double t, Size size, bool blur);

// The zoom overlays' scale at `at`: the first one on screen wins; 1 without one.
double zoomScale(const Project& project, double at);
double zoomScale(std::span<const OverlayWindow> windows, double at);

Rect reactBox(const Overlay& o, Size size);
Rect halfBox(const Overlay& o, Size size);
AffineTransform youShift(const Overlay& o, const Rect& rect, Point face, Size size);

std::vector<std::pair<double, double>> speakerRanges(const Project& project);
std::vector<std::pair<double, double>> speakerRanges(std::span<const OverlayWindow> windows);
AffineTransform speakerShift(const Project& project, double at, Point face, Size size);
AffineTransform speakerShift(std::span<const std::pair<double, double>> ranges, double at, Point face, Size size);

struct Half {
    AffineTransform t;
    Rect crop;  // natural pixels
    friend bool operator==(const Half&, const Half&) = default;
};
// The left half of the picture in the top half of the frame, the right half in the bottom half.
std::array<Half, 2> podcastHalves(Size natural, const AffineTransform& preferred, Size size);

// The media overlay that shares the frame with the main video at `at`: the
// last one in the list with a layout other than window that is on screen.
std::optional<OverlayWindow> sharing(const Project& project, double at);
std::optional<OverlayWindow> sharing(std::span<const OverlayWindow> windows, double at);

}  // namespace tovik::Composer
