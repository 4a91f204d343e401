// The real engines of the automatic edit, and the static entry over them.
#include "editor/auto_edit_engines.h"
#include "editor/auto_edit.h"

#include "ai/ai.h"
#include "ai/edit_templates.h"
#include "ai/providers.h"
#include "audio/silence.h"
#include "audio/transcribe.h"
#include "document/json_coding.h"
#include "online/conta.h"
#include "platform/speech/speech.h"
#include "tools/colour_measures.h"

namespace tovik {

// Each member is a small lambda that looks up its providers or account when called, not when the
// set is built, so copies of the set share no captured state. `prepareWords`, `recogniserOffer`,
// `fetchRecogniser` and `wordsDone` stay unset and `cancel` stays default: callers must test those
// functions before calling, as the batch does with `prepareWords`.
AutoEditEngines AutoEditEngines::standard() {
    AutoEditEngines engines;
    engines.levels = [](const std::filesystem::path& file) { return Silence::sound(file); };
    engines.transcribe = [](Project p, CancelToken cancel) { return AutoEdit::transcribe(std::move(p), cancel); };
    engines.faces = [](Project p, CancelToken cancel) { return AutoEdit::withFaces(std::move(p), cancel); };
    // The search waits while speech decoders load: beside it, every load
    // and so the words took longer.
    engines.facesAhead = [](const Project& early, CancelToken cancel) {
        // Niceness 0 adds nothing to the caller's own; the wait is passed as `first`, so it holds
        // up the search's thread and not the caller.
        return AutoEdit::facesAhead(early, 0, speech::waitForLoads, cancel);
    };
    engines.aiAvailable = [] {
        // The availability probe asks the keychain and the local server; any
        // trouble there means no provider, not a failed edit.
        try {
            return AI::anyAvailable(AI::Providers::standard());
        } catch (const std::exception&) {
            return false;
        }
    };
    engines.hooks = [](const Project& p) { return AI::hooks(p, AI::Providers::standard()); };
    engines.modelo = [](const std::string& pedido) {
        online::Conta& conta = online::Conta::shared();
        // `hub` lives on this stack frame and is passed by pointer, so it serves only while
        // `criarModelo` runs.
        AI::HubText hub{[&conta] { return conta.entrou(); },
                        [&conta](const nlohmann::ordered_json& body, int timeout) {
                            // The two JSON types are bridged through text, here for the request
                            // and below for the answer.
                            const Json sent = parseJsonText(body.dump());
                            std::optional<Json> answer =
                                conta.hub("POST", "functions/v1/mervex-ia", &sent, std::nullopt, std::nullopt, {}, timeout);
                            // No answer becomes a null JSON value, which the receiver must tell
                            // apart from a real reply.
                            return answer ? nlohmann::ordered_json::parse(jsonText(*answer)) : nlohmann::ordered_json();
                        }};
        return AI::criarModelo(pedido, AI::Providers::standard(), &hub);
    };
    engines.analisar = [](const std::filesystem::path& file, std::function<void(std::string)> step) {
        return analise::analisar(file, true, step, referenceServices());
    };
    engines.leitura = [](const Referencia& r) {
        AI::ReferenceFacts facts;
        facts.palavras = r.palavras;
        // Of each on-screen text only `t` and `texto` are handed on.
        for (const Referencia::Texto& t : r.textos) facts.textos.push_back({t.t, t.texto});
        facts.cortes = r.cortes;
        for (const std::string& fixo : r.textosFixos()) facts.textosFixos.push_back(fixo);
        facts.resumo = r.resumo();
        AI::Leitura read = AI::leitura(facts, AI::Providers::standard());
        return std::make_pair(read.porque, read.partes);
    };
    engines.roteiro = [](const std::string& topic, const std::string& style) {
        return AI::script(topic, style, AI::Providers::standard());
    };
    engines.titulo = [](const Project& p) { return AI::headline(p, AI::Providers::standard()); };
    engines.medidas = [](const Project& p) { return tools::measure(p); };
    return engines;
}

analise::Servicos referenceServices() {
    // With no project at hand, `nullopt` leaves the language to the configured one, asked again at
    // each transcription.
    return analise::Servicos::padrao(
        [](const std::filesystem::path& f) { return Transcribe::words(f, Transcribe::language(std::nullopt)); },
        [](const std::filesystem::path& f) { return Silence::beats(f).beats; });
}

// Not a coroutine itself: it moves its arguments into the task of `autoEditOn` and returns that.
// It takes no cancel token, so a job that must be stoppable calls `autoEditOn` with `cancel` set
// in its engines.
QCoro::Task<AutoEdited> AutoEdit::autoEdit(Project project, std::vector<std::string> fillers, double minSilence, double pad,
                                      bool hook, std::function<void(std::string)> step) {
    return autoEditOn(AutoEditEngines::standard(), std::move(project), std::move(fillers), minSilence, pad, hook,
                      std::move(step));
}

}  // namespace tovik
