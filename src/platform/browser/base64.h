#pragma once
// Base64 (RFC 4648, with padding) for data addresses and the protocol's
// binary answers.
#include <string>
#include <string_view>

namespace tovik::browser {

std::string base64(std::string_view bytes);
// Throws TovikError when the text is not base64.
std::string unbase64(std::string_view text);

}  // namespace tovik::browser
