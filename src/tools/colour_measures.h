#pragma once
// The overall colour of a project's video, measured on a few small frames,
// and the automatic colour correction derived from it.
#include "document/color_adjust.h"
#include "document/medidas.h"
#include "document/project.h"
#include "platform/image/image.h"

#include <optional>
#include <span>
#include <vector>

namespace tovik::tools {

// All in 0…1 (8-bit channel values / 255): the record references share.
using Medidas = tovik::Medidas;

// Every second pixel of every picture, all weighing the same; nothing
// without pixels.
std::optional<Medidas> measure(std::span<const Image> pictures);

// Frames at `times` of the timeline, at most 256 px on a side, one reader
// per file; times that map nowhere or do not decode are left out.
std::vector<Image> sampleFrames(const Project& project, std::span<const double> times);

// The project at duration × k / 6 for k = 1…5.
std::optional<Medidas> measure(const Project& project);

// Brightness, contrast, saturation and warmth that bring `m` toward a fixed
// target, each limited and rounded to two decimals.
ColorAdjust autoColor(const Medidas& m);
std::optional<ColorAdjust> autoColor(const Project& project);

}  // namespace tovik::tools
