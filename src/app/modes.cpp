/*
 * Checks where a chosen mode would write, then hands the call to that mode's own function and
 * passes its status back. Modes that wait are awaited here and the others run straight through,
 * all inside one try block, so a failure of either sort becomes an error line and status 1.
 */
#include "app/modes.h"

#include "editor/same_file.h"

#include <exception>

namespace tovik {

bool needsWidgets(Mode mode) { return mode == Mode::amostraInicio || mode == Mode::amostraExplicativo; }

bool leavesAtOnce(Mode mode) { return mode == Mode::lote; }

// Both parameters are taken by value because the coroutine can outlive its caller's variables
// while it is suspended.
QCoro::Task<int> runMode(ModeCall call, std::vector<std::string> args) {
    // An exception that got past a mode would leave the event loop running
    // with nothing said.
    try {
        // No mode starts until each of its outputs has been checked. The empty list means no input
        // is compared here; runRemover compares its own.
        for (const ModeOutput& output : outputsOf(call, args))
            if (auto problem = overwriteProblem(output.name == "<imagem>" ? "A imagem" : "A saída", output.path, {}))
                co_return printError(*problem);
        if (call.mode == Mode::roteiro) co_return co_await runRoteiro(std::move(args), call.k);
        if (call.mode == Mode::lote) co_return co_await runLote(std::move(args), call.k);
        if (call.mode == Mode::amostras) co_return runAmostras(args, call.k);
        if (call.mode == Mode::amostrasMotion) co_return runAmostrasMotion(args, call.k);
        if (call.mode == Mode::referencia) co_return co_await runReferencia(std::move(args), call.k);
        if (call.mode == Mode::remover) co_return runRemover(args, call.k);
        if (call.mode == Mode::teste) co_return co_await runTeste(std::move(args), call.k);
        if (call.mode == Mode::explicativoVideo) co_return co_await runExplicativoVideo(std::move(args), call.k);
        if (call.mode == Mode::amostraExplicativo) co_return co_await runAmostraExplicativo(std::move(args), call.k);
        if (call.mode == Mode::explicativoRoteiro) co_return co_await runExplicativoRoteiro(std::move(args), call.k);
        if (call.mode == Mode::amostraInicio) co_return co_await runAmostraInicio(std::move(args), call.k);
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    // Every mode of the table is dispatched above; a new row without a mode here says so.
    co_return printError("Este modo não está disponível nesta versão.");
}

}  // namespace tovik
