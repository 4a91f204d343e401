#pragma once
// Lays one picture over a canvas through an affine transform, with an
// optional crop of the picture and an opacity: bilinear sampling of
// premultiplied BGRA, "over" blending. A pixel is drawn when its centre falls
// on the picture (inside its crop); samples at the edge repeat the edge.
#include "compose/geometry.h"
#include "platform/image/image.h"

#include <optional>

namespace tovik::Composer {

// Whole pixels of the canvas that may be touched; others stay as they are.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) × [y0, y1)
};

void composite(Image& canvas, const Image& picture, const AffineTransform& transform, const std::optional<Rect>& crop,
               double opacity, const PixelBox& clip);

// Every pixel of the box set to opaque black.
void fillBlack(Image& canvas, const PixelBox& box);

}  // namespace tovik::Composer
