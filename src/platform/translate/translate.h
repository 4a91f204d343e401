#pragma once
// On-device translation and language guessing: Apertium's installed pairs
// (run as child processes, text on standard input) and CLD2. Nothing leaves
// the machine.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::translate {

// The language code ("pt", "es", "en", …) of most of `text`, or nothing when
// it cannot be told.
std::optional<std::string> dominantLanguage(std::string_view text);

// The Apertium modes that take language `from` to `to`, in order (pt→en goes
// through Spanish); empty when a needed pair is not installed. Codes are the
// language part of an identifier ("pt", "es", "en"); `toRegion` picks the
// Brazilian or European Portuguese mode.
std::vector<std::string> route(const std::string& from, const std::string& to, const std::string& toRegion = {});

// Translates each line through the modes of `route`, one output line per
// input line. Throws TovikError when a step fails (a short lower-case reason
// such as "o Apertium parou com erro", for the caller's sentence; Apertium's
// own message in the detail) or is cancelled ("Cancelado.").
std::vector<std::string> lines(const std::vector<std::string>& input, const std::vector<std::string>& route,
                               const std::atomic<bool>* cancel = nullptr);

// Where the modes are looked for (tests point it at an empty folder).
void setModesFolder(std::string folder);

}  // namespace tovik::translate
