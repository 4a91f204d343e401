#pragma once
// The passes of the filter renderer, a file for each concern: colour tables,
// affine mixes and the vignette (filter_colours.cpp), blurs and detail
// (filter_blurs.cpp), glow (filter_glow.cpp), warps and cells
// (filter_warps.cpp). Only filter_render.cpp and these files use them.
#include "compose/composite.h"
#include "compose/filter_render.h"
#include "compose/filters.h"
#include "platform/image/image.h"

#include <vector>

namespace tovik::Composer::passes {

// Whether every input of the filter is a number.
bool allFinite(const Filter& f);
// Filters that change each pixel by its own colour alone.
bool pointWise(FilterKind k);
// Whether the filter at these inputs leaves every pixel as it is.
bool neutralFilter(const Filter& f, double pixelScale);

// One step of a walk of colour over the frame: a run of point-wise filters
// (one table, or one affine map when every filter only mixes the channels),
// or, with no filters, the vignette of these inputs.
struct ColourRun {
    std::vector<const Filter*> filters;
    double intensity = 0;
    double radius = 0;
};
// Whether a vignette of these inputs darkens any pixel of a W × H frame.
bool darkens(int W, int H, double intensity, double radius);
// The steps one after another on each row of `box`: the frame is read and
// written once, each row staying in the cache between steps, with the same
// sums as one pass a step.
void walkColours(Image& image, const std::vector<ColourRun>& runs, const PixelBox& box);
// The vignette as a pass of its own over the whole frame.
void darkenEdges(Image& image, double intensity, double radius);

// A copy of `src` in a buffer kept by the thread between frames, so a
// filter does not pay for a fresh allocation on every frame. Slot 0 serves
// the detail and glow filters, slot 1 the warps and cells.
Image& scratchCopy(const Image& src, int slot);
// One box pass along the rows, window 2r + 1, edges repeated.
void boxRows(Image& image, int r);
// Luminance sharpening against the 3 × 3 mean.
void sharpenLuma3(Image& image, double amount);
// Adds `amount` times the detail (picture minus its blur) to each pixel; on
// the luminance alone when `luma`.
void addDetail(Image& image, double amount, double sigma, bool luma);

// Light from a blur of the picture: added like a screen (bloom), or
// multiplied in (gloom), by `intensity`.
void glowOf(Image& image, double intensity, double sigma, bool dull);

void cellsOf(Image& image, double cell);
// A blur along the rows only, the length of `radius` pixels.
void streak(Image& image, double radius);
void zoomStreak(Image& image, double amount, Point centre);
void distort(Image& image, FilterKind kind, double amount, Point centre, double radius);
void cellsAround(Image& image, double size, bool hexagonal);

}  // namespace tovik::Composer::passes
