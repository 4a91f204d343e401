/*
 * Places overlay layers and works out how they look at a given time. Keyed animations gather on a
 * layer, `at` folds those acting at the time into a copy of the model values, and `toParent` turns
 * that copy into a matrix. The order of adding decides the outcome, since a later plain animation
 * overwrites what earlier ones gave.
 */
#include "compose/layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tovik::Composer {

Image Contents::part(double scale, double strokeEnd, const PictureArea& area) const {
    const Image whole = strokeEnd < 1 ? image(scale, strokeEnd) : image(scale);
    const int x0 = std::clamp(area.x, 0, whole.width()), y0 = std::clamp(area.y, 0, whole.height());
    // With x0 and y0 as lower bounds, an area wholly outside the picture collapses to nothing
    // instead of going negative.
    const int x1 = std::clamp(area.x + area.width, x0, whole.width()), y1 = std::clamp(area.y + area.height, y0, whole.height());
    if (area.empty() || x1 == x0 || y1 == y0) return {};
    // The result keeps the size asked for even where the area overhangs: x = −10 and width 30 on a
    // 100 pixel wide picture copies 20 pixels, starting at column 10.
    Image out(area.width, area.height);
    for (int y = y0; y < y1; ++y)
        std::memcpy(out.row(y - area.y) + 4 * (x0 - area.x), whole.row(y) + 4 * x0, std::size_t(x1 - x0) * 4);
    return out;
}

Layer Layer::withFrame(const Rect& frame) {
    Layer l;
    l.setFrame(frame);
    return l;
}

Rect Layer::frame() const {
    return {position.x - size.width / 2, position.y - size.height / 2, size.width, size.height};
}

void Layer::setFrame(const Rect& frame) {
    size = {frame.width, frame.height};
    position = {frame.midX(), frame.midY()};
}

void Layer::add(Animation a) {
    // Animations without a key are never replaced, so several can act on one layer.
    if (!a.key.empty())
        std::erase_if(animations, [&](const Animation& held) { return held.key == a.key; });
    animations.push_back(std::move(a));
}

Layer& Layer::add(Layer child) {
    sublayers.push_back(std::move(child));
    return sublayers.back();
}

const Animation* Layer::animation(const std::string& key) const {
    for (const Animation& a : animations)
        if (a.key == key) return &a;
    return nullptr;
}

Layer::State Layer::at(double t, bool entered) const {
    State s{opacity, position.x, position.y, scaleX, scaleY, rotation, translationX, translationY, 1};
    for (const Animation& a : animations) {
        if (entered && a.entrance) continue;
        std::optional<AnimationValue> v = a.valueAt(t);
        if (!v) continue;
        // On a scale of 1, an additive 0.08 gives 1.08, while a plain 0.08 gives 0.08.
        auto put = [&](double& field, double value) { field = a.additive ? field + value : value; };
        switch (a.path) {
        case KeyPath::opacity: put(s.opacity, v->x); break;
        case KeyPath::positionX: put(s.positionX, v->x); break;
        case KeyPath::positionY: put(s.positionY, v->x); break;
        case KeyPath::scale: put(s.scaleX, v->x), put(s.scaleY, v->x); break;
        case KeyPath::scaleX: put(s.scaleX, v->x); break;
        case KeyPath::scaleY: put(s.scaleY, v->x); break;
        case KeyPath::rotationZ: put(s.rotation, v->x); break;
        case KeyPath::translation: put(s.translationX, v->x), put(s.translationY, v->y); break;
        case KeyPath::translationX: put(s.translationX, v->x); break;
        case KeyPath::translationY: put(s.translationY, v->x); break;
        case KeyPath::strokeEnd: put(s.strokeEnd, v->x); break;
        }
    }
    return s;
}

std::size_t Layer::count() const {
    std::size_t n = 1;
    for (const Layer& l : sublayers) n += l.count();
    return n;
}

draw::Matrix toParent(const Layer& layer, const Layer::State& s) {
    const double c = std::cos(s.rotation), sn = std::sin(s.rotation);
    draw::Matrix m;
    m.xx = c * s.scaleX;
    m.yx = sn * s.scaleX;
    m.xy = -sn * s.scaleY;
    m.yy = c * s.scaleY;
    const double hx = layer.size.width / 2, hy = layer.size.height / 2;
    // Taking off the transformed half size keeps the centre in place under rotation and scale: a
    // 100 by 50 layer at scale 2 is moved back by 100 and 50.
    m.x0 = s.positionX + s.translationX - (m.xx * hx + m.xy * hy);
    m.y0 = s.positionY + s.translationY - (m.yx * hx + m.yy * hy);
    return m;
}

}  // namespace tovik::Composer
