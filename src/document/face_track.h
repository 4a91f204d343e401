#pragma once
// A clip's face track made calm: raw face positions (one per sample, in time
// order) averaged with their neighbours and thinned to the points where the
// face really moved, so the crop does not shake with the detector's jitter.
#include "document/records.h"

#include <optional>
#include <span>
#include <vector>

namespace tovik::Reframe {

// Each point becomes the mean of itself and its neighbours (time kept); the
// first is kept, then each that moved more than 0.03 in x or y from the last
// kept one, then the last when it is later and moved more than 0.01. Fewer
// than two kept points give nothing: the clip is framed still.
std::optional<std::vector<FacePoint>> smooth(std::span<const FacePoint> points);

}  // namespace tovik::Reframe
