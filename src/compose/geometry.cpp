/*
 * Affine and rectangle arithmetic for framing: undoing a transform, bounding a transformed
 * rectangle, blending and easing. Nothing here keeps state; the functions chain, as when a box on
 * screen is mapped through an inverted transform to get a crop in source space.
 */
#include "compose/geometry.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

AffineTransform inverted(const AffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    if (det == 0 || !std::isfinite(det)) return {};
    double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    // The translation passes through the inverted linear part and changes sign: for a = d = 2 and
    // tx = 10 this gives a = 0.5 and tx = −5, so 10 returns to 0.
    return {a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

Rect mapped(const Rect& r, const AffineTransform& t) {
    Point corners[4] = {t.apply({r.minX(), r.minY()}), t.apply({r.maxX(), r.minY()}),
                        t.apply({r.minX(), r.maxY()}), t.apply({r.maxX(), r.maxY()})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

AffineTransform lerp(const AffineTransform& a, const AffineTransform& b, double u) {
    return {lerp(a.a, b.a, u), lerp(a.b, b.b, u), lerp(a.c, b.c, u),
            lerp(a.d, b.d, u), lerp(a.tx, b.tx, u), lerp(a.ty, b.ty, u)};
}

Rect lerp(const Rect& a, const Rect& b, double u) {
    return {lerp(a.x, b.x, u), lerp(a.y, b.y, u), lerp(a.width, b.width, u), lerp(a.height, b.height, u)};
}

double ease(double p) {
    p = std::clamp(p, 0.0, 1.0);
    return p * p * (3 - 2 * p);
}

}  // namespace tovik::Composer
