#pragma once
// Rectangles in video space (origin top-left, y down, render pixels) and the
// few transform operations the framing needs beyond document/geometry.h.
#include "document/geometry.h"
#include "platform/draw/box.h"

namespace tovik::Composer {

using Rect = draw::Box;

// The inverse map; a singular transform gives the identity (nothing to undo).
AffineTransform inverted(const AffineTransform& t);
// The axis-aligned bounding box of the rectangle's four corners after `t`.
Rect mapped(const Rect& r, const AffineTransform& t);

// Linear blends, component by component, as the layer ramps interpolate.
inline double lerp(double a, double b, double u) { return a + (b - a) * u; }
AffineTransform lerp(const AffineTransform& a, const AffineTransform& b, double u);
Rect lerp(const Rect& a, const Rect& b, double u);

// p²·(3 − 2p) on p clamped to [0, 1].
double ease(double p);

}  // namespace tovik::Composer
