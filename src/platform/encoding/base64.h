#pragma once
// Base64 of RFC 4648: the standard alphabet, always padded, no line breaks.
#include <optional>
#include <string>
#include <string_view>

namespace tovik::base64 {

std::string encoded(std::string_view bytes);

// The bytes of a strict base64 text: the standard alphabet only, a length
// that is a multiple of four, and '=' only as the last one or two
// characters. Anything else (line breaks included) is nullopt.
std::optional<std::string> decoded(std::string_view text);

}  // namespace tovik::base64
