#pragma once
// How the scripted run reads its command line: flags are found anywhere, at
// their first occurrence, compared exactly; a value flag takes the argument
// after it. A value flag that is last, or followed by another flag, was
// written without its value: that ends the run with its sentence rather
// than taking the next flag as a language or a title. A value that is there
// but does not read counts as no value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// Whether an argument is written as a flag: "--" and a name.
bool isFlag(std::string_view argument);

// The argument after the first one equal to `flag`; none when there is no
// such argument. Throws TovikError "Falta o valor de <flag>." when the flag
// is last or the argument after it is a flag.
std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag);
// The `count` arguments after the first one equal to `flag`, with the same
// rule for each ("Faltam os valores de <flag>." when more than one is asked).
std::optional<std::vector<std::string>> flagValues(const std::vector<std::string>& args, std::string_view flag,
                                                   std::size_t count);

// Whether `args` ask for the high-quality export: "--qualidade alta" (or
// "--qualidade normal", the file sized for an upload). Throws TovikError
// naming both values for any other value, and the flag readers' sentence
// when it is missing.
bool highQualityFlag(const std::vector<std::string>& args);

// An optional "+" or "-" and decimal digits, the whole text, in the 64-bit range.
std::optional<std::int64_t> wholeNumber(std::string_view text);
// A number as the C library reads it in the C locale (point, optional
// exponent), the whole text and nothing around it; infinities and NaN are no
// number of seconds, so they read as none.
std::optional<double> decimalNumber(std::string_view text);

// The values a numeric flag takes, checked before any work: a value that is
// no number, or one outside [least, most], is refused with a sentence naming
// the flag and the range, never stored for the export to meet.
struct FlagRange {
    std::string_view flag;
    double least;
    double most;
    bool whole = false;     // a whole number
    std::string_view unit;  // "segundos", "graus"; empty for a bare number
};
// "O valor de --opacidade precisa ser um número de 0 a 1; recebeu -5."
std::string rangeSentence(const FlagRange& range, std::string_view given);
// Whether `value` reads as a number inside `range`.
bool inRange(const FlagRange& range, std::string_view value);
// Throws TovikError with rangeSentence for the first flag of `ranges`
// written in `args` whose value is not a number inside its range; the flag
// readers' sentence when a value is missing.
void checkRanges(const std::vector<std::string>& args, std::span<const FlagRange> ranges);

}  // namespace tovik
