#pragma once
// The movements every overlay builder gives its layers: entrance, exit,
// repeating loop, visibility window, overlay opacity group, scale pop and
// keyframe motion. Each adds animations under fixed keys to a layer already
// sized and placed (entrances and exits read its position when called).
// Times are timeline seconds; a begin time of 0 is written as
// kBeginTimeAtZero. Entrances have no fill; exits hold their last value.
#include "compose/layer.h"
#include "document/enums.h"
#include "document/overlay.h"

#include <array>
#include <functional>
#include <vector>

namespace tovik::Composer {

// Fades the layer in over `duration` from `at`, with the movement of
// `animation` (typewriter adds nothing; flicker lasts 1.5 × and bounce
// 1.4 × the duration).
void enter(Layer& layer, TextAnimation animation, double at, double duration);
// Takes the layer out over the `duration` that ends at `end` (starting no
// earlier than 0), holding the final state afterwards.
void leave(Layer& layer, ExitAnimation animation, double end, double duration);
// Repeats the loop's additive movement from `from` until `to`; a fractional
// last cycle stops part-way. An empty or reversed span adds nothing.
void loop(Layer& layer, LoopAnimation animation, double from, double to);
// Makes the layer visible only from `from` to `to`: its own opacity is 0
// and an opacity of 1 holds over the span. An empty or reversed span leaves
// it invisible.
void show(Layer& layer, double from, double to);
// The layer an overlay's layers go into: a group at the overlay's opacity
// added to `parent` when that is below 1, else `parent` itself.
Layer& target(const Overlay& overlay, Layer& parent);
// A scale pop of 0.18 s at `at` through the three values.
void bounce(Layer& layer, double at, std::array<double, 3> values);

// The offset (dx, dy) and scale of a keyframe, measured from where the
// layer was placed.
struct KeyDelta {
    double dx = 0;
    double dy = 0;
    double scale = 1;
};
// Moves the layer through the keys whose time falls within the span
// [from, to], eased between them, holding the first and last; fewer than two
// such keys, or an empty span, add nothing.
void move(Layer& layer, const std::vector<Keyframe>& keys, double from, double to,
          const std::function<KeyDelta(const Keyframe&)>& delta);

}  // namespace tovik::Composer
