#pragma once
// The overlay layer tree: plain layers with geometry, opacity, a transform
// made of translation, rotation and scale, a background with rounded
// corners, drawn contents, a blend mode, a mask and sublayers, each moved
// by its animations on the composition clock.
//
// Layer space has its origin at the bottom-left corner and y growing upwards
// (render pixels). A layer's bounds start at (0, 0); its `position` is where
// the centre of its bounds lies in the parent, and its transform turns and
// scales about that centre:
//   parent point = position + translation + rotate(scale(p − centre)).
// Layers are values: a tree is built once per build and only read after.
#include "compose/animation.h"
#include "compose/geometry.h"
#include "platform/draw/canvas.h"
#include "platform/draw/color.h"
#include "platform/image/image.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

// A rectangle of whole pixels of a contents picture, from its top-left corner.
struct PictureArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
};

// What a layer shows inside its bounds, drawn on demand at a pixel scale
// and kept, so that frames only place it. Its top-left pixel lies at the
// top-left corner of the bounds; one pixel is 1/scale of a layer unit.
class Contents {
public:
    virtual ~Contents() = default;
    virtual Image image(double scale) const = 0;
    // The picture with only the first `strokeEnd` (0 to 1) of its line drawn;
    // contents that are no line ignore it.
    virtual Image image(double scale, double strokeEnd) const {
        (void)strokeEnd;
        return image(scale);
    }
    // Only `area` of that picture, drawn anew and not kept: what a frame
    // shows of a layer far larger than the frame. Contents that can grow
    // without bound (shapes, pictures) draw the area alone; the default
    // copies it out of the whole picture.
    virtual Image part(double scale, double strokeEnd, const PictureArea& area) const;
};

struct Layer {
    Size size;
    Point position;
    double opacity = 1;
    double rotation = 0;  // radians about z, counter-clockwise in layer space
    double scaleX = 1;
    double scaleY = 1;
    double translationX = 0;
    double translationY = 0;
    std::optional<draw::Color> background;
    double cornerRadius = 0;
    std::optional<draw::Color> borderColor;  // drawn inside the bounds over the contents
    double borderWidth = 0;
    std::shared_ptr<const Contents> contents;
    draw::Blend blend = draw::Blend::normal;  // how the layer and its sublayers land on what lies below
    std::shared_ptr<const Layer> mask;        // its opaque parts, in this layer's bounds, let the layer show
    std::vector<Animation> animations;        // in the order added; later ones win
    std::vector<Layer> sublayers;             // bottom first
    std::string owner;                        // the overlay it draws (its id), on each overlay's top layers

    // A layer whose frame in its parent is `frame`.
    static Layer withFrame(const Rect& frame);
    // The frame in the parent, transform left out.
    Rect frame() const;
    void setFrame(const Rect& frame);

    // Adds `a`, first removing an animation held under the same key.
    void add(Animation a);
    // Puts `child` on top of the sublayers and returns it; the reference
    // holds until the next sublayer is added here.
    Layer& add(Layer child);
    // The animation held under `key`, if any.
    const Animation* animation(const std::string& key) const;

    // The animatable values at timeline time `t`: the model values, then each
    // acting animation in order, set or added.
    struct State {
        double opacity = 1;
        double positionX = 0;
        double positionY = 0;
        double scaleX = 1;
        double scaleY = 1;
        double rotation = 0;
        double translationX = 0;
        double translationY = 0;
        double strokeEnd = 1;
    };
    // `entered`: the entrance animations left out.
    State at(double t, bool entered = false) const;

    // This layer and every layer below it.
    std::size_t count() const;
};

// The map from a layer's own space to its parent's at state `s`.
draw::Matrix toParent(const Layer& layer, const Layer::State& s);

}  // namespace tovik::Composer
