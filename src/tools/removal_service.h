#pragma once
// The composition's video processing backed by object removal: a file with
// usable removals plays as its processed copy.
#include "compose/services.h"

#include <memory>

namespace tovik::tools::removal {

class RemovalProcessing : public Composer::VideoProcessing {
public:
    std::vector<Remocao> validas(const std::vector<Remocao>& removals) override;
    // The processed copy, rendered when missing; a copy that cannot be made
    // throws its sentence.
    Url removed(const Url& video, const std::vector<Remocao>& removals) override;
    // The copy of the part [from, to] only, rendered when missing.
    std::optional<Part> backdrop(const Url& video, const Background& background, double from, double to) override;
};

// `services` with removals (and background replacement) processed here.
Composer::Services withProcessing(Composer::Services services);

}  // namespace tovik::tools::removal
