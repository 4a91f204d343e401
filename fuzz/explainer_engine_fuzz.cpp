// An explainer script pasted by the user, or an AI's draft reply, through
// the engine: validated, planned, its sounds, frames and narration. The
// engine fails only with TovikError, and what it gives back is sound.
#include "harnesses.h"

#include "ai/explainer_draft.h"
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "document/word.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// The engine's script context lives as long as the process, and the script
// engine's heap is never handed back before exit: not leaks of a run.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Qml.so\nleak:QArrayData::allocate\nleak:QArrayData::reallocateUnaligned\n";
}

namespace tovik::fuzz {

namespace {

void throughEngine(const tovik::Json& script) {
    try {
        if (!Explicativo::validar(script).empty()) return;
        (void)Explicativo::narracao(script);
        (void)Explicativo::textoDaVoz(script);
        const std::vector<Word> heard = {{"Olá", 0.2, 0.6}, {"mundo", 0.7, 1.3}};
        for (bool captions : {true, false}) {
            const std::string plan = Explicativo::planejar(script, captions ? heard : std::vector<Word>{}, 12.5, captions);
            const double length = Explicativo::duracao(plan);
            require(std::isfinite(length) && length >= 0, "a plan's length is a finite time");
            for (const auto& event : Explicativo::eventos(plan))
                require(std::isfinite(event.t), "a sound falls at a finite time");
            for (double t : {0.0, length / 2, length})
                require(Explicativo::quadro(plan, t).find("<svg") != std::string::npos, "a frame is a picture");
        }
    } catch (const TovikError&) {
    }
}

}  // namespace

int fuzzExplainerEngine(const uint8_t* data, size_t size) {
    const std::string body(text(data, size));
    // The AI's reply: a draft when it has all the fields, made into a script.
    try {
        auto draft = Explicativo::Rascunho::decode(AI::explainerDraftFromReply(body));
        throughEngine(Explicativo::roteiro(draft, body.substr(0, 12), int(size % 30), int(size / 30 % 30)));
    } catch (const TovikError&) {
    }
    // The same bytes as a pasted script.
    if (auto script = answerJson(body)) throughEngine(*script);
    return 0;
}

}  // namespace tovik::fuzz
