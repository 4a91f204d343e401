#pragma once
// Shape overlays: a circle, arrow or underline stroked in the overlay's
// colour with a soft shadow, drawing itself on over 0.45 s. The line is
// drawn once into a picture per scale (and per step while drawing on);
// frames only place it.
#include "compose/geometry.h"
#include "compose/layer.h"
#include "document/enums.h"
#include "document/overlay.h"
#include "platform/draw/color.h"

#include <optional>
#include <vector>

namespace tovik::Composer {

// The lines of a shape centred on `centre` (layer space, y up) in a frame
// `W` wide at size factor `z`, turned clockwise on screen by `rotation`
// degrees about the centre. Each line begins with a move to its first point;
// a circle is an ellipse traced as a closed line.
std::vector<std::vector<Point>> shapeLines(std::optional<ShapeKind> shape, Point centre, double W, double z,
                                           double rotation);

// The shape layer of `overlay` shown from `from` to `to`, added to
// `parent` (whose size is the frame). A shape with no finite point or no
// length adds nothing.
void addShape(const Overlay& overlay, double from, double to, draw::Color accent, Layer& parent);

}  // namespace tovik::Composer
