#pragma once
// How `--teste` reads its command line: flags are found anywhere, at their
// first occurrence, compared exactly; a value flag takes the argument after
// it, whatever it holds, and has none when it is the last argument. A value
// that does not read counts as no value. Pure, so it is tested alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// Whether the input is a saved project: its extension, case-sensitive.
bool isProjectPath(std::string_view path);

// The one action a saved project gets, the first that applies in this order.
struct TesteAction {
    enum class Kind { cover, autoCover, ai, range, whole };
    Kind kind = Kind::whole;
    double time = 0;                          // cover: timeline seconds
    std::optional<std::string> title;         // cover: the title laid over it
    std::pair<double, double> range{0, 0};    // range: start and end seconds
    std::optional<std::string> translateTo;   // "--traduzir": before the action
    friend bool operator==(const TesteAction&, const TesteAction&) = default;
};
TesteAction projectAction(const std::vector<std::string>& args);

// The sentence that refuses a range of a project `duration` seconds long, or
// none when it lies inside it.
std::optional<std::string> rangeProblem(std::pair<double, double> range, double duration);

}  // namespace tovik
