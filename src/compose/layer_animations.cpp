/*
 * Turns an overlay's entrance, exit, loop and keyframes into animations on its layer, to be
 * sampled later by the layer's `at`. Entrances and exits read the layer's position when called, so
 * it has to be placed first. Adding under a held key replaces that animation, which is why
 * entrance and exit parts have different keys. Loops and keyframe moves are additive and belong
 * after the plain animations, which would otherwise overwrite them while both act.
 */
#include "compose/layer_animations.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovik::Composer {

namespace {

constexpr double pi = std::numbers::pi;

// An entrance part: begin `at`, ease-out, no fill.
Animation inward(KeyPath path, double from, double to, double at, double duration, const char* key) {
    // Once the part is over the layer shows its model value again, so `to` has to equal that value
    // or the layer jumps.
    Animation a = Animation::basic(path, from, to, beginTime(at), duration, TimingFunction::easeOut());
    a.key = key;
    // Lets `at` leave this part out when the layer is asked for as already entered.
    a.entrance = true;
    return a;
}

// An exit part: ease-in, holding its final value.
Animation outward(KeyPath path, double from, double to, double begin, double duration, const char* key) {
    Animation a = Animation::basic(path, from, to, begin, duration, TimingFunction::easeIn());
    // Without this the layer would spring back to its model value, visible again, as soon as the
    // exit ended.
    a.fillsForwards = true;
    a.key = key;
    return a;
}

}  // namespace

void enter(Layer& layer, TextAnimation animation, double at, double duration) {
    const double x = layer.position.x, y = layer.position.y;
    switch (animation) {
    case TextAnimation::typewriter: return;
    case TextAnimation::flicker: {
        // Stands in for the plain fade, which has the same key and would replace it. A duration of
        // 0.4 makes it last 0.6 seconds, dark again at 0.21.
        Animation a = Animation::keyframes(KeyPath::opacity, {0, 1, 0, 1, 0.3, 1}, {0, 0.2, 0.35, 0.55, 0.75, 1},
                                           beginTime(at), 1.5 * duration);
        a.key = "entra";
        a.entrance = true;
        layer.add(std::move(a));
        return;
    }
    default: break;
    }
    layer.add(inward(KeyPath::opacity, 0, 1, at, duration, "entra"));
    switch (animation) {
    // Since y grows upwards, the smaller start value brings the layer in from below.
    case TextAnimation::rise: layer.add(inward(KeyPath::positionY, y - 80, y, at, duration, "move")); break;
    case TextAnimation::drop: layer.add(inward(KeyPath::positionY, y + 140, y, at, duration, "move")); break;
    case TextAnimation::slide: layer.add(inward(KeyPath::positionX, x - 320, x, at, duration, "move")); break;
    case TextAnimation::fromRight: layer.add(inward(KeyPath::positionX, x + 320, x, at, duration, "move")); break;
    case TextAnimation::zoomIn: layer.add(inward(KeyPath::scale, 0.3, 1, at, duration, "cresce")); break;
    case TextAnimation::zoomOut: layer.add(inward(KeyPath::scale, 2.2, 1, at, duration, "cresce")); break;
    case TextAnimation::bounce: {
        // The scale overshoots and settles over a longer time than the fade: for a duration of 0.5
        // it takes 0.7 seconds and peaks at 1.2 after 0.28.
        Animation a = Animation::keyframes(KeyPath::scale, {0.2, 1.2, 0.9, 1.05, 1}, {0, 0.4, 0.65, 0.85, 1},
                                           beginTime(at), 1.4 * duration);
        a.key = "quica";
        a.entrance = true;
        layer.add(std::move(a));
        break;
    }
    case TextAnimation::spin:
        layer.add(inward(KeyPath::rotationZ, -pi, 0, at, duration, "gira"));
        layer.add(inward(KeyPath::scale, 0.3, 1, at, duration, "cresce"));
        break;
    case TextAnimation::stretch: layer.add(inward(KeyPath::scaleX, 0.05, 1, at, duration, "estica")); break;
    default: break;
    }
}

void leave(Layer& layer, ExitAnimation animation, double end, double duration) {
    const double x = layer.position.x, y = layer.position.y;
    // An exit longer than the time before `end` begins at 0: end 0.3 and duration 0.5 would
    // otherwise give −0.2.
    const double begin = beginTime(std::max(end - duration, 0.0));
    if (animation == ExitAnimation::flicker) {
        Animation a = Animation::keyframes(KeyPath::opacity, {1, 0, 1, 0, 1, 0}, {0, 0.2, 0.4, 0.6, 0.8, 1}, begin,
                                           duration);
        a.fillsForwards = true;
        a.key = "sai";
        layer.add(std::move(a));
        return;
    }
    layer.add(outward(KeyPath::opacity, 1, 0, begin, duration, "sai"));
    switch (animation) {
    case ExitAnimation::drop: layer.add(outward(KeyPath::positionY, y, y - 120, begin, duration, "desce")); break;
    case ExitAnimation::rise: layer.add(outward(KeyPath::positionY, y, y + 120, begin, duration, "sobe")); break;
    case ExitAnimation::shrink: layer.add(outward(KeyPath::scale, 1, 0.1, begin, duration, "encolhe")); break;
    case ExitAnimation::grow: layer.add(outward(KeyPath::scale, 1, 2.2, begin, duration, "aumenta")); break;
    case ExitAnimation::slide: layer.add(outward(KeyPath::positionX, x, x + 400, begin, duration, "desliza")); break;
    case ExitAnimation::toLeft: layer.add(outward(KeyPath::positionX, x, x - 400, begin, duration, "desliza")); break;
    case ExitAnimation::spin:
        // Its own key, so that a spin entrance ("gira") is not replaced.
        layer.add(outward(KeyPath::rotationZ, 0, pi, begin, duration, "gira-sai"));
        layer.add(outward(KeyPath::scale, 1, 0.3, begin, duration, "encolhe"));
        break;
    case ExitAnimation::squash: layer.add(outward(KeyPath::scaleY, 1, 0.05, begin, duration, "achata")); break;
    default: break;
    }
}

