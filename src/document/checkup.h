#pragma once
// One finding of the publish checkup: whether it passes, its line, the advice
// shown when it fails and the automatic fix that can repair it, if any.
#include "document/project.h"

#include <optional>
#include <string>

namespace tovik {

struct Project::Check {
    enum class Fix { captions, silence, title, rhythm, cta, voice };

    bool ok = false;
    std::string title;
    std::string tip;
    std::optional<Fix> fix;
    friend bool operator==(const Check&, const Check&) = default;
};

}  // namespace tovik
