#pragma once
// Readers and builders the later steps share: flag values that read only
// when they make a storable value (a whole number only when it fits the
// field it is stored in; `Inputs::number` already refuses what is not
// finite), and a fresh overlay anchored at a source moment.
#include "document/enum_table.h"
#include "document/overlay.h"
#include "document/project.h"
#include "featurerun/run.h"

#include <climits>
#include <optional>
#include <string_view>

namespace tovik::featurerun::late {

inline std::optional<int> smallWhole(const Inputs& in, std::string_view flag) {
    auto value = in.whole(flag);
    if (!value || *value < INT_MIN || *value > INT_MAX) return std::nullopt;
    return int(*value);
}

// The case whose stored text is the flag's value, exactly.
template <class E>
std::optional<E> named(const Inputs& in, std::string_view flag) {
    auto value = in.arg(flag);
    if (!value) return std::nullopt;
    return fromRawValue<E>(*value);
}

// A new overlay at `at` with the run's default placement; every field the
// caller does not set stays unset.
inline Overlay anchored(Overlay::Kind kind, const Project::SourcePoint& at, double duration) {
    Overlay o;
    o.kind = kind;
    o.sourceStart = at.time;
    o.file = at.file;
    o.duration = duration;
    o.text.clear();
    o.y = 0.75;
    o.scale = 1.25;
    o.mediaStart = 0;
    return o;
}

}  // namespace tovik::featurerun::late
