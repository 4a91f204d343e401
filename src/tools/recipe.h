#pragma once
// What is done to a media overlay's picture: a colour key, a person
// cut-out, a window shape with a border and a soft edge. The recipe's text
// enters every cache key of processed media, so any change of a setting
// makes a new copy.
#include "document/enums.h"
#include "document/overlay.h"
#include "platform/image/image.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik::tools {

struct Recipe {
    std::optional<std::string> key;  // "#RRGGBB"; absent: no keying
    double tolerance = 0.15;         // the keyed hue window is ±2.5 × tolerance radians
    bool person = false;
    std::optional<WindowShape> shape;
    std::optional<std::string> border;
    double borderWidth = 0.025;      // fraction of the output's shorter side, 0 … Overlay::kMaxBorderWidth
    double feather = 0;

    // Nothing to do: no key, no person, no shape, no border, feather 0.
    bool isEmpty() const;
    // "key|tolerance|pessoa|shape|border|width[|suaveF]".
    std::string name() const;
    friend bool operator==(const Recipe&, const Recipe&) = default;
};

// The overlay's recipe: shape, border and feather only in the window layout.
Recipe recipeOf(const Overlay& overlay);

// The shortest decimal text that reads back as `value`, always with a
// fractional part ("1.0", "0.15").
std::string numberText(double value);

// The key cube: size³ cells, red fastest then green then blue, each four
// floats (premultiplied red, green, blue, then alpha).
std::vector<float> keyCube(const std::string& key, double tolerance, int size);

// A cube ready to apply to frames.
struct KeyTable {
    int size = 32;
    std::vector<float> cells;
};
KeyTable keyTable(const std::string& key, double tolerance);
// Keys `image` (premultiplied BGRA) in place: each pixel's straight colour
// looked up in the cube with trilinear interpolation, the result
// premultiplied as the cube holds it and scaled by the pixel's own alpha.
void applyKey(Image& image, const KeyTable& table);

}  // namespace tovik::tools
