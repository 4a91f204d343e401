#pragma once
// What `--teste` makes of its command line (the flag readers are the
// document's, shared with the scripted run): whether the input is a saved
// project, and the one action a saved project gets. Pure, so it is tested alone.
#include "document/flag_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik {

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
// Throws the flag readers' TovikError for a value flag written without its
// value, and TovikError naming the flag for a cover time that is no number of
// seconds, 0 or more, or a range whose values are no numbers.
TesteAction projectAction(const std::vector<std::string>& args);

// The shortest range exported, in seconds.
inline constexpr double kShortestRange = 0.1;

// The sentence that refuses a range of a project `duration` seconds long, or
// none when it lies inside it and lasts kShortestRange at least.
std::optional<std::string> rangeProblem(std::pair<double, double> range, double duration);

// The sentence that refuses a cover time past the end of a project
// `duration` seconds long, or none.
std::optional<std::string> coverProblem(double time, double duration);

}  // namespace tovik
