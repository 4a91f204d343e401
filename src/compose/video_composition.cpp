/*
 * Looks up what applies at a tick: a layer's crop, if one has been set by then, and the
 * instruction covering it.
 */
#include "compose/video_composition.h"

namespace tovik::Composer {

std::optional<Rect> LayerInstruction::cropAt(Ticks t) const {
    if (crop.empty() || t < crop.entries().front().start) return std::nullopt;
    return crop.at(t, Rect{});
}

const Instruction* VideoComposition::instructionAt(Ticks t) const {
    for (const Instruction& i : instructions)
        if (i.range.contains(t)) return &i;
    // Ranges are half-open, so the final tick would otherwise match nothing.
    if (!instructions.empty() && t == instructions.back().range.end()) return &instructions.back();
    return nullptr;
}

}  // namespace tovik::Composer
