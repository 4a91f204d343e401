#pragma once
// The sample images of the built-in caption styles and text looks, drawn
// once per process by `captionSample` and `textSample` and kept until the
// program ends: gallery tiles only look them up, so scrolling or redrawing
// a gallery never renders text. Position i belongs to position i of
// `CaptionStyle::presets()` (23) or `TextPreset::all()` (18); an empty image
// stands for a sample that drew nothing.
//
// `warm` starts the drawing on worker threads and returns at once. The
// first reader draws what no worker has started yet and waits only for the
// samples still being drawn; every later read is a lookup.
#include "document/overlay.h"
#include "platform/image/image.h"

#include <vector>

namespace tovik::CaptionGallery {

// The caption style of each preset on "Seu estilo aqui", in the preset's font.
const std::vector<Image>& samples();
void warm();

}  // namespace tovik::CaptionGallery

namespace tovik::TextGallery {

// Each text look laid onto `sampleOverlay()`, drawn with no font family.
const std::vector<Image>& samples();
void warm();
// The text overlay the looks are shown on: "Seu texto", 1 s long, at 0.75
// of the height and 1.25 times the size.
Overlay sampleOverlay();

}  // namespace tovik::TextGallery
