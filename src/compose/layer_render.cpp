#include "compose/layer_render.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

namespace {

// Opacities this small leave no trace in 8-bit pixels.
constexpr double kInvisible = 1.0 / 512;

void drawLayer(draw::Canvas& canvas, const Layer& layer, const draw::Matrix& parentToCanvas, double parentOpacity,
               double t, double scale) {
    const Layer::State s = layer.at(t);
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
        Image picture = s.strokeEnd < 1 ? layer.contents->image(scale, std::max(0.0, s.strokeEnd))
                                        : layer.contents->image(scale);
        if (!picture.empty()) {
            // Picture pixels run down from the top-left corner of the bounds.
            draw::Matrix pictureToLayer{1 / scale, 0, 0, -1 / scale, 0, layer.size.height};
            canvas.drawImage(picture, pictureToLayer.then(toCanvas), own);
        }
    }
    if (layer.borderColor)
        canvas.strokeRoundedBox({0, 0, layer.size.width, layer.size.height}, layer.cornerRadius, layer.borderWidth,
                                *layer.borderColor, toCanvas, own);
    for (const Layer& child : layer.sublayers) drawLayer(canvas, child, toCanvas, own, t, scale);

    if (layer.mask) {
        canvas.beginGroup();
        drawLayer(canvas, *layer.mask, toCanvas, 1, t, scale);
        canvas.endMaskedGroup(layer.blend, opacity);
    } else if (grouped) {
        canvas.endGroup(layer.blend, opacity);
    }
}

}  // namespace

void drawLayers(const Layer& root, double t, Image& canvas) {
    if (canvas.empty() || !(root.size.width > 0) || !(root.size.height > 0)) return;
    const double scale = canvas.width() / root.size.width;
    // Layer space has y up; the canvas has y down.
    const draw::Matrix flip{scale, 0, 0, -scale, 0, root.size.height * scale};
    // The root is the frame itself: only its opacity counts.
    const double opacity = std::min(root.at(t).opacity, 1.0);
    if (!(opacity > kInvisible)) return;
    draw::Canvas target(canvas);
    for (const Layer& child : root.sublayers) drawLayer(target, child, flip, opacity, t, scale);
}

}  // namespace tovik::Composer
