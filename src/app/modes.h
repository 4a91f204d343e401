#pragma once
// The headless command-line modes. Each prints its lines to standard output
// and ends with a status: 0 on success, 1 after an "ERRO:" line, so a
// failure never reads as success to a script.
#include "app/mode_table.h"

#include <qcoro/qcorotask.h>

#include <string>
#include <string_view>
#include <vector>

namespace tovik {

// One line on standard output, flushed at once.
void printLine(std::string_view line);
// "ERRO: <sentence>", also written to the diagnosis log; returns the status
// of a failed mode.
int printError(std::string_view sentence);

// Runs the mode on the running Qt event loop and gives its exit status.
QCoro::Task<int> runMode(ModeCall call, std::vector<std::string> args);

// --roteiro topic: the teleprompter script.
QCoro::Task<int> runRoteiro(std::vector<std::string> args, std::size_t k);
// --lote folder video…: the batch edit, then its summary line.
QCoro::Task<int> runLote(std::vector<std::string> args, std::size_t k);

}  // namespace tovik
