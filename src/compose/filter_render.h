#pragma once
// Filters applied to pixels. Runs of point-wise filters (exposure, colour
// controls, matrix, sepia, hue, …) are fused into one 3-D table per set of
// inputs, cached, and applied in one pass with trilinear interpolation; the
// spatial ones (blur, sharpening, vignette, pixellation) run as passes of
// their own. Filters at their neutral inputs are skipped, so a neutral list
// leaves the pixels as they were, bit for bit.
#include "compose/composite.h"
#include "compose/filters.h"
#include "platform/image/image.h"

#include <vector>

namespace tovik::Composer {

// Applies `filters` in order to the pixels of `box` in `image`. Lengths in
// the inputs are render pixels; `pixelScale` is canvas pixels per render
// pixel (below 1 in the preview). A filter with a non-finite input is skipped.
void applyFilters(Image& image, const std::vector<Filter>& filters, double pixelScale, const PixelBox& box);

// A Gaussian-like blur of standard deviation `sigma` pixels (three box
// passes), edges repeated.
void blur(Image& image, double sigma);

}  // namespace tovik::Composer
