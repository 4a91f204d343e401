#pragma once
// The named groups in which the galleries offer the clip effects and the
// transitions, each in its fixed order, and the symbols drawn over a few
// effects' thumbnails. Every case of either enumeration is in exactly one
// group.
#include "document/enums.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tovik {

template <class E>
struct EnumGroup {
    std::string_view name;
    std::vector<E> items;
};

// "Básicos", "Cor", "Retrô", "Luz", "Distorção", "Movimento", "Cinema".
const std::vector<EnumGroup<VideoEffect>>& videoEffectGroups();
// The symbol drawn over an effect's thumbnail, for the eight that have one.
std::optional<std::string_view> effectSymbol(VideoEffect effect);
// "Básicas", "Movimento", "Cortinas", "Glitch".
const std::vector<EnumGroup<Transition>>& transitionGroups();

}  // namespace tovik
