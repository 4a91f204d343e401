#pragma once
// Caption presets as this computer can draw them: a preset font the machine
// does not offer is drawn, and recognised, as the system font. The offered
// families are an argument so the rules do not depend on installed fonts.
#include "document/caption_style.h"
#include "document/edits.h"  // withPreset

#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The first preset equal to `look` once its position (`x`, `y`) is taken
// from `look`, with the font it brings here.
std::optional<int> matchingPreset(const CaptionLook& look, const std::vector<CaptionPreset>& presets,
                                  const std::vector<std::string>& offered);

}  // namespace tovik
