// The chat agent's tools: one table, each row the tool's name, what the
// model reads, its closed input schema and the handler. A handler checks the
// untrusted input first and then calls the named edit the button calls, so a
// failed tool leaves the project as it was. Inside a chat turn every change
// is a plain assignment: the turn's batch records them as one step.
//
// The input comes from the model: a number that is missing, not a number or
// not finite reads 0; names must come from the tool's own list; texts are
// stored as they are and never read as paths.
#include "ai/claude.h"
#include "editor/auto_edit.h"
#include "editor/timeline.h"
#include "audio/silence.h"
#include "compose/fonts.h"
#include "compose/sound_effects.h"
#include "document/caption_style.h"
#include "document/edits.h"
#include "document/enum_table.h"
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "editor/agent.h"
#include "editor/agent_support.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor.h"
#include "editor/previews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

namespace tovik {

namespace agent {

namespace {

// Keeps one static table that serves both as the tool list shown to the model and as the
// dispatcher of its calls. agentTools turns the rows into definitions; runTool finds a row by
// name, wraps the input in a ToolInput and awaits the row's handler. A handler reads and checks
// its values, builds what it needs on the stack and changes the project through Agent::applied, so
// an exception thrown before that call leaves nothing half done. The lists in namespace agent feed
// the schemas and the handlers' checks alike, which keeps what is offered and what is accepted in
// step.
template <class E>
std::vector<std::string> rawValues(const char* first = nullptr) {
    std::vector<std::string> out;
    if (first) out.emplace_back(first);
    for (const auto& c : enumCases<E>) out.emplace_back(c.raw);
    return out;
}

}  // namespace

std::vector<std::string> entrances() { return rawValues<TextAnimation>("pulo"); }

// "estilo_da_legenda" looks a preset up by this same name, so a renamed preset changes the schema
// and the lookup together.
std::vector<std::string> captionStyles() {
    std::vector<std::string> out;
    for (const CaptionPreset& preset : CaptionStyle::presets()) out.push_back(preset.name);
    return out;
}

// "nenhuma" stands for no transition: it is a choice for the model but not a stored value, so
// fromRawValue finds no case for it and yields an empty optional. "nenhum" works the same way for
// effects.
std::vector<std::string> transitions() { return rawValues<Transition>("nenhuma"); }
std::vector<std::string> effects() { return rawValues<VideoEffect>("nenhum"); }

std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const auto& s : Composer::sounds) out.emplace_back(s.id);
    return out;
}

// Written out by hand, not taken from the enumeration: the chosen word goes through
// fromRawValue<ShapeKind>, so each one has to be spelled like a raw value of ShapeKind.
std::vector<std::string> shapes() { return {"circle", "arrow", "underline"}; }
std::vector<std::string> scenes() { return rawValues<CardKind>(); }
// The "formato" handler dereferences fromRawValue<Format> on the chosen word, so each string here
// must be a raw value of Format.
std::vector<std::string> formats() { return {"9:16", "1:1", "4:5", "16:9"}; }

std::vector<std::string> features() {
    return {"seguir_rosto",  "zoom_alternado",    "palavras_chave", "zoom_nas_palavras_chave",
            "titulo_no_comeco", "chamada_no_fim", "cortar_vicios",  "cortar_repeticoes",
            "tela_final",    "melhorar_voz",      "cor_automatica", "fundo_desfocado"};
}

