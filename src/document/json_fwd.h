#pragma once
// The JSON value type by name only, for declarations that hold or pass one;
// the library itself is included where values are built or read.
#include <nlohmann/json_fwd.hpp>

namespace tovik {
using Json = nlohmann::ordered_json;
}
