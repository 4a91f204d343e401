#include "app/modes.h"

#include <exception>

namespace tovik {

namespace {

// Modes whose engines this build does not have: said plainly, never a
// fall-through to something else.
const char* absentSentence(const ModeCall& call) {
    switch (call.mode) {
    case Mode::remover: return "A remoção de objetos não está disponível nesta versão.";
    case Mode::referencia: return "A análise de vídeos de referência não está disponível nesta versão.";
    case Mode::roteiro:
    case Mode::explicativoRoteiro:
    case Mode::explicativoVideo:
    case Mode::amostraExplicativo:
    case Mode::teste:
    case Mode::lote:
    case Mode::amostras:
    case Mode::amostrasMotion:
    case Mode::amostraInicio: break;
    }
    return "Este modo não está disponível nesta versão.";
}

}  // namespace

bool needsWidgets(Mode mode) { return mode == Mode::amostraInicio || mode == Mode::amostraExplicativo; }

QCoro::Task<int> runMode(ModeCall call, std::vector<std::string> args) {
    // An exception that got past a mode would leave the event loop running
    // with nothing said.
    try {
        if (call.mode == Mode::roteiro) co_return co_await runRoteiro(std::move(args), call.k);
        if (call.mode == Mode::lote) co_return co_await runLote(std::move(args), call.k);
        if (call.mode == Mode::amostras) co_return runAmostras(args, call.k);
        if (call.mode == Mode::amostrasMotion) co_return runAmostrasMotion(args, call.k);
        if (call.mode == Mode::teste) co_return co_await runTeste(std::move(args), call.k);
        if (call.mode == Mode::explicativoVideo) co_return co_await runExplicativoVideo(std::move(args), call.k);
        if (call.mode == Mode::amostraExplicativo) co_return co_await runAmostraExplicativo(std::move(args), call.k);
        if (call.mode == Mode::explicativoRoteiro) co_return co_await runExplicativoRoteiro(std::move(args), call.k);
        if (call.mode == Mode::amostraInicio) co_return co_await runAmostraInicio(std::move(args), call.k);
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    co_return printError(absentSentence(call));
}

}  // namespace tovik
