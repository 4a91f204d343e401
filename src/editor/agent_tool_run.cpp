// The chat agent's tool calls carried out on the open project. The input
// comes from the model and is read as untrusted: a number that is missing,
// not a number or not finite reads 0; names must come from the tool's own
// list; texts are stored as they are and never read as paths. Every check
// comes before the change, so a failed tool leaves the project as it was.
#include "audio/silence.h"
#include "editor/auto_edit.h"
#include "editor/caption_editing.h"
#include "compose/sound_effects.h"
#include "document/caption_style.h"
#include "document/enum_table.h"
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "editor/agent_support.h"
#include "editor/auto_edit_engines.h"
#include "editor/editor.h"
#include "editor/previews.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovik {

namespace {

struct ToolInput {
    const Json& values;

    // A member of another type than asked is absent: 0, "" or nothing.
    double number(const char* key) const {
        double value = memberIfFits<double>(values, key).value_or(0);
        return std::isfinite(value) ? value : 0;
    }
    std::string text(const char* key) const { return memberIfFits<std::string>(values, key).value_or(""); }
    // A choice of `list`; anything else is refused with `unknown` + the value.
    std::string choice(const char* key, const std::vector<std::string>& list, const std::string& unknown) const {
        std::string value = text(key);
        if (!agent::listed(list, value)) throw TovikError(unknown + value, std::string("tool input ") + key);
        return value;
    }
};

// Where an overlay placed at timeline time `t` lives: clamped into the video,
// 0.05 s inside its end, then mapped to its source time and file.
Project::SourcePoint anchor(const Project& p, double t) {
    const double last = std::max(p.duration() - 0.05, 0.0);
    std::optional<Project::SourcePoint> at = p.sourceTime(std::clamp(t, 0.0, last));
    if (!at) throw TovikError("Tempo fora do vídeo", "no clip at timeline " + agent::tenths(t));
    return *at;
}

// A length asked for by the model: at least `least`, at most the video's own
// length (an overlay never needs to outlast the whole video).
double length(const Project& p, double asked, double least) {
    return std::clamp(asked, least, std::max(least, p.duration()));
}

Overlay placed(Overlay::Kind kind, const Project::SourcePoint& at) {
    Overlay o;
    o.kind = kind;
    o.sourceStart = at.time;
    o.file = at.file;
    o.mediaStart = 0;
    o.y = 0.75;
    o.scale = 1.25;
    return o;
}

double heightOf(const std::string& position) {
    if (position == "topo") return 0.8;
    if (position == "meio") return 0.55;
    if (position == "baixo") return 0.25;
    return 0.75;
}

// The cut number as written in the answer: whole, and exact also where it
// does not fit a 64-bit integer.
std::string cutText(double corte) {
    if (std::fabs(corte) < 9.0e18) return std::to_string(static_cast<std::int64_t>(corte));
    std::string tenthsText = agent::tenths(corte);
    return tenthsText.substr(0, tenthsText.size() - 2);
}


}  // namespace

