/*
 * Recognises which preset a caption look equals by comparing styles, then fonts.
 */
#include "editor/caption_presets.h"

#include <algorithm>

namespace tovik {

std::optional<int> matchingPreset(const CaptionLook& look, const std::vector<CaptionPreset>& presets,
                                  const std::vector<std::string>& offered) {
    for (size_t i = 0; i < presets.size(); ++i) {
        CaptionStyle style = presets[i].style;
        // Only this copy takes the look's position, so a moved caption still matches its preset.
        style.y = look.style.y;
        style.x = look.style.x;
        if (!(style == look.style)) continue;
        if (presetFont(presets[i], offered) == look.font) return int(i);
    }
    return std::nullopt;
}

}  // namespace tovik
