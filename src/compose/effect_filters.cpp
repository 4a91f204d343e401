/*
 * Fixes each effect spec's filter at its on value and collects them in spec order.
 */
#include "compose/effect_filters.h"

namespace tovik::Composer {

std::vector<Filter> effectFilters(VideoEffect effect, const Size& size) {
    std::vector<Filter> out;
    for (EffectSpec& spec : effectSpecs(effect, size)) {
        // Must come before the move, which gives the filter away.
        spec.filter.set(spec.key, spec.on);
        out.push_back(std::move(spec.filter));
    }
    return out;
}

}  // namespace tovik::Composer
