#include "compose/stage.h"

#include "compose/animation.h"
#include "compose/frame_furniture.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tovik::Composer {

namespace {

// Visible only over [from, to]: model opacity 0 and an opacity held at 1.
void between(Layer& layer, double from, double to) {
    layer.opacity = 0;
    Animation a = Animation::basic(KeyPath::opacity, 1, 1, beginTime(from), to - from);
    a.key = "entre";
    layer.add(std::move(a));
}

// Repeated from `from` for the span, as a fractional count.
Animation repeated(Animation a, double from, double to) {
    a.begin = beginTime(from);
    a.repeatCount = float((to - from) / a.duration);
    return a;
}

void letterbox(Layer& c, double from, double to) {
    const double W = c.size.width, H = c.size.height, m = 0.12 * H;
    const double u = std::min((to - from) / 3, 0.35);
    for (double side : {-1.0, 1.0}) {  // the bottom bar, then the top one
        Layer bar = Layer::withFrame({0, side < 0 ? 0 : H - m, W, m});
        bar.background = draw::Color::black();
        Animation in = Animation::keyframes(KeyPath::translationY, {side * m, 0}, {0, 1}, beginTime(from), u);
        in.fillsForwards = true;
        bar.add(std::move(in));
        Animation out = Animation::basic(KeyPath::translationY, 0, side * m, beginTime(to - u), u);
        out.fillsForwards = true;
        out.key = "sai";
        bar.add(std::move(out));
        c.add(std::move(bar));
    }
}

void strobe(Layer& c, double from, double to) {
    Layer flash = Layer::withFrame({0, 0, c.size.width, c.size.height});
    flash.background = draw::Color::white();
    flash.opacity = 0;
    Animation a = Animation::keyframes(KeyPath::opacity, {0.65, 0, 0}, {0, 0.35, 1}, 0, 0.2);
    a.discrete = true;
    flash.add(repeated(std::move(a), from, to));
    c.add(std::move(flash));
}

void lightLeak(Layer& c, double from, double to) {
    const double W = c.size.width, H = c.size.height;
    Layer leak = Layer::withFrame({-0.5 * W, 0, 1.6 * W, H});
    leak.contents = std::make_shared<GradientContents>(
        leak.size, std::vector<draw::Color>{{1, 0.45, 0.1, 0.85}, {1, 0.8, 0.5, 0.55}, {0, 0, 0, 0}, {1, 0.3, 0.4, 0.4}});
    leak.blend = draw::Blend::screen;
    Animation a = Animation::keyframes(KeyPath::translationX, {0, 0.45 * W, 0}, {}, beginTime(from), std::max(to - from, 0.1));
    a.fillsForwards = true;
    leak.add(std::move(a));
    c.add(std::move(leak));
}

}  // namespace

OverlayTree stage(const Project& project) {
    const Size size = project.size();
    OverlayTree tree;
    tree.root = Layer::withFrame({0, 0, size.width, size.height});
    double start = 0;
    for (const Clip& clip : project.clips) {
        const double from = start, to = start + clip.duration();
        start = to;
        if (!clip.effect) continue;
        void (*make)(Layer&, double, double) = nullptr;
        switch (*clip.effect) {
        case VideoEffect::letterbox: make = letterbox; break;
        case VideoEffect::strobe: make = strobe; break;
        case VideoEffect::lightLeak: make = lightLeak; break;
        default: break;
        }
        if (!make) continue;
        Layer container = Layer::withFrame({0, 0, size.width, size.height});
        make(container, from, to);
        between(container, from, to);
        tree.root.add(std::move(container));
    }
    return tree;
}

}  // namespace tovik::Composer
