#include "editor/caption_presets.h"

#include <algorithm>

namespace tovik {

std::optional<int> matchingPreset(const CaptionLook& look, const std::vector<CaptionPreset>& presets,
                                  const std::vector<std::string>& offered) {
    for (size_t i = 0; i < presets.size(); ++i) {
        CaptionStyle style = presets[i].style;
        style.y = look.style.y;
        style.x = look.style.x;
        if (!(style == look.style)) continue;
        if (presetFont(presets[i], offered) == look.font) return int(i);
    }
    return std::nullopt;
}

CaptionLook withPreset(const CaptionLook& look, const CaptionPreset& preset, const std::vector<std::string>& offered) {
    const double defaultHeight = CaptionStyle().y;
    CaptionLook result{preset.style, presetFont(preset, offered)};
    if (look.style.y != defaultHeight) result.style.y = look.style.y;
    result.style.x = look.style.x;
    return result;
}

}  // namespace tovik
