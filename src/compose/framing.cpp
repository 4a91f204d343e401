/*
 * Computes the transforms and boxes that place the main video and make room for overlays. Overlay
 * windows are worked out from the project, then searched by time, with the start included and the
 * end left out. The forms that take a project build the windows or ranges and pass them to the
 * forms that take a span. Nothing is stored between calls, so results depend on the arguments
 * alone.
 */
#include "compose/framing.h"

#include "document/overlay_span.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

using T = AffineTransform;

// Moves p to the origin, applies m and moves back, so p stays where it was under a scale.
T about(Point p, const T& m) { return T::translation(-p.x, -p.y).concatenating(m).concatenating(T::translation(p.x, p.y)); }

bool shares(const Overlay& o) {
    return o.kind == Overlay::Kind::media && o.layout && *o.layout != MediaLayout::window;
}

}  // namespace

std::optional<OverlayWindow> window(const Project& project, const Overlay& overlay) {
    std::optional<OverlaySpan> span = overlaySpan(project, overlay, project.duration());
    if (!span) return std::nullopt;
    // Holds a pointer to the caller's overlay, so the window is valid just as long as that overlay
    // stays in place.
    return OverlayWindow{&overlay, span->start, span->end};
}

std::vector<OverlayWindow> windows(const Project& project) {
    std::vector<OverlayWindow> out;
    double total = project.duration();
    for (const Overlay& o : project.overlays)
        if (std::optional<OverlaySpan> span = overlaySpan(project, o, total)) out.push_back({&o, span->start, span->end});
    return out;
}

Placement frame(const Base& base, double t, Size size, bool blur) {
    const double W = size.width, H = size.height;
    const Clip& clip = base.clip;
    Clip::Position pos = clip.position(clip.source(t - base.start));
    std::optional<Point> point;
    // When one coordinate is set, the other defaults to the middle, 0.5. Both are fractions of the
    // picture.
    if (pos.x || pos.y) point = clip.orient({pos.x.value_or(0.5), pos.y.value_or(0.5)});

    // The upright transform can move the picture off the origin, so its bounds are taken here and
    // their corner is shifted back to (0, 0) in t1.
    Rect r = mapped({0, 0, base.natural.width, base.natural.height}, base.preferred);
    // The smaller ratio shows the whole picture and leaves bars; the larger one fills the frame
    // and crops. A 1920 × 1080 picture in a 1080 × 1920 frame gets 0.5625 or about 1.78.
    double k = blur ? std::min(W / r.width, H / r.height) : std::max(W / r.width, H / r.height);
    double w = k * r.width, h = k * r.height;
    double ox, oy;
    if (blur) {
        ox = (W - w) / 2, oy = (H - h) / 2;
    } else {
        Point g = point.value_or(Point{0.5, 0.5});
        // Tries to centre the framing point, but keeps the offset between W − w and 0 so no edge
        // of the picture enters the frame. With W = 1080 and w = 3413, a point at 0.1 asks for
        // +199 and gets 0.
        ox = std::min(std::max(W / 2 - g.x * w, W - w), 0.0);
        oy = std::min(std::max(H / 2 - g.y * h, H - h), 0.0);
    }
    T t1 = base.preferred.concatenating(T::translation(-r.minX(), -r.minY()))
               .concatenating(T::scale(k, k))
               .concatenating(T::translation(ox, oy));
    // The clip's own scale turns around this point, so the face keeps its place while the picture
    // grows. The returned rectangle leaves that scale out.
    Point face = point ? Point{ox + point->x * w, oy + point->y * h} : Point{W / 2, H / 2};
    double c = clip.scale.value_or(1);
    return {t1.concatenating(about(face, T::scale(c, c))), face, {ox, oy, w, h}};
}

// Rebuilds the windows on every call; for many times over one project, build them once and use the
// form below.
double zoomScale(const Project& project, double at) { return zoomScale(windows(project), at); }

double zoomScale(std::span<const OverlayWindow> windows, double at) {
    for (const OverlayWindow& w : windows) {
        const Overlay& o = *w.overlay;
        if (o.kind != Overlay::Kind::zoom || !(w.start <= at && at < w.end)) continue;
        if (!o.smooth.value_or(false)) return o.scale;
        // Each ramp lasts 0.4 s, or a third of the window if that is shorter, so the two never
        // overlap. With scale 1.5 in a 3 s window, 0.2 s after the start gives k = 0.5 and a zoom
        // of 1.25.
        double q = std::min((w.end - w.start) / 3, 0.4);
        double k = std::min({(at - w.start) / q, (w.end - at) / q, 1.0});
        return 1 + k * (o.scale - 1);
    }
    return 1;
}

Rect reactBox(const Overlay& o, Size size) {
    const double W = size.width, H = size.height;
    double w = std::min(0.42 * W * o.size.value_or(1), W);
    // Three wide to four high, unless the frame's height cuts it short.
    double h = std::min(w * 4 / 3, H);
    double x = std::min(std::max(W * o.x.value_or(0.72) - w / 2, 0.0), W - w);
    // The overlay's y counts up from the bottom, hence 1 − y. The clamps keep the box inside the
    // frame.
    double y = std::min(std::max(H * (1 - o.y) - h / 2, 0.0), H - h);
    return {x, y, w, h};
}

Rect halfBox(const Overlay& o, Size size) {
    const double W = size.width, H = size.height;
    // This is the media's half, left or top unless swapped; youShift moves the speaker to the
    // opposite one, so the two must agree on swap.
    bool swap = o.swap.value_or(false);
    if (o.layout == MediaLayout::side) return swap ? Rect{W / 2, 0, W / 2, H} : Rect{0, 0, W / 2, H};
    return swap ? Rect{0, H / 2, W, H / 2} : Rect{0, 0, W, H / 2};
}

