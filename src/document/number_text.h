#pragma once
// Times and numbers in the Brazilian form, written by our own code so they do
// not depend on which C locales the machine has.
#include <string>

namespace tovik {

// Seconds as minutes, ":" and seconds with one decimal after a comma:
// 65.3 reads "1:05,3". Minutes keep counting past 59 (no hour field).
// Negative and NaN read as 0; a remainder that rounds to 60,0 carries into
// the minutes, so 59.97 reads "1:00,0".
std::string clock(double seconds);

// `value` with exactly `decimals` decimals, a decimal comma, no grouping.
std::string decimal(double value, int decimals);

// `value` as "%g" writes it (no trailing zeros), with a decimal comma:
// 0.25 reads "0,25", 2 reads "2".
std::string shortDecimal(double value);

// A speed or scale factor: 0.25 reads "0,25×".
std::string factorText(double value);

// Numbers a machine reads (prompts, keys, file names, filter options) are
// written with a point whatever locale the desktop gave the process.
// `value` with exactly `decimals` decimals: pointDecimal(12.44, 1) is "12.4".
std::string pointDecimal(double value, int decimals);
// The shortest text that reads back as `value`: 0.1 is "0.1", 2 is "2".
std::string pointNumber(double value);

}  // namespace tovik
