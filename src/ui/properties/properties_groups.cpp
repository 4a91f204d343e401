// The whole-video flags and the stand-in for a group not built yet.
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_binding.h"

#include "document/project.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tovik::ui {

VideoFlags videoFlags(const Project& project, const std::optional<Size>& video) {
    if (!video || video->width <= 0 || video->height <= 0) return {};
    const Size frame = project.size();
    // Shapes are compared as width over height with a tolerance of 0.03, so a slight mismatch
    // still fits. A 1100 × 1000 video does not lie down, since 1100 is below 1.2 × 1000.
    return {
        .fitsFrame = std::abs(video->width / video->height - frame.width / frame.height) < 0.03,
        .liesDown = video->width > 1.2 * video->height,
    };
}

double framing(const ClipBinding& clip, bool x) {
    const Clip c = clip.get();
    const Point seen = c.orient({c.x.value_or(0.5), c.y.value_or(0.5)});
    return x ? seen.x : seen.y;
}

void setFraming(const ClipBinding& clip, bool x, double value) {
    const Clip c = clip.get();
    Point seen = c.orient({c.x.value_or(0.5), c.y.value_or(0.5)});
    (x ? seen.x : seen.y) = value;
    // The whole seen point is turned back and both coordinates are written, because one seen axis
    // may land on the other stored one. An absent x or y, read as 0.5, becomes explicit.
    const Point stored = c.unorient(seen);
    clip.edit([&](Clip& live) {
        live.x = stored.x;
        live.y = stored.y;
    });
}

}  // namespace tovik::ui