QCoro::Task<std::string> Editor::runTool(std::string name, Json json) {
    const ToolInput input{json};  // input that is not an object has no members

    if (name == "cortar_silencios") {
        for (const Url& file : project().files()) co_await measureLevels(file);
        // Read after the measuring: edits made meanwhile stay.
        Project::KeepRanges speech;
        for (const Url& file : project().files()) {
            auto found = previews().levels().find(file);
            if (found == previews().levels().end() || found->second.empty()) continue;
            speech[file] = Silence::speech(found->second, minSilence(), silencePad());
        }
        editProject([&](Project& p) {
            for (const auto& [file, ranges] : speech) p.keepOnly(ranges, file);
        });
        co_return "Silêncios cortados: agora " + agent::tenths(project().duration()) + " s";
    }
    if (name == "gerar_legendas") {
        auto transcribe = automatic().autoEditEngines().transcribe;
        std::vector<Word> words = co_await AutoEdit::transcribe(project());
        std::size_t left = 0;
        editProject([&](Project& p) {
            p.words = std::move(words);
            std::vector<int> ghosts = p.ghosts();
            for (auto it = ghosts.rbegin(); it != ghosts.rend(); ++it) p.words.erase(p.words.begin() + *it);
            left = p.words.size();
        });
        co_return std::to_string(left) + " palavras reconhecidas";
    }
    if (name == "apagar_trecho") {
        const double from = input.number("inicio"), to = input.number("fim");
        editProject([&](Project& p) { p.removeRange(from, to); });
        co_return "Trecho apagado";
    }
    if (name == "por_texto") {
        const std::string entrance = input.choice("entrada", agent::entrances(), "Entrada desconhecida: ");
        Overlay o = placed(Overlay::Kind::text, anchor(project(), input.number("inicio")));
        o.duration = length(project(), input.number("duracao"), 0.5);
        o.text = input.text("texto");
        o.y = heightOf(input.text("posicao"));
        o.box = true;
        o.animation = fromRawValue<TextAnimation>(entrance);
        editProject([&](Project& p) { p.overlays.push_back(std::move(o)); });
        co_return "Texto posto";
    }
    if (name == "por_zoom") {
        Overlay o = placed(Overlay::Kind::zoom, anchor(project(), input.number("inicio")));
        o.duration = length(project(), input.number("duracao"), 0.3);
        o.scale = std::clamp(input.number("forca"), 1.05, 2.0);
        if (auto smooth = memberIfFits<bool>(input.values, "suave")) o.smooth = *smooth;
        editProject([&](Project& p) { p.overlays.push_back(std::move(o)); });
        co_return "Zoom posto";
    }
    if (name == "estilo_da_legenda") {
        const std::string wanted = input.text("estilo");
        const auto& presets = CaptionStyle::presets();
        auto found = std::find_if(presets.begin(), presets.end(), [&](const CaptionPreset& c) { return c.name == wanted; });
        if (found == presets.end()) throw TovikError("Estilo desconhecido", "caption preset " + wanted);
        const std::optional<std::string> font = CaptionEditing::presetFont(int(found - presets.begin()));
        editProject([&](Project& p) {
            p.captionStyle = found->style;
            p.font = font;
        });
        co_return "Legenda no estilo " + found->name;
    }
    if (name == "transicao") {
        const std::string kind = input.choice("tipo", agent::transitions(), "Transição desconhecida: ");
        // Checked as a double first: a number past the 64-bit range has no
        // integer to become.
        const double corte = std::trunc(input.number("corte"));
        const double last = double(project().clips.size()) - 1;
        if (corte < 1 || corte > last)
            throw TovikError("Corte " + cutText(corte) + " não existe (vai de 1 a " + cutText(last) + ")");
        const auto index = static_cast<std::size_t>(corte);
        editProject([&](Project& p) { p.clips[index].transition = fromRawValue<Transition>(kind); });
        co_return "Transição no corte " + cutText(corte);
    }
    if (name == "efeito") {
        const std::string effect = input.choice("efeito", agent::effects(), "Efeito desconhecido: ");
        const double from = input.number("inicio"), to = input.number("fim");
        editProject([&](Project& p) {
            p.split(to);
            p.split(from);
            double start = 0;
            for (Clip& clip : p.clips) {
                const double end = start + clip.duration();
                if (start >= from - 0.06 && end <= to + 0.06) clip.effect = fromRawValue<VideoEffect>(effect);
                start = end;
            }
        });
        co_return "Efeito de " + agent::tenths(from) + " a " + agent::tenths(to) + " s";
    }
    if (name == "som") {
        Overlay o = placed(Overlay::Kind::sound, anchor(project(), input.number("inicio")));
        const std::string id = input.text("som");
        std::optional<Composer::SoundEffect> sound = Composer::sound(id);
        if (!sound) throw TovikError("Som desconhecido", "sound " + id);
        o.duration = sound->length;
        o.sound = id;
        editProject([&](Project& p) { p.overlays.push_back(std::move(o)); });
        co_return "Som " + std::string(sound->name);
    }
    if (name == "forma") {
        const std::string shape = input.choice("forma", agent::shapes(), "Forma desconhecida: ");
        Overlay o = placed(Overlay::Kind::shape, anchor(project(), input.number("inicio")));
        o.duration = length(project(), input.number("duracao"), 0.5);
        o.x = std::clamp(input.number("x"), 0.0, 1.0);
        o.y = std::clamp(input.number("y"), 0.0, 1.0);
        o.shape = fromRawValue<ShapeKind>(shape);
        editProject([&](Project& p) { p.overlays.push_back(std::move(o)); });
        co_return "Forma posta";
    }
    if (name == "cena") {
        const std::string kind = input.choice("tipo", agent::scenes(), "Cena desconhecida: ");
        Overlay o = placed(Overlay::Kind::card, anchor(project(), input.number("inicio")));
        o.duration = length(project(), input.number("duracao"), 1.5);
        o.text = input.text("texto");
        o.card = fromRawValue<CardKind>(kind);
        if (std::string kicker = input.text("kicker"); !kicker.empty()) o.kicker = kicker;
        if (std::string sub = input.text("sub"); !sub.empty()) o.sub = sub;
        if (auto items = memberIfFits<std::vector<std::string>>(input.values, "itens"); items && !items->empty())
            o.items = std::move(*items);
        editProject([&](Project& p) { p.overlays.push_back(std::move(o)); });
        co_return "Cena posta";
    }
    if (name == "formato") {
        const std::string format = input.choice("formato", agent::formats(), "Formato desconhecido: ");
        editProject([&](Project& p) { p.format = fromRawValue<Format>(format); });
        co_return "Formato " + format;
    }
    if (name == "recurso") {
        std::string feature = input.text("nome");
        std::string done = co_await runFeature(std::move(feature));
        co_return done;
    }
    throw TovikError("Ferramenta desconhecida: " + name);
}

}  // namespace tovik
