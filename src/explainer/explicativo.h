#pragma once
// The app's calls into the explainer engine. One shared script context holds
// the engine for the life of the process, on the thread that first calls it
// (the window's); another thread opens a `MotorDaThread` of its own. Scripts
// and plans travel to the engine as JSON text arguments. Engine exceptions
// throw TovikError "O motor do explicativo falhou: Name: message".
#include "document/fields.h"
#include "document/json_fwd.h"
#include "document/word.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovik::js {
class ScriptContext;
}

namespace tovik::Explicativo {

// While alive, this thread's engine calls go to a context of its own, made
// here and dropped with it, so a worker runs the engine beside the window.
// Inside another one it adds nothing. Use it on one thread only.
class MotorDaThread {
public:
    MotorDaThread();
    ~MotorDaThread();
    MotorDaThread(const MotorDaThread&) = delete;
    MotorDaThread& operator=(const MotorDaThread&) = delete;

private:
    std::unique_ptr<js::ScriptContext> proprio_;
};

struct Evento {
    double t = 0;
    std::string som;
    friend bool operator==(const Evento&, const Evento&) = default;
    static constexpr auto fields() { return std::tuple{coding::field("t", &Evento::t), coding::field("som", &Evento::som)}; }
};

// The largest script or plan sent to the engine, in bytes of JSON.
inline constexpr std::size_t kMaxEntrada = std::size_t(4) << 20;

std::vector<std::string> validar(const Json& roteiro);
// The plan as JSON text. `legendas` replaces the script's own switch; a
// non-finite `duracao` travels as null, a non-finite word time is refused.
std::string planejar(const Json& roteiro, const std::vector<Word>& ouvidas, double duracao, bool legendas);
// The plan's "duracao"; 0 when the text is not a plan. Does not call the engine.
double duracao(const std::string& plano);
std::vector<Evento> eventos(const std::string& plano);
// A word of the narration as written in the script and as the voice says it
// ("PDF" is said "pê-dê-efe").
struct Fala {
    std::string escrita;
    std::string dita;
    friend bool operator==(const Fala&, const Fala&) = default;
};
// The script's narration words, in the order the plan times them.
std::vector<Fala> falas(const Json& roteiro);
std::string narracao(const Json& roteiro);
std::string textoDaVoz(const Json& roteiro);
// The SVG of instant t (the page draws the movie; this serves stills and tests).
std::string quadro(const std::string& plano, double t);

// Scene type → name on the screen, in the engine's order of types.
const std::vector<std::pair<std::string, std::string>>& nomes();

}  // namespace tovik::Explicativo
