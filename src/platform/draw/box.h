#pragma once
// The one rectangle type of drawing and composition: x, y of its top-left
// corner, y growing downwards.

namespace tovik::draw {

struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    // Grown by dx left and right and dy at the top and bottom (negative shrinks).
    Box insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    Box grownBy(double dx, double dy) const { return insetBy(-dx, -dy); }
    bool empty() const { return !(width > 0) || !(height > 0); }
    friend bool operator==(const Box&, const Box&) = default;
};

}  // namespace tovik::draw
