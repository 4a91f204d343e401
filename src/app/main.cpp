// The `mervex` executable. A mode flag with enough arguments runs that mode
// headless on a Qt core event loop and ends the process with its status.
// The window does not exist yet: with no mode the program lists the modes
// and exits with status 2.
#include "app/mode_table.h"
#include "app/modes.h"
#include "editor/worker.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int usage() {
    std::printf("TOVIK Mervex\nModos de linha de comando:\n");
    for (const std::string& line : tovik::usageLines()) std::printf("  mervex %s\n", line.c_str());
    std::printf("Nenhum modo foi pedido e a janela ainda não está disponível nesta versão.\n");
    return 2;
}

// Starts on the first turn of the loop, so that its `exit` always finds the
// loop running.
QCoro::Task<> runThenQuit(tovik::ModeCall call, std::vector<std::string> args) {
    co_await tovik::nextTurn();
    int status = 1;
    try {
        status = co_await tovik::runMode(call, std::move(args));
    } catch (...) {
        status = tovik::printFailure(std::current_exception());
    }
    QCoreApplication::exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    std::optional<tovik::ModeCall> call = tovik::chooseMode(args);
    if (!call) return usage();
    QCoreApplication app(argc, argv);
    runThenQuit(*call, args);
    return app.exec();
}
