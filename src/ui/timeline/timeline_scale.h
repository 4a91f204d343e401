#pragma once
// The one conversion between timeline seconds and pixels. The visible width
// W of the timeline area shows the whole project at zoom 1; the content is
// W × zoom wide plus half a width of margin on each side, so that the start
// and the end can both sit under the fixed playhead line in the middle. A
// project of no length has scale 0: every time maps to the left end and no
// pixel maps back to a time, so nothing divides by zero.
#include <algorithm>
#include <cmath>

namespace tovik::ui {

struct TimelineScale {
    double width = 0;     // visible width of the timeline area
    double zoom = 1;      // as the editor holds it; clamped here
    double duration = 0;  // project length, seconds

    // The largest zoom: half the length in seconds, at least 50.
    static double maxZoom(double duration) {
        return std::max(std::isfinite(duration) ? duration * 0.5 : 0.0, 50.0);
    }
    // `zoom` limited to 1 … maxZoom; a zoom that is no number reads as 1.
    static double clampZoom(double zoom, double duration) {
        if (!std::isfinite(zoom)) return zoom > 0 ? maxZoom(duration) : 1;
        return std::clamp(zoom, 1.0, maxZoom(duration));
    }

    double effectiveZoom() const { return clampZoom(zoom, duration); }
    // Pixels per second; 0 when there is no length or no width.
    double pps() const {
        if (!(duration > 0) || !std::isfinite(duration) || !(width > 0)) return 0;
        return width * effectiveZoom() / duration;
    }
    double contentWidth() const { return width > 0 ? width * effectiveZoom() : 0; }
    double half() const { return std::max(width, 0.0) / 2; }

    // Pixels from the start of the rows to time `t`.
    double x(double t) const { return pps() * t; }
    // The time at `x` pixels from the start of the rows, within the project;
    // 0 at scale 0.
    double seconds(double x) const {
        const double s = pps();
        if (s <= 0 || !std::isfinite(x)) return 0;
        return std::clamp(x / s, 0.0, duration);
    }
    // A distance in pixels as seconds, unclamped; 0 at scale 0.
    double span(double dx) const {
        const double s = pps();
        return s > 0 && std::isfinite(dx) ? dx / s : 0;
    }
    // A block's drawn width: one pixel of gap, at least 2.
    double blockWidth(double start, double end) const { return std::max(pps() * (end - start) - 1, 2.0); }

    // The ruler's label step: the first of the steps that keeps ticks at
    // least 70 px apart; 1200 s when none does.
    static double rulerStep(double pps) {
        for (double s : {0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
            if (pps * s >= 70) return s;
        return 1200;
    }
};

// Overlay lanes shown for the highest lane number in use (-1 when none):
// at least one, at most four; higher lanes fold into the fourth.
inline int shownLanes(int highest) { return std::clamp(highest + 1, 1, 4); }
inline int shownLane(int lane) { return std::clamp(lane, 0, 3); }

}  // namespace tovik::ui