AffineTransform youShift(const Overlay& o, const Rect& r, Point f, Size size) {
    const double W = size.width, H = size.height;
    bool swap = o.swap.value_or(false);
    switch (o.layout.value_or(MediaLayout::window)) {
    case MediaLayout::react: {
        Rect R = reactBox(o, size);
        // A quarter larger than needed to cover the box, which leaves slack to move the face
        // towards its centre.
        double k = 1.25 * std::max(R.width / r.width, R.height / r.height);
        // Centres the face as far as the picture still covers the box on both sides.
        double tx = std::max(R.maxX() - k * r.maxX(), std::min(R.midX() - k * f.x, R.minX() - k * r.minX()));
        double ty = std::max(R.maxY() - k * r.maxY(), std::min(R.midY() - k * f.y, R.minY() - k * r.minY()));
        return T::scale(k, k).concatenating(T::translation(tx, ty));
    }
    case MediaLayout::side: {
        // Aims the face at the middle of the speaker's half. With W = 1000, a picture from 0 to
        // 1000 and a face at 300, the shift is 450, and the right half stays covered.
        double tx = swap ? std::max(W * 0.5 - r.maxX(), std::min(W * 0.25 - f.x, -r.minX()))
                         : std::max(W - r.maxX(), std::min(W * 0.75 - f.x, W * 0.5 - r.minX()));
        return T::translation(tx, 0);
    }
    case MediaLayout::split: {
        double ty = swap ? std::max(H * 0.5 - r.maxY(), std::min(H * 0.25 - f.y, -r.minY()))
                         : std::max(H - r.maxY(), std::min(H * 0.75 - f.y, H * 0.5 - r.minY()));
        return T::translation(0, ty);
    }
    case MediaLayout::window:
    case MediaLayout::behind: break;
    }
    return {};
}

std::vector<std::pair<double, double>> speakerRanges(const Project& project) {
    return speakerRanges(windows(project));
}

std::vector<std::pair<double, double>> speakerRanges(std::span<const OverlayWindow> windows) {
    std::vector<std::pair<double, double>> out;
    for (const OverlayWindow& w : windows) {
        const Overlay& o = *w.overlay;
        if (o.kind == Overlay::Kind::motion && o.layout == MediaLayout::split && o.template_ != MotionTemplate::cta)
            out.emplace_back(w.start, w.end);
    }
    return out;
}

AffineTransform speakerShift(const Project& project, double at, Point face, Size size) {
    return speakerShift(speakerRanges(project), at, face, size);
}

AffineTransform speakerShift(std::span<const std::pair<double, double>> ranges, double x, Point f, Size size) {
    const double W = size.width, H = size.height;
    auto it = std::find_if(ranges.begin(), ranges.end(), [&](const auto& r) { return r.first <= x && x < r.second; });
    if (it == ranges.end()) return {};
    auto [s, e] = *it;
    // Waits 0.45 s, moves in over 0.45 s, and is back 0.45 s before the end after a 0.4 s return.
    // For a range of 2 to 8, it is fully in from 2.9 to 7.15 and back at 7.55.
    double p = ease(std::min((x - s - 0.45) / 0.45, (e - 0.45 - x) / 0.4));
    if (p == 0) return {};
    Rect Q{0.045 * W, 0.44 * H, 0.91 * W, 0.53 * H};
    // Makes the picture 1.15 times as wide as the target area, so there is room to shift it
    // towards the face.
    double k = Q.width / W * 1.15;
    double tx = std::min(std::max(Q.maxX() - W * k, Q.midX() - f.x * k), Q.minX());
    double ty = std::min(std::max(Q.maxY() - H * k, Q.minY() + 0.42 * Q.height - f.y * k), Q.minY());
    T M = T::scale(k, k).concatenating(T::translation(tx, ty));
    // Blends each matrix entry from the identity to M, so p = 1 gives M itself.
    return {1 + p * (M.a - 1), p * M.b, p * M.c, 1 + p * (M.d - 1), p * M.tx, p * M.ty};
}

std::array<Half, 2> podcastHalves(Size n, const AffineTransform& P, Size size) {
    const double W = size.width, H = size.height;
    Rect r = mapped({0, 0, n.width, n.height}, P);
    T P0 = P.concatenating(T::translation(-r.minX(), -r.minY()));
    double w = r.width / 2, h = r.height, D = H / 2;
    // Each half must cover its cell. For 1920 × 1080 in 1080 × 1920, a 960 × 1080 half fills a
    // 1080 × 960 cell at 1.125.
    double k = std::max(W / w, D / h);
    std::array<Half, 2> out;
    for (int i = 0; i < 2; ++i) {
        T t = P0.concatenating(T::translation(-i * w, 0))
                  .concatenating(T::scale(k, k))
                  .concatenating(T::translation((W - w * k) / 2, i * D + (D - h * k) / 2));
        // Mapping the cell back through the inverse gives the part of the source that is seen,
        // here about 853 of the 1080 rows.
        out[size_t(i)] = {t, mapped({0, i * D, W, D}, inverted(t))};
    }
    return out;
}

std::optional<OverlayWindow> sharing(const Project& project, double at) { return sharing(windows(project), at); }

std::optional<OverlayWindow> sharing(std::span<const OverlayWindow> windows, double at) {
    // Searches from the end so the last match wins, the reverse of zoomScale.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (shares(*it->overlay) && it->start <= at && at < it->end) return *it;
    return std::nullopt;
}

}  // namespace tovik::Composer
