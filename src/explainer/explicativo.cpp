/*
 * Carries calls from C++ to the JavaScript engine and turns its answers into C++ values. A public
 * function wraps its arguments in a JSON array, chamar sends them as one text to the dispatcher
 * inside the script context, and the answer comes back as plain text or as JSON to decode. Which
 * context runs the call depends on the thread: its own if a MotorDaThread is alive there,
 * otherwise the shared one, which answers on a single thread. Input over kMaxEntrada is refused
 * before it reaches the engine.
 */
#include "explainer/explicativo.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/engine_source.h"
#include "platform/js/script_context.h"

#include <cmath>
#include <memory>
#include <thread>

namespace tovik::Explicativo {

namespace {

// Also handed to the script context, so errors raised here and errors raised by the engine begin
// with the same words.
const char* const kFalhou = "O motor do explicativo falhou: ";

// The entry point added after the engine: it parses its one text argument
// and dispatches by name among the functions the app may call.
const char* const kChamada = R"js(
function __chamar(texto) {
  const a = JSON.parse(texto);
  const f = { validar, planejar, eventos, narracao, textoDaVoz, falas, quadro }[a.f];
  if (!f) throw new TypeError("função desconhecida: " + a.f);
  const r = f.apply(null, a.args);
  return typeof r === "string" ? r : JSON.stringify(r);
}
)js";

// After an erase the search resumes at the same position, because the following text has moved
// down into it.
std::string semExport(std::string source) {
    const std::string word = "export ";
    for (std::size_t at = source.find(word); at != std::string::npos; at = source.find(word, at))
        source.erase(at, word.size());
    return source;
}

std::unique_ptr<js::ScriptContext> novoContexto() {
    return std::make_unique<js::ScriptContext>(semExport(explainer::engineSource()) + kChamada, kFalhou);
}

// Borrowed pointer: the MotorDaThread that set it owns the context and clears it before the
// context goes away.
thread_local js::ScriptContext* daThread = nullptr;

// A QJSEngine answers only on the thread that made it: a call from another
// thread without a context of its own is refused, not run.
js::ScriptContext& contexto() {
    // A thread's own context wins, even on the thread that owns the shared one. Without it, the
    // first thread to get here becomes the owner until the process ends.
    if (daThread) return *daThread;
    static const std::thread::id dono = std::this_thread::get_id();
    static const std::unique_ptr<js::ScriptContext> shared = novoContexto();
    if (std::this_thread::get_id() != dono)
        throw TovikError(std::string(kFalhou) + "Error: chamada fora da linha do motor",
                         "motor chamado de uma linha sem o seu MotorDaThread");
    return *shared;
}

// Invalid UTF-8 in the arguments becomes the replacement character instead of making dump throw.
// The size limit applies to the whole call, with the function name and the JSON escapes counted. A
// function that returns a string answers with that bare string, so only the other answers may be
// parsed as JSON.
std::string chamar(const char* function, Json args) {
    Json call = {{"f", function}, {"args", std::move(args)}};
    // Non-finite numbers print as null, which the engine reads as absent.
    std::string text = call.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kMaxEntrada)
        throw TovikError("O roteiro é grande demais para o motor do explicativo.",
                         std::to_string(text.size()) + " bytes");
    return contexto().call("__chamar", text);
}

// The length is tested before parsing, so an oversized plan costs no parse. The plan goes on as a
// JSON value rather than a string, since the engine's functions take the parsed object.
Json lerPlano(const std::string& plano) {
    if (plano.size() > kMaxEntrada)
        throw TovikError("O roteiro é grande demais para o motor do explicativo.",
                         std::to_string(plano.size()) + " bytes");
    std::optional<Json> value = answerJson(plano);
    if (!value) throw TovikError(std::string(kFalhou) + "SyntaxError: plano ilegível", "JSON do plano");
    return std::move(*value);
}

// The plan's length; a plan without one is 0 seconds long.
struct DuracaoDoPlano {
    coding::IfFits<double> duracao;
    static constexpr auto fields() { return std::tuple{coding::field("duracao", &DuracaoDoPlano::duracao)}; }
};

}  // namespace

