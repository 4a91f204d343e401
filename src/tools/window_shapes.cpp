/*
 * Works out the geometry of a shaped picture and draws the picture through it. Outlines are built
 * with y pointing up and turned over by a matrix when they are drawn, for the mask and the border
 * alike. shapeFrame does the costly drawing for one size, and processPicture reuses the result for
 * each picture. The mask is read row by row at the output's coordinates, so the frame must have
 * been made for the same width and height.
 */
#include "tools/window_shapes.h"

#include "platform/draw/alpha_blur.h"
#include "platform/draw/canvas.h"
#include "platform/draw/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovik::tools {

namespace {

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
long halvesAway(double x) { return std::lround(x); }

using draw::PathStep;

// The outline in a w × h box, y up (origin bottom left).
draw::Path outline(const std::optional<WindowShape>& shape, double w, double h) {
    draw::Path p;
    auto move = [&](double x, double y) { p.push_back({PathStep::Kind::move, x, y}); };
    auto line = [&](double x, double y) { p.push_back({PathStep::Kind::line, x, y}); };
    // Takes the end point first and then the two control points, but stores the controls first and
    // the end point last.
    auto curve = [&](double x, double y, double c1x, double c1y, double c2x, double c2y) {
        p.push_back({PathStep::Kind::curve, c1x, c1y, c2x, c2y, x, y});
    };
    auto close = [&] { p.push_back({PathStep::Kind::close}); };
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
        // Each quarter is one cubic curve whose control points lie k radii along the tangents,
        // which comes very close to a true ellipse.
        constexpr double k = 0.5522847498;
        move(cx + rx, cy);
        curve(cx, cy + ry, cx + rx, cy + k * ry, cx + k * rx, cy + ry);
        curve(cx - rx, cy, cx - k * rx, cy + ry, cx - rx, cy + k * ry);
        curve(cx, cy - ry, cx - rx, cy - k * ry, cx - k * rx, cy - ry);
        curve(cx + rx, cy, cx + k * rx, cy - ry, cx + rx, cy - k * ry);
        close();
    };
    if (!shape) {
        move(0, 0), line(w, 0), line(w, h), line(0, h), close();
        return p;
    }
    switch (*shape) {
        case WindowShape::rounded: {
            const double r = 0.12 * std::min(w, h);
            constexpr double k = 0.5522847498;
            move(r, 0);
            line(w - r, 0);
            curve(w, r, w - r + k * r, 0, w, r - k * r);
            line(w, h - r);
            curve(w - r, h, w, h - r + k * r, w - r + k * r, h);
            line(r, h);
            curve(0, h - r, r - k * r, h, 0, h - r + k * r);
            line(0, r);
            curve(r, 0, 0, r - k * r, r - k * r, 0);
            close();
            break;
        }
        case WindowShape::circle: ellipse(w / 2, h / 2, w / 2, h / 2); break;
        case WindowShape::heart:
            // Starts at the bottom tip and runs up the left side to the notch at 0.8 h, then
            // mirrors back. The controls at 1.02 h lie above the box, but the curve itself peaks
            // near 0.92 h.
            move(0.5 * w, 0.06 * h);
            curve(0, 0.62 * h, 0.2 * w, 0.28 * h, 0, 0.42 * h);
            curve(0.5 * w, 0.8 * h, 0, 0.92 * h, 0.42 * w, 1.02 * h);
            curve(w, 0.62 * h, 0.58 * w, 1.02 * h, w, 0.92 * h);
            curve(0.5 * w, 0.06 * h, w, 0.42 * h, 0.8 * w, 0.28 * h);
            close();
            break;
        case WindowShape::star: {
            const double R = 0.5 * std::min(w, h), r = 0.45 * R;
            for (int i = 0; i < 10; ++i) {
                // Ten corners 36° apart, the first straight up, alternate between R and r. In a
                // 100 × 100 box R is 50 and r 22.5, so the first two are (50, 100) and about
                // (36.8, 68.2).
                const double angle = (90.0 + 36.0 * i) * std::numbers::pi / 180;
                const double radius = i % 2 ? r : R;
                const double x = w / 2 + radius * std::cos(angle), y = h / 2 + radius * std::sin(angle);
                i == 0 ? move(x, y) : line(x, y);
            }
            close();
            break;
        }
    }
    return p;
}

// Outline coordinates (y up) to picture pixels (y down).
draw::Matrix flipped(double height) { return {1, 0, 0, -1, 0, height}; }

}  // namespace

bool isSquareShape(const std::optional<WindowShape>& shape) {
    return shape && (*shape == WindowShape::circle || *shape == WindowShape::heart || *shape == WindowShape::star);
}

OutputSize outputSize(double w, double h, const Recipe& recipe) {
    OutputSize out;
    // An empty size keeps scale 1 and so avoids a division by zero; both sides then end at 2.
    out.scale = std::max(w, h) > 0 ? std::min(1920 / std::max(w, h), 1.0) : 1;
    // Rounding the half and doubling it gives an even side: 1001 at scale 1 becomes 2 × 501 =
    // 1002.
    out.width = int(std::max(2 * halvesAway(w * out.scale / 2), 2L));
    out.height = int(std::max(2 * halvesAway(h * out.scale / 2), 2L));
    if (isSquareShape(recipe.shape)) out.width = out.height = std::min(out.width, out.height);
    return out;
}

