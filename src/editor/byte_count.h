#pragma once
// A file size as the Brazilian reader expects it in a message: decimal
// units (1 KB = 1,000 bytes, as file managers count), a decimal comma.
#include <cstdint>
#include <string>

namespace tovik {

// "0 bytes", "1 byte", "999 bytes", "12 KB", "1,2 MB", "1,2 GB", "3,4 TB".
// A value that rounds up to 1,000 of a unit reads in the next one.
std::string byteCount(std::uint64_t bytes);

}  // namespace tovik
