#pragma once
// Which collapsible groups of the whole-video inspector are open, kept as
// one text of titles joined by ",". The text is the only state: the set is
// read from it on every use, and a toggle rewrites it in sorted order,
// keeping titles that name no group (a newer version's group survives an
// older one's rewrite).
#include <set>
#include <string>
#include <string_view>

namespace tovik {

// What an empty settings file means: these three open.
inline constexpr std::string_view defaultOpenGroups = "Visual,Formato e enquadramento,Legendas";

// The titles in `stored`: split at ",", empty pieces dropped, spaces kept
// (" Visual" is not "Visual"), repeats counted once.
std::set<std::string> openedGroups(std::string_view stored);

// `stored` after a click on the header of `title`: removed when the header
// was drawn open, added otherwise; all titles sorted by their bytes (code
// point order) and joined by "," with no spaces.
std::string toggledGroups(std::string_view stored, const std::string& title, bool wasOpen);

}  // namespace tovik
