#pragma once
// Draws a layer tree at a timeline time over a frame. The root's size is the
// render size; a canvas of another size (a smaller preview) is drawn at the
// matching scale, text images drawn sharp at that scale. Safe to call from
// several threads at once over one tree.
#include "compose/layer.h"
#include "platform/image/image.h"

#include <string_view>

namespace tovik::Composer {

// The layers owned by `entered` (an overlay's id; none when empty) are drawn
// without their entrance animations.
void drawLayers(const Layer& root, double t, Image& canvas, std::string_view entered = {});

}  // namespace tovik::Composer
