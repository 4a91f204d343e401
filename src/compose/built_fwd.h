#pragma once
// The build's result by name, for declarations that hold or pass one.

namespace tovik::Composer {
struct Built;
}
