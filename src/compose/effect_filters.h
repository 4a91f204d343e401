#pragma once
// An effect drawn on a still, for previews (the effect gallery, the
// ready-made edit cards): the effect's filters at full strength.
#include "compose/filters.h"
#include "document/enums.h"
#include "document/geometry.h"

#include <vector>

namespace tovik::Composer {

// The filters of `effect` at their on values on a still of `size`, in their
// listed order; empty for effects that move or draw on the stage instead.
std::vector<Filter> effectFilters(VideoEffect effect, const Size& size);

}  // namespace tovik::Composer
