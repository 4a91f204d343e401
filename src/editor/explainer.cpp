// The explainer's tasks: the script draft and the render, each on a worker.
#include "editor/explainer.h"
#include "editor/project_files.h"

#include "ai/explainer_draft.h"
#include "ai/providers.h"
#include "document/json_coding.h"
#include "editor/editor.h"
#include "editor/main_thread.h"
#include "editor/reported.h"
#include "editor/sheets.h"
#include "editor/worker.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"
#include "online/conta.h"
#include "platform/defaults/defaults.h"

#include <QPointer>

#include <exception>
#include <memory>

namespace tovik {

namespace {

// A task's value, or what it threw.
struct Desfecho {
    std::string valor;
    // Null when the work returned. Otherwise it carries the worker's exception back to the
    // coroutine, which words it with `reported`.
    std::exception_ptr erro;
};

// Runs `trabalho` on a worker; its steps reach `step` on the main thread
// (one call per new text: "Desenhando N%" repeats for every frame), its end
// reaches `fim` (the value, or how it failed or was cancelled) while
// `context` lives.
template <class Trabalho, class Fim>
QCoro::Task<> tarefa(Trabalho trabalho, CancelToken cancel, QPointer<QObject> context, Explainer::Step step, Fim fim) {
    // The token is read again on arrival: a step sent off just before a cancel can land after it,
    // and is then dropped.
    auto mostrar = onMainThread<std::string>(context.data(), [step, cancel](std::string texto) {
        if (step && !cancel.cancelled()) step(texto);
    });
    // Copies of this callback share one `ultimo`, so a repeat is caught whichever copy is called.
    // With 300 frames, frames 3 to 5 all give "Desenhando 1%" and one call goes to the main
    // thread. No lock guards it, so calls must not overlap.
    Explicativo::Andamento avisar = [mostrar, ultimo = std::make_shared<std::string>()](const std::string& texto) {
        if (texto == *ultimo) return;
        *ultimo = texto;
        mostrar(texto);
    };
    // A throw comes back as a value, so the checks after the await run for success and failure
    // alike.
    auto job = [trabalho, avisar, cancel]() -> Desfecho {
        try {
            return {trabalho(avisar, cancel.flag()), nullptr};
        } catch (...) {
            return {{}, std::current_exception()};
        }
    };
    Desfecho d = co_await onWorker(std::move(job));
    // The pointer turns null once its object is destroyed. `fim` is then skipped altogether, so a
    // movie rendered meanwhile stays on disk unopened.
    if (!context) co_return;
    // Tested before the outcome: a result that arrives after the cancel is dropped, and the
    // exception of a stopped render is not shown as an error.
    if (cancel.cancelled()) {
        fim(std::string(), Explainer::End{true, std::nullopt});
        co_return;
    }
    if (!d.erro) {
        fim(std::move(d.valor), Explainer::End{});
        co_return;
    }
    fim(std::string(), Explainer::End{false, reported(d.erro)});
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& Explainer::sceneNames() { return Explicativo::nomes(); }

std::string Explainer::narrationText(const Json& roteiro) {
    try {
        return Explicativo::narracao(roteiro);
    } catch (const std::exception&) {
        return {};
    }
}

const std::vector<Explicativo::Voz>& Explainer::voices() { return Explicativo::vozes(); }

// Falls back to the standard voice both without a settings service and without a stored choice. A
// stored id is returned as it stands, not looked up in `voices()`.
std::string Explainer::savedVoice() const {
    if (const auto& d = editor_.services().defaults)
        if (auto t = d->text(Explicativo::kChaveDaVoz)) return *t;
    return Explicativo::kVozPadrao;
}

void Explainer::saveVoice(const std::string& id) {
    if (const auto& d = editor_.services().defaults) d->setText(Explicativo::kChaveDaVoz, id);
}

// The script crosses from the worker as text, since `tarefa` carries a string: the job dumps it
// and `fim` parses it again.
void Explainer::writeScript(std::string assunto, std::string negocio, std::string palavra, CancelToken cancel,
                            QObject* context, Step step,
                            std::function<void(End, std::optional<Json>)> done) {
    auto conta = editor_.services().conta;
    // The progress argument is unused, so `step` gets no call from this task. Everything else is
    // captured by copy, as the job outlives this call.
    auto trabalho = [=](const Explicativo::Andamento&, const std::atomic<bool>* cancelar) {
        const AI::AccountText daConta = Explicativo::textoDaConta(conta);
        // Handing the flag to the providers is the one way a cancel reaches this job. If they
        // finish regardless, `tarefa` discards the draft.
        const Json rascunho = AI::explainerDraft(assunto, negocio, palavra, AI::Providers::standard(cancelar), &daConta);
        return Explicativo::roteiro(Explicativo::Rascunho::decode(rascunho), palavra).dump();
    };
    auto fim = [done = std::move(done)](std::string roteiro, End end) {
        if (end.cancelled || end.erro) done(std::move(end), std::nullopt);
        else done(std::move(end), parseJsonText(roteiro));
    };
    tarefa(std::move(trabalho), std::move(cancel), QPointer<QObject>(context), std::move(step), std::move(fim));
}

void Explainer::render(Json roteiro, std::optional<std::string> audio, std::string voz, bool legendas,
                       CancelToken cancel, QObject* context, Step step,
                       std::function<void(End)> done) {
    auto conta = editor_.services().conta;
    // Kept apart because `value_or("")` below no longer tells a missing file from an empty path.
    const bool propria = audio.has_value();
    if (!propria && (!conta || !conta->entrou())) {
        // The account's voice needs the account: its sign-in sheet comes up.
        done(End{false, "Entre com a sua conta TOVIK."});
        editor_.sheets().setLoginOpen(true);
        return;
    }
    auto trabalho = [roteiro = std::move(roteiro), audio = audio.value_or(""), propria, voz, conta, legendas](
                        const Explicativo::Andamento& avisar, const std::atomic<bool>* cancelar) {
        Explicativo::MotorDaThread motor;
        // `fazer` makes the same check, but doing it here stops a faulty script before a narration
        // is requested from the account.
        const auto problemas = Explicativo::validar(roteiro);
        if (!problemas.empty()) {
            std::string texto;
            for (const auto& p : problemas) texto += (texto.empty() ? "" : "\n") + p;
            throw TovikError(texto, "problemas no roteiro");
        }
        std::filesystem::path narracao = audio;
        if (!propria) {
            avisar("Narrando com a voz da IA…");
            narracao = Explicativo::narrarIA(conta, Explicativo::textoDaVoz(roteiro), voz);
        }
        // `narrarIA` takes no cancel flag, so a cancel during the narration is noticed here.
        if (cancelar->load()) throw Explicativo::Cancelado();
        return Explicativo::fazer(roteiro, narracao, legendas, avisar, cancelar).string();
    };
    // The weak pointer keeps a running render from holding the editor alive.
    auto fim = [weak = editor_.weak_from_this(), done = std::move(done)](std::string filme, End end) {
        // Read before `end` is moved into `done`, which must hear the end before the new project
        // loads.
        const bool saved = !end.cancelled && !end.erro;
        done(std::move(end));
        if (!saved) return;
        if (auto editor = weak.lock()) editor->files().load(Url::file(filme));
    };
    tarefa(std::move(trabalho), std::move(cancel), QPointer<QObject>(context), std::move(step), std::move(fim));
}

}  // namespace tovik
