#pragma once
// The system's reason for a failed file operation (an errno value) as a short
// Portuguese phrase a user can act on: "o disco está cheio".
#include <string>

namespace tovik {

// Lowercase, without a final stop; a generic phrase for the rare values.
std::string systemReason(int error);

}  // namespace tovik
