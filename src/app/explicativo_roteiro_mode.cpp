// --explicativo-roteiro subject [business] [word]: the AI writes the draft,
// the explainer turns it into its script, which is printed as compact JSON
// with the engine's problems after it.
#include "ai/explainer_draft.h"
#include "ai/providers.h"
#include "app/modes.h"
#include "document/json_coding.h"
#include "editor/explicativo_render.h"
#include "editor/worker.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"
#include "online/conta.h"

namespace tovik {

QCoro::Task<int> runExplicativoRoteiro(std::vector<std::string> args, std::size_t k) {
    const std::string assunto = args[k + 1];
    const std::string negocio = k + 2 < args.size() ? args[k + 2] : "";
    const std::string palavra = k + 3 < args.size() ? args[k + 3] : "QUERO";
    Json script;
    try {
        auto job = [=] {
            // The account's text function while signed in, between Claude and the local model.
            const AI::AccountText conta =
                Explicativo::textoDaConta(std::shared_ptr<online::Conta>(&online::Conta::shared(), [](online::Conta*) {}));
            return AI::explainerDraft(assunto, negocio, palavra, AI::Providers::standard(), &conta).dump();
        };
        const std::string draft = co_await onWorker(std::move(job));
        // The engine's context lives on this thread; only the draft crossed over.
        Explicativo::Rascunho r;
        try {
            r = Explicativo::Rascunho::decode(Json::parse(draft));
        } catch (const std::exception& e) {
            throw TovikError("A IA respondeu fora do formato. Tente de novo.", e.what());
        }
        script = Explicativo::roteiro(r, palavra);
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    printLine(script.dump(-1, ' ', false, Json::error_handler_t::replace));
    try {
        std::string line = "erros: [";
        bool first = true;
        for (const auto& problem : Explicativo::validar(script)) {
            line += (first ? "" : ", ") + Json(problem).dump(-1, ' ', false, Json::error_handler_t::replace);
            first = false;
        }
        printLine(line + "]");
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    co_return 0;
}

}  // namespace tovik
