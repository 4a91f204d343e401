#pragma once
// Stroked polylines drawn once into a picture: round caps and joins, an
// optional soft black shadow under them, and only the first part of the
// total length when the line is still drawing itself on.
#include "platform/draw/color.h"
#include "platform/image/image.h"

#include <vector>

namespace tovik::draw {

struct StrokePoint {
    double x = 0;  // pixels, y growing downwards
    double y = 0;
    friend bool operator==(const StrokePoint&, const StrokePoint&) = default;
};

struct Strokes {
    std::vector<std::vector<StrokePoint>> lines;  // each begins with a move to its first point
    double width = 1;
    Color color = Color::white();
    double shadowSigma = 0;   // pixels; 0: no shadow
    double shadowAlpha = 0;
};

// The sum of the lengths of every line.
double strokeLength(const Strokes& strokes);
// `strokes` cut to the first `fraction` (0 to 1) of their total length, lines in order.
Strokes strokeStart(const Strokes& strokes, double fraction);
// A width × height picture of the strokes.
Image strokePicture(const Strokes& strokes, int width, int height);

}  // namespace tovik::draw
