#pragma once
// The manual page (roff, section 1), written from the same table as the
// usage text that --help prints, so the two list the same options.
#include <string>
#include <string_view>

namespace tovik {

std::string manPage(std::string_view version);

}  // namespace tovik