// The match is exact, case and spaces included: "Circle" is not "circle". An empty string is
// refused unless the list itself holds one.
bool listed(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace agent

namespace {

using Schema = Claude::Json;

// A JSON schema for a string limited to `values`. The braces become an object because each inner
// pair starts with a string; the row functions below rely on the same rule.
Schema choice(const std::vector<std::string>& values) { return {{"type", "string"}, {"enum", values}}; }
Schema number() { return Claude::number(); }
Schema text() { return Claude::string(); }

// The handlers' view of the model's input. It owns the JSON, so a handler that takes it by value
// can still read it after a co_await, when the caller's copy may be gone.
struct ToolInput {
    Json values;

    // A member of another type than asked is absent: 0, "" or nothing.
    double number(const char* key) const {
        double value = memberIfFits<double>(values, key).value_or(0);
        // NaN has to stop here: each comparison with it is false, so std::clamp would hand it on
        // unchanged into a position or a length.
        return std::isfinite(value) ? value : 0;
    }
    std::string text(const char* key) const { return memberIfFits<std::string>(values, key).value_or(""); }
    // A choice of `list`; anything else is refused with `unknown` + the value.
    std::string choice(const char* key, const std::vector<std::string>& list, const std::string& unknown) const {
        // A missing member reads "" and so fails the list check like any wrong word. The message
        // shows the refused value, the second argument names the key.
        std::string value = text(key);
        if (!agent::listed(list, value)) throw TovikError(unknown + value, std::string("tool input ") + key);
        return value;
    }
};

// Where an overlay placed at timeline time `t` lives: clamped into the video,
// 0.05 s inside its end, then mapped to its source time and file.
Project::SourcePoint anchor(const Project& p, double t) {
    // With 10 s of video, t = 12 becomes 9.95. In a video shorter than 0.05 s the difference is
    // negative, and the max with 0 keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const double last = std::max(p.duration() - 0.05, 0.0);
    std::optional<Project::SourcePoint> at = p.sourceTime(std::clamp(t, 0.0, last));
    // Still possible after the clamp, when the project has no clip at that time. The detail
    // carries the time as asked, not the clamped one.
    if (!at) throw TovikError("Tempo fora do vídeo", "nenhum trecho no tempo " + agent::tenths(t));
    return *at;
}

// A length asked for by the model: at least `least`, at most the video's own
// length (an overlay never needs to outlast the whole video).
double length(const Project& p, double asked, double least) {
    // In a 10 s video with least 0.5, a missing length (0) gives 0.5 and 60 gives 10. In a 0.3 s
    // video the upper bound rises to 0.5, so the minimum wins over the video's length and the
    // bounds stay in order.
    return std::clamp(asked, least, std::max(least, p.duration()));
}

// Heights grow upwards, so "topo" has the largest. A missing or unknown position is not refused:
// it falls through to 0.75, a little under "topo".
double heightOf(const std::string& position) {
    if (position == "topo") return 0.8;
    if (position == "meio") return 0.55;
    if (position == "baixo") return 0.25;
    return 0.75;
}

// A whole number as written in the answer: exact also where it does not fit
// a 64-bit integer.
std::string wholeText(double n) {
    // The limit lies below 2^63, about 9.22e18, because converting a double outside the integer's
    // range is undefined behaviour.
    if (std::fabs(n) < 9.0e18) return std::to_string(static_cast<std::int64_t>(n));
    std::string tenthsText = agent::tenths(n);
    // Drops the ".0" that "%.1f" writes: 1e19 gives "10000000000000000000.0" and loses its last
    // two characters. This is right only for whole numbers, so callers truncate first.
    return tenthsText.substr(0, tenthsText.size() - 2);
}

// The index into `count` items that the model's number names, from `first`;
// refused with "<what> N não existe (vai de A a B)". Checked as a double
// first: a number past the 64-bit range has no integer to become.
std::size_t indexOf(double asked, double first, std::size_t count, const std::string& what) {
    // Cuts towards zero, so 2.9 names item 2.
    const double n = std::trunc(asked);
    // Converted before the subtraction: with no items this is -1, where an unsigned count would
    // wrap to a huge number. With 3 clips and first 1 the range is 1 to 2; with a single clip it
    // is 1 to 0, and any number is refused.
    const double last = double(count) - 1;
    if (n < first || n > last)
        throw TovikError(what + " " + wholeText(n) + " não existe (vai de " + wholeText(first) + " a " +
                         wholeText(last) + ")");
    return static_cast<std::size_t>(n);
}

}  // namespace

// One row of the table. The definition sent to the model and the code that answers it sit side by
// side, so a change to a handler's keys can be made in its schema at once.
struct Agent::Tool {
    const char* name;
    const char* description;
    // Yields the schema's properties alone; agentTools wraps them. A tool without arguments
    // returns a null value.
    std::function<Schema()> properties;  // built anew at every call
    // A coroutine. The input comes by value and lives in its frame, but the Agent is a reference
    // and must outlive the task.
    std::function<QCoro::Task<std::string>(Agent&, ToolInput)> run;
};

const std::vector<Agent::Tool>& Agent::toolTable() {
    using Result = QCoro::Task<std::string>;
    // Built on the first call and constant from then on, so the row that runTool holds stays valid
    // while its handler is suspended. The order of the rows is the order in which agentTools lists
    // them.
    static const std::vector<Tool> table{
        {"cortar_silencios", "Corta as pausas sem fala (com a pausa mínima e a folga dos ajustes).",
         [] { return Schema(); },
         [](Agent& a, ToolInput) -> Result {
             // Measuring may suspend at each file, so the ranges are computed only once all files
             // are done, and from there to the edit nothing awaits.
             Editor& e = a.editor_;
             for (const Url& file : e.project().files()) co_await e.measureLevels(file);
             // Read after the measuring: edits made meanwhile stay.
             Project::KeepRanges speech;
             for (const Url& file : e.project().files()) {
                 auto found = e.previews().levels().find(file);
                 // A file with no measured levels gets no entry in `speech`, which differs from an
                 // entry with no ranges.
                 if (found == e.previews().levels().end() || found->second.levels.empty()) continue;
                 speech[file] = Silence::speech(found->second, e.minSilence(), e.silencePad(), e.project().heardSpans(file));
             }
             a.applied(edits::keepSpeech, speech);
             co_return "Silêncios cortados: agora " + agent::tenths(e.project().duration()) + " s";
         }},
        {"gerar_legendas", "Reconhece a fala e gera as legendas.", [] { return Schema(); },
         [](Agent& a, ToolInput) -> Result {
             // A local copy of the function, so the call does not depend on the engines staying
             // unchanged while it waits.
             auto transcribe = a.editor_.automatic().autoEditEngines().transcribe;
             // The token is a fresh one that nothing here cancels. The project is read again after
             // the wait, by the edit itself.
             std::vector<Word> words = co_await transcribe(a.editor_.project(), CancelToken{});
             a.applied(edits::setWords, std::move(words));
             // Counted in the project, because `words` has been moved from by now.
             co_return std::to_string(a.editor_.project().words.size()) + " palavras reconhecidas";
         }},
        {"apagar_trecho", "Apaga um intervalo da timeline (segundos).",
         [] {
             return Schema{{"inicio", number()}, {"fim", number()}};
         },
         [](Agent& a, ToolInput in) -> Result {
             // `applied` goes through std::invoke, so a member function of Project works here as
             // well as the free functions of `edits`. A missing bound reads 0.
             a.applied(&Project::removeRange, in.number("inicio"), in.number("fim"));
             co_return "Trecho apagado";
         }},
        {"por_texto", "Põe um texto na tela.",
         [] {
             return Schema{{"texto", text()},
                           {"inicio", number()},
                           {"duracao", number()},
                           {"posicao", choice({"topo", "meio", "baixo"})},
                           {"entrada", choice(agent::entrances())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const Project& p = a.editor_.project();
             // Refused before the overlay is built. "pulo" passes this check, but is no stored
             // animation, so the fromRawValue below leaves the animation empty.
             const std::string entrance = in.choice("entrada", agent::entrances(), "Entrada desconhecida: ");
             Overlay o = edits::freshOverlay(Overlay::Kind::text, anchor(p, in.number("inicio")));
             o.duration = length(p, in.number("duracao"), 0.5);
             o.text = in.text("texto");
             o.y = heightOf(in.text("posicao"));
             o.box = true;
             o.animation = fromRawValue<TextAnimation>(entrance);
             a.applied(edits::addOverlay, std::move(o));
             co_return "Texto posto";
         }},
        {"por_zoom", "Zoom no vídeo (força de 1.05 a 2).",
         [] {
             return Schema{
                 {"inicio", number()}, {"duracao", number()}, {"forca", number()}, {"suave", {{"type", "boolean"}}}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const Project& p = a.editor_.project();
             Overlay o = edits::freshOverlay(Overlay::Kind::zoom, anchor(p, in.number("inicio")));
             o.duration = length(p, in.number("duracao"), 0.3);
             // A missing strength reads 0 and becomes 1.05, the weakest zoom; 3 becomes 2.
             o.scale = std::clamp(in.number("forca"), 1.05, 2.0);
             // Set only when the model sent a boolean; otherwise the fresh overlay keeps its own
             // value.
             if (auto smooth = memberIfFits<bool>(in.values, "suave")) o.smooth = *smooth;
             a.applied(edits::addOverlay, std::move(o));
             co_return "Zoom posto";
         }},
        {"estilo_da_legenda", "Troca o estilo da legenda por um pronto.",
         [] {
             return Schema{{"estilo", choice(agent::captionStyles())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const std::string wanted = in.text("estilo");
             const auto& presets = CaptionStyle::presets();
             // Searched here and not through `choice`, because the edit needs the preset itself
             // and not just its name.
             auto found =
                 std::find_if(presets.begin(), presets.end(), [&](const CaptionPreset& c) { return c.name == wanted; });
             if (found == presets.end()) throw TovikError("Estilo desconhecido", "estilo de legenda " + wanted);
             a.applied(edits::applyCaptionPreset, *found, Composer::fonts(), std::optional<Caption>());
             co_return "Legenda no estilo " + found->name;
         }},
        {"transicao", "Transição na entrada de um trecho (número do corte, a partir de 1 = o 2º trecho).",
         [] {
             return Schema{{"corte", Claude::integer()}, {"tipo", choice(agent::transitions())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const std::string kind = in.choice("tipo", agent::transitions(), "Transição desconhecida: ");
             // The first valid number is 1: cut 1 is the entry of clips[1], the second clip, and
             // the first clip has no cut before it. A missing number reads 0 and is refused.
             const std::size_t index = indexOf(in.number("corte"), 1, a.editor_.project().clips.size(), "Corte");
             a.applied(edits::setTransition, index, fromRawValue<Transition>(kind));
             co_return "Transição no corte " + std::to_string(index);
         }},
        {"efeito", "Efeito de imagem num intervalo (o trecho é dividido nas pontas).",
         [] {
             return Schema{{"inicio", number()}, {"fim", number()}, {"efeito", choice(agent::effects())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             // "nenhum" is accepted and reaches setEffect as an empty value.
             const std::string effect = in.choice("efeito", agent::effects(), "Efeito desconhecido: ");
             const double from = in.number("inicio"), to = in.number("fim");
             a.applied(edits::setEffect, from, to, fromRawValue<VideoEffect>(effect));
             co_return "Efeito de " + agent::tenths(from) + " a " + agent::tenths(to) + " s";
         }},
        {"som", "Efeito sonoro num instante.",
         [] {
             return Schema{{"inicio", number()}, {"som", choice(agent::sounds())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             Overlay o = edits::freshOverlay(Overlay::Kind::sound, anchor(a.editor_.project(), in.number("inicio")));
             const std::string id = in.text("som");
             // The lookup is also the check of the id. The overlay's length comes from the sound
             // found, so the tool asks the model for none.
             std::optional<Composer::SoundEffect> sound = Composer::sound(id);
             if (!sound) throw TovikError("Som desconhecido", "som " + id);
             o.duration = sound->length;
             o.sound = id;
             a.applied(edits::addOverlay, std::move(o));
             co_return "Som " + std::string(sound->name);
         }},
        {"forma", "Círculo, seta ou linha que se desenha na tela (x e y de 0 a 1; y 1 = topo).",
         [] {
             return Schema{{"forma", choice(agent::shapes())},
                           {"inicio", number()},
                           {"duracao", number()},
                           {"x", number()},
                           {"y", number()}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const Project& p = a.editor_.project();
             const std::string shape = in.choice("forma", agent::shapes(), "Forma desconhecida: ");
             Overlay o = edits::freshOverlay(Overlay::Kind::shape, anchor(p, in.number("inicio")));
             o.duration = length(p, in.number("duracao"), 0.5);
             // Out-of-range coordinates are moved to the nearest edge, not refused: y = 1.4
             // becomes 1, the top, and a missing y becomes 0, the bottom.
             o.x = std::clamp(in.number("x"), 0.0, 1.0);
             o.y = std::clamp(in.number("y"), 0.0, 1.0);
             o.shape = fromRawValue<ShapeKind>(shape);
             a.applied(edits::addOverlay, std::move(o));
             co_return "Forma posta";
         }},
        {"cena", "Cena animada por cima do vídeo (título, destaque, lista, número, comparação, nome e cargo).",
         [] {
             return Schema{{"tipo", choice(agent::scenes())},
                           {"texto", text()},
                           {"kicker", text()},
                           {"sub", text()},
                           {"itens", {{"type", "array"}, {"items", {{"type", "string"}}}}},
                           {"inicio", number()},
                           {"duracao", number()}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const Project& p = a.editor_.project();
             const std::string kind = in.choice("tipo", agent::scenes(), "Cena desconhecida: ");
             Overlay o = edits::freshOverlay(Overlay::Kind::card, anchor(p, in.number("inicio")));
             o.duration = length(p, in.number("duracao"), 1.5);
             o.text = in.text("texto");
             o.card = fromRawValue<CardKind>(kind);
             // An empty text counts as not given, so the field keeps the fresh overlay's value
             // instead of holding "". The same goes for `sub` and for an empty list of items.
             if (std::string kicker = in.text("kicker"); !kicker.empty()) o.kicker = kicker;
             if (std::string sub = in.text("sub"); !sub.empty()) o.sub = sub;
             if (auto items = memberIfFits<std::vector<std::string>>(in.values, "itens"); items && !items->empty())
                 o.items = std::move(*items);
             a.applied(edits::addOverlay, std::move(o));
             co_return "Cena posta";
         }},
        {"formato", "Troca o formato do vídeo.",
         [] {
             return Schema{{"formato", choice(agent::formats())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             const std::string format = in.choice("formato", agent::formats(), "Formato desconhecido: ");
             // The dereference relies on the check above: only a word from formats() gets here.
             a.applied(edits::setFormat, *fromRawValue<Format>(format));
             co_return "Formato " + format;
         }},
        {"recurso", "Recursos automáticos do app.",
         [] {
             return Schema{{"nome", choice(agent::features())}};
         },
         [](Agent& a, ToolInput in) -> Result {
             // The feature's own answer becomes the tool's answer; a missing name arrives as "".
             std::string done = co_await a.runFeature(in.text("nome"));
             co_return done;
         }},
    };
    return table;
}

Json Agent::agentTools() {
    Json tools = Json::array();
    for (const Tool& row : toolTable()) {
        // {"name", "description", "strict": true, "input_schema"} in that order.
        Schema properties = row.properties();
        Json definition = Json::object();
        definition["name"] = row.name;
        definition["description"] = row.description;
        definition["strict"] = true;
        // Tools without arguments hand over null, which is replaced by an empty object so that the
        // properties stay a JSON object.
        definition["input_schema"] =
            Json(Claude::object(properties.is_null() ? Schema::object() : std::move(properties)));
        tools.push_back(std::move(definition));
    }
    return tools;
}

QCoro::Task<std::string> Agent::runTool(std::string name, Json input) {
    const auto& table = toolTable();
    // Compares by content, since std::string == const char* does not compare pointers. With two
    // rows of one name the first would win.
    auto row = std::find_if(table.begin(), table.end(), [&](const Tool& t) { return name == t.name; });
    if (row == table.end()) throw TovikError("Ferramenta desconhecida: " + name);
    // Input such as a list or a string is replaced by an empty object, so each member reads as
    // missing and the handler's own checks decide.
    ToolInput values{input.is_object() ? std::move(input) : Json::object()};
    // Errors thrown by the handler pass through this await to whoever awaits runTool.
    std::string result = co_await row->run(*this, std::move(values));
    co_return result;
}

}  // namespace tovik
