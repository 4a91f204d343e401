// The program (`mervex-app`, started by the `mervex` launcher). A mode flag
// with enough arguments runs that mode headless on a Qt core event loop and
// ends the process with its status; with no mode it opens the window.
#include "app/mode_output.h"
#include "app/mode_table.h"
#include "app/modes.h"
#include "editor/worker.h"
#include "platform/http/http.h"
#include "ui/kit/look.h"
#include "ui/shell/application.h"

#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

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

// Qt aborts when no display answers; without one the modes are all there is.
bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

int noDisplay() {
    tovik::printLine("ERRO: Não há uma tela para abrir a janela. Sem tela, use um dos modos:");
    for (const std::string& line : tovik::usageLines()) tovik::printLine("  mervex " + line);
    return 1;
}

void printUsage() {
    for (const std::string& line : tovik::usageText()) tovik::printLine(line);
}

}  // namespace

int main(int argc, char** argv) {
    tovik::http::noCleanupAtExit();
    std::vector<std::string> args(argv, argv + argc);
    std::optional<tovik::ModeCall> call = tovik::chooseMode(args);
    if (!call) {
        // Decided before any window or running instance is asked.
        const tovik::Launch launch = tovik::chooseLaunch(args);
        if (launch.kind == tovik::Launch::Kind::help) {
            printUsage();
            return 0;
        }
        if (launch.kind == tovik::Launch::Kind::misuse) {
            tovik::printError(launch.sentence);
            printUsage();
            return 1;
        }
        if (!hasDisplay()) return noDisplay();
        return tovik::ui::runWindows(argc, argv, args);
    }
    // The sample modes draw screens: widgets on the offscreen platform.
    // Every other mode stays on Qt Core, with no display at all.
    std::unique_ptr<QCoreApplication> app;
    if (tovik::needsWidgets(call->mode)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* gui = new QApplication(argc, argv);
        tovik::ui::applyLook(*gui);
        app.reset(gui);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // As in the window: Qt set the desktop's locale, numbers keep the point.
    std::setlocale(LC_NUMERIC, "C");
    runThenQuit(*call, args);
    const int status = app->exec();
    if (tovik::leavesAtOnce(call->mode)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
