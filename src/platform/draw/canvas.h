#pragma once
// Cairo drawing straight into an Image (both premultiplied BGRA): pictures
// through an affine map, rounded rectangles, and groups composited with a
// blend mode or through a mask. Used per frame by the overlay renderer.
#include "platform/draw/color.h"
#include "platform/draw/text_layout.h"
#include "platform/image/image.h"

namespace tovik::draw {

// (x, y) ↦ (xx·x + xy·y + x0, yx·x + yy·y + y0), Cairo's order of fields.
struct Matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    // This map, then `next`.
    Matrix then(const Matrix& next) const {
        return {next.xx * xx + next.xy * yx,          next.yx * xx + next.yy * yx,
                next.xx * xy + next.xy * yy,          next.yx * xy + next.yy * yy,
                next.xx * x0 + next.xy * y0 + next.x0, next.yx * x0 + next.yy * y0 + next.y0};
    }
    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    friend bool operator==(const Matrix&, const Matrix&) = default;
};

// How a group lands on what lies below it.
enum class Blend { normal, multiply, screen, overlay, softLight, hardLight, darken, lighten, colorDodge, colorBurn, difference };

class Canvas {
public:
    // Draws into `target`'s pixels; the image must outlive the canvas.
    explicit Canvas(Image& target);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // `picture`'s pixel grid mapped by `m` onto the canvas, faded by
    // `opacity`. A map that only moves by whole pixels copies pixels exactly.
    void drawImage(const Image& picture, const Matrix& m, double opacity);
    // `box` with corners rounded by `radius`, in local units mapped by `m`.
    void fillRoundedBox(const Box& box, double radius, const Color& color, const Matrix& m, double opacity);
    // The border of that box, `width` wide, lying wholly inside it.
    void strokeRoundedBox(const Box& box, double radius, double width, const Color& color, const Matrix& m,
                          double opacity);

    // What is drawn between begin and end is gathered first, then laid on
    // what lies below with `blend` and `opacity`.
    void beginGroup();
    void endGroup(Blend blend, double opacity);
    // Closes two groups: the last one is the mask, the one before it the
    // content, which shows where the mask is opaque.
    void endMaskedGroup(Blend blend, double opacity);

private:
    struct Cairo;
    Cairo* cairo_;
};

}  // namespace tovik::draw