Square square(const Image& picture, faces::Detector* detector) {
    const double w = picture.width(), h = picture.height();
    double cx = w / 2, cy = h / 2;
    if (detector) try {
            std::optional<faces::Box> widest;
            for (const faces::Box& b : detector->faces(picture))
                if (!widest || b.width > widest->width) widest = b;
            if (widest) cx = widest->x + widest->width / 2, cy = widest->y + widest->height / 2;
        } catch (const std::exception&) {
            // A failing detection keeps the centre.
        }
    const double s = std::min(w, h);
    double x = cx - s / 2, y = cy - s / 2;
    // Written as a negation so that a NaN from the detector also ends at 0. In a 1920 × 1080
    // picture a face centred at x = 1700 gives 1160, which the next line pulls back to 840.
    if (!(x > 0)) x = 0;
    if (x > w - s) x = w - s;
    if (!(y > 0)) y = 0;
    if (y > h - s) y = h - s;
    return {int(std::lround(x)), int(std::lround(y)), int(s)};
}

ShapeFrame shapeFrame(const Recipe& recipe, int W, int H) {
    ShapeFrame frame;
    const double w = W, h = H;
    // The outline moves in by v on each side, so that the blur has room to fade out before the
    // picture's edge. With a short side of 1000 and a feather of 0.5, v is 30 and the blur gets
    // 15.
    const double v = std::min(w, h) * recipe.feather * 0.06;
    if ((v > 0 || recipe.shape) && W >= 1 && H >= 1) {
        // Outline of the full box drawn into the inset rectangle.
        const draw::Matrix inset = draw::Matrix::scale((w - 2 * v) / w, (h - 2 * v) / h)
                                       .then(draw::Matrix::translation(v, v))
                                       .then(flipped(h));
        Image mask = draw::filled(outline(recipe.shape, w, h), W, H, inset, draw::Color::white());
        if (v > 0) {
            // Blur the coverage (alpha) and rebuild white from it.
            std::vector<std::uint8_t> plane(std::size_t(W) * H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) plane[std::size_t(y) * W + x] = mask.row(y)[x * 4 + 3];
            draw::blurAlpha(plane.data(), W, H, W, v / 2);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    std::uint8_t a = plane[std::size_t(y) * W + x];
                    std::uint8_t* p = mask.row(y) + x * 4;
                    // White multiplied by its own alpha has the same value in all four channels.
                    p[0] = p[1] = p[2] = p[3] = a;
                }
        }
        frame.mask = std::move(mask);
    }
    if (recipe.border && W >= 1 && H >= 1) {
        // At least one pixel, then doubled. The border follows the full outline, not the one inset
        // for the feather.
        const double line = 2 * std::max(std::min(w, h) * recipe.borderWidth, 1.0);
        frame.borderImage = draw::strokedInside(outline(recipe.shape, w, h), W, H, flipped(h), line,
                                                draw::Color::fromHex(*recipe.border));
    }
    return frame;
}

Image processPicture(Image picture, const KeyTable* key, const std::optional<Square>& sq, const ShapeFrame& frame,
                     int width, int height) {
    if (key) {
        // The key is applied in place, so pixels shared with another holder are copied first.
        if (!picture.unique()) picture = picture.clone();
        applyKey(picture, *key);
    }
    Image out(width, height);
    {
        draw::Canvas canvas(out);
        draw::Matrix m;
        // Moves the square's corner to the origin, then stretches its side to the output. A
        // picture that already fits is drawn with the default matrix.
        if (sq && sq->side > 0)
            m = draw::Matrix::translation(-sq->x, -sq->y)
                    .then(draw::Matrix::scale(double(width) / sq->side, double(height) / sq->side));
        else if (picture.width() != width || picture.height() != height)
            m = draw::Matrix::scale(double(width) / picture.width(), double(height) / picture.height());
        canvas.drawImage(picture, m, 1);
    }
    if (frame.mask)
        for (int y = 0; y < height; ++y) {
            std::uint8_t* p = out.row(y);
            const std::uint8_t* q = frame.mask->row(y);
            for (int x = 0; x < width * 4; x += 4) {
                const unsigned a = q[x + 3];
                if (a == 255) continue;
                // Colour and alpha shrink together, as premultiplied pixels need; adding 127
                // rounds to the nearest value, so 200 under a mask of 128 gives 100.
                for (int c = 0; c < 4; ++c) p[x + c] = std::uint8_t((p[x + c] * a + 127) / 255);
            }
        }
    // Drawn after the mask, so a soft edge does not fade the border.
    if (frame.borderImage) {
        draw::Canvas canvas(out);
        canvas.drawImage(*frame.borderImage, {}, 1);
    }
    return out;
}

}  // namespace tovik::tools
