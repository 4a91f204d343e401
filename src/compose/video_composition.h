#pragma once
// How the composition's video tracks become frames: per track a layer
// instruction (transform from the track's natural pixels into the render
// frame, crop in natural pixels, opacity, each set along time), and the
// timeline cut into instructions that each stack some layers, the first one
// on top. Render space has its origin top-left with y down.
#include "compose/geometry.h"
#include "compose/ramps.h"
#include "compose/time_base.h"

#include <optional>
#include <vector>

namespace tovik::Composer {

struct LayerInstruction {
    int trackID = 0;
    Ramps<AffineTransform> transform;  // identity before the first setting
    Ramps<Rect> crop;                  // no crop before the first setting
    Ramps<double> opacity;             // 1 before the first setting

    AffineTransform transformAt(Ticks t) const { return transform.at(t, AffineTransform{}); }
    std::optional<Rect> cropAt(Ticks t) const;
    double opacityAt(Ticks t) const { return opacity.at(t, 1.0); }
};

struct Instruction {
    TimeRange range;
    std::vector<int> layers;  // indices into VideoComposition::layers, top first
};

struct VideoComposition {
    Size renderSize;
    FrameRate frameRate{30, 1};  // one frame lasts 1/rate
    // Colour is BT.709 primaries, transfer and matrix throughout; nothing to choose.
    std::vector<LayerInstruction> layers;
    std::vector<Instruction> instructions;

    // The instruction covering `t`; the last one also covers its own end.
    const Instruction* instructionAt(Ticks t) const;
};

}  // namespace tovik::Composer