void loop(Layer& layer, LoopAnimation animation, double from, double to) {
    // Written as a negation so that a NaN bound is turned away along with an empty or reversed
    // range.
    if (!(to > from)) return;
    struct Row {
        KeyPath path;
        double from, to, duration;
        bool reverses;
    };
    Row row;
    switch (animation) {
    case LoopAnimation::pulse: row = {KeyPath::scale, 0, 0.08, 0.5, true}; break;
    case LoopAnimation::wiggle: row = {KeyPath::rotationZ, -0.07, 0.07, 0.35, true}; break;
    case LoopAnimation::float_: row = {KeyPath::translationY, -10, 10, 1.1, true}; break;
    // The values are offsets, here as in the other rows: a layer at opacity 1 dips to 0.3 and
    // comes back.
    case LoopAnimation::blink: row = {KeyPath::opacity, 0, -0.7, 0.4, true}; break;
    case LoopAnimation::spin: row = {KeyPath::rotationZ, 0, -2 * pi, 2, false}; break;
    case LoopAnimation::shake: row = {KeyPath::translationX, -8, 8, 0.06, true}; break;
    default: return;
    }
    Animation a = Animation::basic(row.path, row.from, row.to, beginTime(from), row.duration);
    a.additive = true;
    a.autoreverses = row.reverses;
    // A reversing cycle goes there and back, so it counts twice the duration: over 3 seconds pulse
    // repeats 3 times, while spin makes 1.5 turns.
    a.repeatCount = float((to - from) / (row.reverses ? row.duration * 2 : row.duration));
    a.key = "loop";
    layer.add(std::move(a));
}

void show(Layer& layer, double from, double to) {
    // The model value hides the layer outside its window, and the constant animation lifts it to 1
    // inside. That animation has no key, so further windows can be added to the same layer.
    layer.opacity = 0;
    layer.add(Animation::basic(KeyPath::opacity, 1, 1, beginTime(from), to - from));
}

Layer& target(const Overlay& overlay, Layer& parent) {
    if (!overlay.opacity || !(*overlay.opacity < 1)) return parent;
    // The group covers the parent exactly, so whatever is added to it keeps the parent's
    // coordinates. The returned reference holds only until another sublayer is added to the
    // parent.
    Layer group = Layer::withFrame({0, 0, parent.size.width, parent.size.height});
    group.opacity = std::max(*overlay.opacity, 0.0);
    return parent.add(std::move(group));
}

void bounce(Layer& layer, double at, std::array<double, 3> values) {
    // The middle value is reached after 0.108 seconds. A second call on the same layer replaces
    // the first, as both use one key.
    Animation a = Animation::keyframes(KeyPath::scale, {values[0], values[1], values[2]}, {0, 0.6, 1}, beginTime(at),
                                       0.18);
    a.key = "pop";
    a.entrance = true;
    layer.add(std::move(a));
}

void move(Layer& layer, const std::vector<Keyframe>& keys, double from, double to,
          const std::function<KeyDelta(const Keyframe&)>& delta) {
    const double span = to - from;
    std::vector<const Keyframe*> kept;
    // Key times count from `from`, and keys past the span are dropped. The rest must rise in time,
    // because the first and last are taken as the ends below.
    for (const Keyframe& k : keys)
        if (k.t <= span) kept.push_back(&k);
    if (kept.size() < 2 || !(span > 0)) return;
    std::vector<double> times;
    std::vector<KeyDelta> values;
    for (const Keyframe* k : kept) {
        times.push_back(std::max(k->t / span, 0.0));
        values.push_back(delta(*k));
    }
    // The end values are held out to the edges of the span: keys at 1 and 3 seconds in a span of 4
    // give the times 0, 0.25, 0.75 and 1.
    if (times.front() > 0) {
        times.insert(times.begin(), 0);
        values.insert(values.begin(), values.front());
    }
    if (times.back() < 1) {
        times.push_back(1);
        values.push_back(values.back());
    }
    // One curve for each stretch between neighbouring values, so this has to come after the
    // padding.
    const std::vector<TimingFunction> easing(values.size() - 1, TimingFunction::easeInEaseOut());

    Animation shift;
    shift.path = KeyPath::translation;
    for (const KeyDelta& d : values) shift.values.push_back({d.dx, d.dy});
    shift.keyTimes = times;
    shift.timing = easing;
    shift.additive = true;
    shift.begin = beginTime(from);
    shift.duration = span;
    shift.key = "movimento";
    layer.add(shift);

    if (std::any_of(values.begin(), values.end(), [](const KeyDelta& d) { return d.scale != 1; })) {
        Animation grow = shift;
        grow.path = KeyPath::scale;
        grow.values.clear();
        // Being additive, the size is stored as its difference from 1: a scale of 1.5 adds 0.5 to
        // the layer's own.
        for (const KeyDelta& d : values) grow.values.push_back({d.scale - 1, 0});
        grow.key = "movimento-tamanho";
        layer.add(std::move(grow));
    }
}

}  // namespace tovik::Composer
