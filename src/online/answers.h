#pragma once
// Field lists of the backend's small answers that several clients share.
#include "document/fields.h"

#include <optional>
#include <string>
#include <tuple>

namespace tovik::online {

// A function that refused says why in "error"; any other shape is no refusal.
struct Recusa {
    std::optional<std::string> error;

    static constexpr auto fields() { return std::tuple{coding::field("error", &Recusa::error)}; }
};

// A row answer of the REST interface: the new row's id.
struct LinhaNova {
    std::string id;

    static constexpr auto fields() { return std::tuple{coding::field("id", &LinhaNova::id)}; }
};

}  // namespace tovik::online
