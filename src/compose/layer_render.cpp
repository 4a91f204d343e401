#include "compose/layer_render.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tovik::Composer {

namespace {

// Opacities this small leave no trace in 8-bit pixels.
constexpr double kInvisible = 1.0 / 512;
// Contents whose picture would hold more than this many frames' worth of
// pixels are drawn only where they meet the frame, each frame anew: sizes
// and keyframe scales multiply, and a layer far past the frame must not cost
// more memory than the frame does.
constexpr double kWholeFrames = 2;

struct DrawTarget {
    draw::Canvas& canvas;
    double width;   // canvas pixels
    double height;
    std::string_view entered;  // the overlay drawn without its entrance
};

std::optional<draw::Matrix> invertedMatrix(const draw::Matrix& m) {
    const double det = m.xx * m.yy - m.xy * m.yx;
    if (!(std::abs(det) > 1e-12) || !std::isfinite(det)) return std::nullopt;
    const double xx = m.yy / det, xy = -m.xy / det, yx = -m.yx / det, yy = m.xx / det;
    return draw::Matrix{xx, yx, xy, yy, -(xx * m.x0 + xy * m.y0), -(yx * m.x0 + yy * m.y0)};
}

// Picture pixels (down from the top-left corner of the bounds) to canvas pixels.
draw::Matrix pictureToCanvas(const Layer& layer, double scale, const draw::Matrix& toCanvas) {
    return draw::Matrix{1 / scale, 0, 0, -1 / scale, 0, layer.size.height}.then(toCanvas);
}

// The pixels of a picture `width` × `height` that land on the canvas through `m`.
PictureArea visibleArea(const draw::Matrix& m, double width, double height, const DrawTarget& target) {
    const auto back = invertedMatrix(m);
    if (!back) return {};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const std::pair<double, double> corners[] = {{0, 0}, {target.width, 0}, {0, target.height}, {target.width, target.height}};
    for (const auto& [cx, cy] : corners) {
        const double x = back->xx * cx + back->xy * cy + back->x0, y = back->yx * cx + back->yy * cy + back->y0;
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // A pixel of margin for the smoothing at the frame's edge.
    x0 = std::max(std::floor(x0) - 1, 0.0), y0 = std::max(std::floor(y0) - 1, 0.0);
    x1 = std::min(std::ceil(x1) + 1, width), y1 = std::min(std::ceil(y1) + 1, height);
    if (!(x1 > x0) || !(y1 > y0)) return {};
    return {int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
}

// Draws the part of a large layer's contents that the canvas shows, at no
// more pixels than the canvas gives it.
void drawPart(const DrawTarget& target, const Layer& layer, const Layer::State& s, const draw::Matrix& toCanvas,
              double scale, double opacity) {
    const double most = kWholeFrames * target.width * target.height;
    // A layer shown smaller than its pixels is drawn at the smaller scale.
    const draw::Matrix m = pictureToCanvas(layer, scale, toCanvas);
    const double stretch = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    if (!(stretch > 0) || !std::isfinite(stretch)) return;
    double r = scale * std::min(1.0, stretch);
    PictureArea area;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const double w = std::ceil(layer.size.width * r), h = std::ceil(layer.size.height * r);
        area = visibleArea(pictureToCanvas(layer, r, toCanvas), w, h, target);
        if (area.empty()) return;
        const double pixels = double(area.width) * area.height;
        if (pixels <= most) break;
        // Skewed far enough that the frame still asks for too much: coarser.
        r *= std::sqrt(most / pixels) * 0.99;
        if (attempt == 1) return;
    }
    const Image picture = layer.contents->part(r, std::clamp(s.strokeEnd, 0.0, 1.0), area);
    if (picture.empty()) return;
    target.canvas.drawImage(picture,
                            draw::Matrix::translation(area.x, area.y).then(pictureToCanvas(layer, r, toCanvas)), opacity);
}

void drawLayer(const DrawTarget& target, const Layer& layer, const draw::Matrix& parentToCanvas, double parentOpacity,
               double t, double scale, bool entered) {
    draw::Canvas& canvas = target.canvas;
    entered = entered || (!target.entered.empty() && layer.owner == target.entered);
    const Layer::State s = layer.at(t, entered);
    const double opacity = parentOpacity * std::min(s.opacity, 1.0);
    if (!(opacity > kInvisible)) return;
    const draw::Matrix toCanvas = toParent(layer, s).then(parentToCanvas);
    const bool grouped = layer.blend != draw::Blend::normal || layer.mask;
    // In a group the layer draws at full strength; the group takes the opacity.
    const double own = grouped ? 1 : opacity;
    if (grouped) canvas.beginGroup();

    if (layer.background)
        canvas.fillRoundedBox({0, 0, layer.size.width, layer.size.height}, layer.cornerRadius, *layer.background,
                              toCanvas, own);
    if (layer.contents) {
        const double pixels = std::ceil(layer.size.width * scale) * std::ceil(layer.size.height * scale);
        if (!(pixels <= kWholeFrames * target.width * target.height)) {
            drawPart(target, layer, s, toCanvas, scale, own);
        } else {
            Image picture = s.strokeEnd < 1 ? layer.contents->image(scale, std::max(0.0, s.strokeEnd))
                                            : layer.contents->image(scale);
            if (!picture.empty()) canvas.drawImage(picture, pictureToCanvas(layer, scale, toCanvas), own);
        }
    }
    if (layer.borderColor)
        canvas.strokeRoundedBox({0, 0, layer.size.width, layer.size.height}, layer.cornerRadius, layer.borderWidth,
                                *layer.borderColor, toCanvas, own);
    for (const Layer& child : layer.sublayers) drawLayer(target, child, toCanvas, own, t, scale, entered);

    if (layer.mask) {
        canvas.beginGroup();
        drawLayer(target, *layer.mask, toCanvas, 1, t, scale, entered);
        canvas.endMaskedGroup(layer.blend, opacity);
    } else if (grouped) {
        canvas.endGroup(layer.blend, opacity);
    }
}

}  // namespace

void drawLayers(const Layer& root, double t, Image& canvas, std::string_view entered) {
    if (canvas.empty() || !(root.size.width > 0) || !(root.size.height > 0)) return;
    const double scale = canvas.width() / root.size.width;
    // Layer space has y up; the canvas has y down.
    const draw::Matrix flip{scale, 0, 0, -scale, 0, root.size.height * scale};
    // The root is the frame itself: only its opacity counts.
    const double opacity = std::min(root.at(t).opacity, 1.0);
    if (!(opacity > kInvisible)) return;
    draw::Canvas drawn(canvas);
    const DrawTarget target{drawn, double(canvas.width()), double(canvas.height()), entered};
    for (const Layer& child : root.sublayers) drawLayer(target, child, flip, opacity, t, scale, false);
}

}  // namespace tovik::Composer
