#pragma once
// The range of every numeric flag of the scripted run, in one table, and
// the check of the command line against it (and of the format's names),
// made before any step: an out-of-range value is refused with its flag and
// range rather than stored for the export to meet.
#include "document/flag_text.h"

#include <string>
#include <vector>

namespace tovik::featurerun {

// The scripted run's numeric flags with the values each takes.
const std::vector<FlagRange>& flagRanges();

// Throws TovikError naming the flag and what it takes for the first value
// of `args` outside its range, or a `--formato` that names no format.
void checkFlagValues(const std::vector<std::string>& args);

}  // namespace tovik::featurerun
