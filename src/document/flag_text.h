#pragma once
// How the scripted run reads its command line: flags are found anywhere, at
// their first occurrence, compared exactly; a value flag takes the argument
// after it, whatever it holds, and has none when it is the last argument.
// A value that does not read counts as no value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// The argument after the first one equal to `flag`; none when there is no
// such argument or it is the last.
std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag);

// An optional "+" or "-" and decimal digits, the whole text, in the 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view text);
// A number as the C library reads it in the C locale (point, optional
// exponent), the whole text and nothing around it; infinities and NaN are no
// number of seconds, so they read as none.
std::optional<double> decimalNumber(std::string_view text);

}  // namespace tovik
