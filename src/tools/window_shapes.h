#pragma once
// Turns one picture into the keyed and shaped picture a recipe asks for:
// the output size, the square crop of round and figure shapes, the window
// outline, the mask and border made once per output size, and the chain of
// key, crop, mask and border applied to every picture.
#include "platform/faces/detector.h"
#include "platform/image/image.h"
#include "tools/recipe.h"

#include <optional>

namespace tovik::tools {

struct OutputSize {
    double scale = 1;  // ≤ 1: media is never enlarged
    int width = 2;
    int height = 2;
};
// The long side at most 1920, both sides even and at least 2; square for
// circle, heart and star.
OutputSize outputSize(double uprightWidth, double uprightHeight, const Recipe& recipe);

// A square in picture pixels (origin top left).
struct Square {
    int x = 0, y = 0, side = 0;
    friend bool operator==(const Square&, const Square&) = default;
};
// The largest square of the picture, centred on the widest face when
// `detector` finds one, else on the picture's centre; kept inside.
Square square(const Image& picture, faces::Detector* detector);

bool isSquareShape(const std::optional<WindowShape>& shape);

// The per-size drawing of a recipe.
struct ShapeFrame {
    std::optional<Image> mask;         // white inside the (inset, softened) outline
    std::optional<Image> borderImage;  // only the border stroke
};
ShapeFrame shapeFrame(const Recipe& recipe, int width, int height);

// Key, square crop, shape mask and border, in that order, into a picture of
// the frame's size. `picture` is already scaled to the output (or to the
// square's source). A person cut-out is made before, by the prepared media's
// person network (prepared_media.cpp).
Image processPicture(Image picture, const KeyTable* key, const std::optional<Square>& square, const ShapeFrame& frame,
                     int width, int height);

}  // namespace tovik::tools
