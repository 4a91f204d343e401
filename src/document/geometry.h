#pragma once
// Plane geometry in render pixels or frame fractions: a point, a size and a
// 2-D affine map. A transform maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty);
// `p.concatenating(q)` applies p first, then q.
#include <cmath>

namespace tovik {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform rotation(double radians) {
        double cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
    static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    // This transform, then `next`.
    AffineTransform concatenating(const AffineTransform& next) const {
        const auto& n = next;
        return {a * n.a + b * n.c,          a * n.b + b * n.d,          c * n.a + d * n.c,
                c * n.b + d * n.d,          tx * n.a + ty * n.c + n.tx, tx * n.b + ty * n.d + n.ty};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

}  // namespace tovik
