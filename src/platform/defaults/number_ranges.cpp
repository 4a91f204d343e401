/*
 * Finds a setting's row by exact key and clamps the value; NaN is tested first because std::clamp
 * would return it unchanged.
 */
#include "platform/defaults/number_ranges.h"

#include <algorithm>
#include <cmath>

namespace tovik {

double withinRange(std::string_view key, double value) {
    for (const NumberRange& range : kNumberRanges)
        if (range.key == key) return std::isnan(value) ? range.least : std::clamp(value, range.least, range.most);
    return value;
}

}  // namespace tovik