MotorDaThread::MotorDaThread() {
    if (daThread) return;
    // The pointer is set only once the context exists, so a failure while building it leaves the
    // thread as it was.
    proprio_ = novoContexto();
    daThread = proprio_.get();
}

MotorDaThread::~MotorDaThread() {
    // An inner MotorDaThread owns nothing and must leave the outer one's pointer in place.
    if (proprio_) daThread = nullptr;
}

std::vector<std::string> validar(const Json& roteiro) {
    auto answer = answerJson(chamar("validar", Json::array({roteiro})));
    if (!answer) return {};
    return maybeFromAnswer<std::vector<std::string>>(*answer).value_or(std::vector<std::string>{});
}

std::string planejar(const Json& roteiro, const std::vector<Word>& ouvidas, double duracaoAudio, bool legendas) {
    Json copia = roteiro;
    // Works on a copy, so the caller's script keeps its own switch. A script that is not an object
    // is sent unchanged, because indexing it by key would throw, or turn a null into an object.
    if (copia.is_object()) copia["legendas"] = legendas;
    Json palavras = Json::array();
    for (const Word& w : ouvidas) {
        // Checked here because JSON would carry such a time as null, and the engine would take the
        // word as having none.
        if (!std::isfinite(w.start) || !std::isfinite(w.end))
            throw TovikError("A narração tem uma palavra sem tempo válido.", "palavra " + w.text);
        palavras.push_back({{"w", w.text}, {"ini", w.start}, {"fim", w.end}});
    }
    Json d = std::isfinite(duracaoAudio) ? Json(duracaoAudio) : Json(nullptr);
    return chamar("planejar", Json::array({copia, palavras, d}));
}

// Unreadable text, a plan without the field and a non-finite number all end as 0, so a caller
// cannot tell them from a plan that is really 0 seconds long.
double duracao(const std::string& plano) {
    auto value = answerJson(plano);
    auto lido = value ? maybeFromAnswer<DuracaoDoPlano>(*value) : std::nullopt;
    double d = lido ? lido->duracao.value.value_or(0) : 0;
    return std::isfinite(d) ? d : 0;
}

std::vector<Evento> eventos(const std::string& plano) {
    auto answer = answerJson(chamar("eventos", Json::array({lerPlano(plano)})));
    auto items = answer ? maybeFromAnswer<std::vector<Json>>(*answer) : std::nullopt;
    std::vector<Evento> out;
    if (!items) return out;
    // An entry of another shape is no sound.
    for (const auto& item : *items) {
        auto e = maybeFromAnswer<Evento>(item);
        if (!e) continue;
        if (!std::isfinite(e->t)) throw TovikError("Um som do explicativo caiu num tempo inválido.", "tempo do evento");
        out.push_back(std::move(*e));
    }
    return out;
}

// The engine answers with pairs, written form first and spoken form second. A pair of any other
// length is dropped.
std::vector<Fala> falas(const Json& roteiro) {
    auto answer = answerJson(chamar("falas", Json::array({roteiro})));
    auto pares = answer ? maybeFromAnswer<std::vector<std::vector<std::string>>>(*answer) : std::nullopt;
    std::vector<Fala> out;
    if (!pares) return out;
    for (auto& par : *pares)
        if (par.size() == 2) out.push_back({std::move(par[0]), std::move(par[1])});
    return out;
}

std::string narracao(const Json& roteiro) { return chamar("narracao", Json::array({roteiro})); }
std::string textoDaVoz(const Json& roteiro) { return chamar("textoDaVoz", Json::array({roteiro})); }

std::string quadro(const std::string& plano, double t) {
    // A non-finite instant would reach the engine as null, so it is refused before the plan is
    // parsed.
    if (!std::isfinite(t)) throw TovikError("Instante inválido para o quadro do explicativo.", "tempo do quadro");
    return chamar("quadro", Json::array({lerPlano(plano), t}));
}

const std::vector<std::pair<std::string, std::string>>& nomes() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"pessoa", "Personagem"}, {"celular", "Celular"}, {"cards", "Cards"}, {"comparacao", "Comparação"},
        {"numero", "Número"},     {"frase", "Frase"},     {"cta", "Chamada"}};
    return table;
}

}  // namespace tovik::Explicativo
