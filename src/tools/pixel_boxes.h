/*
 * Clips, shifts and intersects integer boxes whose right and bottom edges, x + w and y + h, are
 * exclusive; where two boxes share nothing the result has zero width or height instead of a
 * negative one, which isEmpty reports.
 */
#pragma once
// Small arithmetic of whole-pixel boxes shared by the removal's passes.
#include "tools/removal.h"

#include <algorithm>
#include <cmath>

namespace tovik::tools::removal {

inline PixelBox cutTo(PixelBox b, int width, int height) {
    const int l = std::max(b.x, 0), t = std::max(b.y, 0);
    const int r = std::min(b.x + b.w, width), bottom = std::min(b.y + b.h, height);
    return {l, t, std::max(r - l, 0), std::max(bottom - t, 0)};
}
inline PixelBox movedBy(PixelBox b, int dx, int dy) { return {b.x + dx, b.y + dy, b.w, b.h}; }
inline PixelBox meet(PixelBox a, PixelBox b) {
    const int l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const int r = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    return {l, t, std::max(r - l, 0), std::max(bottom - t, 0)};
}
inline bool isEmpty(PixelBox b) { return b.w <= 0 || b.h <= 0; }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
inline int wholeAway(double v) { return int(std::round(v)); }

}  // namespace tovik::tools::removal
