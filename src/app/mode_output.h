#pragma once
// What a command-line mode prints: its lines on standard output, and one
// "ERRO:" line when it fails, so a failure never reads as success to a script.
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// One line on standard output, flushed at once.
void printLine(std::string_view line);
// "ERRO: <sentence>"; returns the status of a failed mode.
int printError(std::string_view sentence);
// The "ERRO:" line of any failure: a TovikError's own sentence, else a
// general Portuguese one, with the raw text on standard error only.
// Returns the status of a failed mode.
int printFailure(std::exception_ptr error);
// What a build could not draw, one sentence a line on standard error, each
// said once however often it comes, so the standard output stays the run's own.
void printNotDrawn(const std::vector<std::string>& sentences);

}  // namespace tovik
