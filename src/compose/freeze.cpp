/*
 * Turns clip transitions into spans in which a frame from just before the cut is held over the
 * incoming clip, and computes how that held frame looks at a given time. freezeFrames builds the
 * list from the project, freezeAt finds the entry for a time, and freezeLook turns it into
 * opacity, transform, visible area or hole.
 */
#include "compose/freeze.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

// Nine eased samples e_k = ease(k/8), joined linearly.
double eased(double p) {
    p = std::clamp(p, 0.0, 1.0);
    const double x = p * 8;
    // At p = 1 the index would be 8, past the last segment, so it is held at 7 and the fraction
    // becomes 1.
    const int k = std::min(int(x), 7);
    return lerp(ease(k / 8.0), ease((k + 1) / 8.0), x - k);
}

// Linear between values at key times.
double keyed(std::initializer_list<double> values, std::initializer_list<double> times, double p) {
    const double* v = values.begin();
    const double* t = times.begin();
    const size_t n = values.size();
    // Before the first key the first value holds, after the last key the last one. Times must rise
    // and match the values in number.
    if (p <= t[0]) return v[0];
    for (size_t i = 1; i < n; ++i)
        if (p < t[i]) return lerp(v[i - 1], v[i], (p - t[i - 1]) / (t[i] - t[i - 1]));
    return v[n - 1];
}

}  // namespace

std::vector<Freeze> freezeFrames(const Project& project, double fps) {
    std::vector<Freeze> out;
    double start = 0;
    for (size_t i = 0; i < project.clips.size(); ++i) {
        const Clip& clip = project.clips[i];
        const double at = start;
        start += clip.duration();
        // A clip starting at time 0 has no earlier frame to hold.
        if (!(at > 0) || i == 0 || !clip.transition || !freezes(*clip.transition)) continue;
        // One frame before the cut: at 4 s and 25 frames a second, 3.96. The floor of 1 keeps a
        // zero rate from dividing.
        const double t = std::max(at - 1 / std::max(fps, 1.0), 0.0);
        // Never outlasts the incoming clip.
        const double d = std::min(clip.duration(), clip.transitionTime.value_or(0.4));
        out.push_back({*clip.transition, at, d, ticks(t)});
    }
    return out;
}

std::optional<Freeze> freezeAt(const std::vector<Freeze>& freezes, double seconds) {
    for (const Freeze& f : freezes)
        if (f.at <= seconds && seconds < f.at + f.duration) return f;
    return std::nullopt;
}

FreezeLook freezeLook(const Freeze& f, double seconds, Size size) {
    FreezeLook look;
    if (!(f.duration > 0) || seconds < f.at || seconds >= f.at + f.duration) return look;
    const double p = (seconds - f.at) / f.duration, e = eased(p);
    const double W = size.width, H = size.height;
    // Stops at 0.0001 rather than 0, so the wiped area keeps a sliver of size.
    const double scale = 1 - 0.9999 * e;
    switch (f.transition) {
    case Transition::dissolve: look.opacity = 1 - p; return look;
    case Transition::zoomThrough: {
        look.opacity = keyed({1, 0.9, 0}, {0, 0.5, 1}, p);
        const double s = 1 + 0.6 * e;
        look.transform = AffineTransform::translation(-W / 2, -H / 2)
                             .concatenating(AffineTransform::scale(s, s))
                             .concatenating(AffineTransform::translation(W / 2, H / 2));
        return look;
    }
    default: break;
    }
    // Stays opaque while the shape does the work, then drops to nothing in the last thousandth.
    look.opacity = keyed({1, 1, 0}, {0, 0.999, 1}, p);
    switch (f.transition) {
    case Transition::wipeLeft: look.visible = Rect{0, 0, W * scale, H}; break;
    // The left edge moves as the width shrinks, which pins the right edge to the frame.
    case Transition::wipeRight: look.visible = Rect{W - W * scale, 0, W * scale, H}; break;
    case Transition::wipeUp: look.visible = Rect{0, 0, W, H * scale}; break;           // held at the top edge
    case Transition::wipeDown: look.visible = Rect{0, H - H * scale, W, H * scale}; break;  // held at the bottom edge
    // Grows from 1 to half the diagonal, the distance from centre to corner: 500 for a 600 × 800
    // frame.
    case Transition::iris: look.hole = 1 + (std::sqrt(W * W + H * H) / 2 - 1) * e; break;
    case Transition::push: look.transform = AffineTransform::translation(-W * e, 0); break;
    default: break;
    }
    return look;
}

}  // namespace tovik::Composer
