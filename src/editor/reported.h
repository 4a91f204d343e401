#pragma once
// Where a caught error meets the user: the detail goes to the diagnosis log,
// and the user reads our own Portuguese sentence, never a library's English
// text (which may hold paths).
#include <exception>
#include <string>

namespace tovik {

inline constexpr const char* unexpectedSentence = "Algo deu errado. Os detalhes foram anotados no registro.";

// Logs `error` and gives the sentence to show: a TovikError's own, or
// `unexpectedSentence` for any other exception.
std::string reported(const std::exception& error);
// For a catch (...): logs that something unknown was thrown.
std::string reportedUnknown();
// The same for an error caught on a worker and carried to the main thread.
std::string reported(std::exception_ptr error);

}  // namespace tovik
