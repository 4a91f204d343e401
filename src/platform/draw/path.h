#pragma once
// Closed outlines filled or stroked into new pictures with Cairo: the masks
// and borders of shaped media windows. Coordinates are picture pixels (origin
// top left, y down) after the map `m`.
#include "platform/draw/canvas.h"
#include "platform/draw/color.h"
#include "platform/image/image.h"

#include <vector>

namespace tovik::draw {

struct PathStep {
    enum class Kind { move, line, curve, close };
    Kind kind = Kind::move;
    // move and line: (x, y); curve: control 1, control 2, end point.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};
using Path = std::vector<PathStep>;

// A transparent width × height picture with `path` (mapped by `m`) filled in
// `color`, non-zero winding, antialiased.
Image filled(const Path& path, int width, int height, const Matrix& m, const Color& color);
// A transparent width × height picture with the stroke of `path` (mapped by
// `m`), `lineWidth` wide, clipped to the inside of the path: only the inner
// half of the stroke shows.
Image strokedInside(const Path& path, int width, int height, const Matrix& m, double lineWidth, const Color& color);

}  // namespace tovik::draw
