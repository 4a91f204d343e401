// The motion director (the advanced edit): scene cards, camera zooms, cut
// transitions and strong words from one Claude plan; without Claude, one
// title card written by the local model.
#include "ai/ai.h"
#include "ai/director.h"
#include "ai/task_support.h"
#include "document/enum_table.h"
#include "document/number_text.h"

#include <nlohmann/json.hpp>


namespace tovik::Director {

namespace {

using Json = nlohmann::ordered_json;

// The words offered here are the ones the code reads back: scene types go through kSceneTypes,
// transitions through kTransitionKinds, and camera kinds are compared as literals in direct(). A
// word renamed here must be renamed there too, or its entries are no longer recognised. Lengths
// and gaps are only requests to the model; direct() applies its own limits afterwards.
constexpr const char* kDirectorPrompt[] = {
    "Você é diretor de motion design de vídeos curtos (Reels, Shorts e TikTok). Recebe a fala com cada palavra "
    "numerada (número:palavra), uma frase por linha com o tempo, e planeja as cenas animadas que aparecem por cima "
    "do vídeo enquanto a pessoa fala.",
    "Tipos de cena (type):",
    "- titulo: kicker (2 ou 3 palavras) e text (até 60 caracteres).",
    "- destaque: text (até 24 caracteres, a ideia central) e sub (complemento curto).",
    "- lista: text (título da lista) e items (de 2 a 5 itens curtos, na ordem em que são falados).",
    "- numero: text (só o número, como foi dito), kicker (prefixo|sufixo, por exemplo \"R$|\", \"|%\" ou \"|mil\") "
    "e sub (o que o número mede).",
    "- comparacao: items com 4 textos: título da esquerda, título da direita, complemento da esquerda, complemento "
    "da direita.",
    "Regras:",
    "- A primeira cena é um titulo na primeira frase.",
    "- Nunca invente números, nomes ou fatos: tudo vem da fala. Sem emoji.",
    "- Nunca o mesmo tipo duas vezes seguidas; pelo menos 2 segundos entre o fim de uma cena e o começo da outra.",
    "- Cada cena dura de 2 a 5 segundos (seconds). from é o número da palavra em que ela começa; quote são de 1 a 4 "
    "palavras exatas a partir dali.",
    "- camera: momentos para punch (zoom rápido), push (aproximar devagar) ou shake (no máximo 2), em números de "
    "palavra.",
    "- transitions: whip, flash ou leak, no número da palavra em que o assunto muda.",
    "- emphasis: números das palavras mais fortes, cerca de uma a cada 5 segundos.",
    "- Campo que não se aplica ao tipo: texto vazio ou lista vazia. Escreva no idioma da fala.",
};

// The scene types the plan's schema offers, and the card each makes.
constexpr WordCase<CardKind> kSceneTypes[] = {{"titulo", CardKind::title},
                                              {"destaque", CardKind::highlight},
                                              {"lista", CardKind::list},
                                              {"numero", CardKind::number},
                                              {"comparacao", CardKind::compare}};
// The model's words differ from the enum names: "whip" becomes slide and "leak" becomes light.
constexpr WordCase<Transition> kTransitionKinds[] = {
    {"whip", Transition::slide}, {"flash", Transition::flash}, {"leak", Transition::light}};

// Leaves sourceStart and file unset; place() fills them once the card's time is known.
Overlay cardOverlay(CardKind kind, double duration, std::string text) {
    Overlay o;
    o.kind = Overlay::Kind::card;
    o.card = kind;
    o.duration = duration;
    o.text = std::move(text);
    o.y = 0.75;
    o.scale = 1.25;
    o.mediaStart = 0;
    return o;
}

// Start and end are timeline seconds. Cards wait in this form, outside the project's overlays, so
// that nameCard can test them for overlap and the final count is simply the list's size.
struct Placed {
    double start, end;
    Overlay overlay;
};

// Anchors the overlay at the source moment that plays at `t`; a time on no
// clip drops it.
void place(const Project& p, Overlay overlay, double t, std::vector<Placed>& placed) {
    // Times in the plan are timeline times, while overlays are stored against a moment of a source
    // file, so the time is converted here.
    auto at = p.sourceTime(t);
    if (!at) return;
    overlay.sourceStart = at->time;
    overlay.file = at->file;
    // A braced list is evaluated left to right, so the duration is read before the overlay is
    // moved away.
    placed.push_back({t, t + overlay.duration, std::move(overlay)});
}

// Adds the speaker's name from 1.5 s to 4.5 s at most, and only when that window is free. It has
// to run after the other cards are placed, since it gives way to them.
void nameCard(const Project& p, double total, std::vector<Placed>& placed) {
    if (!p.name || p.name->empty()) return;
    // A card ending exactly at 1.5 s does not block the name. A title running from 0.2 s to 3.2 s
    // does.
    for (const Placed& c : placed)
        if (c.start < 4.5 && c.end > 1.5) return;
    Overlay o = cardOverlay(CardKind::lowerThird, std::min(total - 1.5, 3.0), *p.name);
    o.sub = p.role;
    place(p, std::move(o), 1.5, placed);
}

// Turns an empty answer, which the prompt asks for when a field does not apply, into an absent
// field.
std::optional<std::string> present(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

// Joins the prompt lines with line breaks and ends with the density; balanced gives "Densidade: 5
// a 6 cenas por minuto."
std::string directorSystemPrompt(Intensity intensity) {
    std::string system;
    for (const char* line : kDirectorPrompt) system += (system.empty() ? "" : "\n") + std::string(line);
    return system + "\nDensidade: " + std::string(density(intensity)) + " cenas por minuto.";
}

// The transcript lines both directors send: "[12.4 s] 31:isso 32:muda".
std::string numberedTranscript(const Project& project) {
    std::string lines;
    // The counter runs across captions without restarting. The numbers must match positions in
    // spokenWords, so both have to walk the caption parts in the same order; the 30-word grouping
    // only decides where lines break.
    int n = 0;
    for (const Caption& caption : project.captions(30, 1.0)) {
        std::string line = "[" + pointDecimal(caption.start, 1) + " s]";
        for (const Caption& part : caption.parts) line += " " + std::to_string(n++) + ":" + part.text;
        lines += (lines.empty() ? "" : "\n") + line;
    }
    return lines;
}

Directed direct(const Project& original, Intensity intensity, const AI::Providers& providers) {
    Project p = original;
    const std::vector<Caption> spoken = spokenWords(p);
    // Everything below indexes into the spoken list, and snapIndex answers 0 even for an empty
    // one, so an empty list must stop here.
    if (spoken.empty()) AI::support::noCaptions();
    const double total = p.duration();
    std::vector<Placed> placed;

    if (!providers.claude().enabled()) {
        std::string title = AI::headline(p, providers);
        // The title starts at 0.2 s and is cut to what is left: a 2 s video gets a 1.8 s card.
        place(p, cardOverlay(CardKind::title, std::min(total - 0.2, 3.0), title), 0.2, placed);
        nameCard(p, total, placed);
        for (Placed& c : placed) p.overlays.push_back(std::move(c.overlay));
        return {std::move(p), int(placed.size())};
    }

    const std::string user = "Duração: " + clock(total) + "\n\n" + numberedTranscript(p);
    // Shared by camera and transitions. The kind is free text here, so each loop below checks it
    // for itself.
    Json move = Claude::object({{"at", Claude::integer()}, {"kind", Claude::string()}});
    // Must offer the same fields that Plan::decode reads, because decoding throws on a missing
    // key.
    Json scene = Claude::object({
        {"type", {{"type", "string"}, {"enum", wordsOf(kSceneTypes)}}},
        {"from", Claude::integer()},
        {"quote", Claude::string()},
        {"seconds", Claude::number()},
        {"kicker", Claude::string()},
        {"text", Claude::string()},
        {"sub", Claude::string()},
        {"items", {{"type", "array"}, {"items", Claude::string()}}},
    });
    Json schema = Claude::object({
        {"scenes", {{"type", "array"}, {"items", scene}}},
        {"camera", {{"type", "array"}, {"items", move}}},
        {"transitions", {{"type", "array"}, {"items", move}}},
        {"emphasis", {{"type", "array"}, {"items", Claude::integer()}}},
    });
    Plan plan = providers.claude().json<Plan>(directorSystemPrompt(intensity), user, schema, "high",
                                              AI::support::maxTokens, providers.cancel());

    // Runs parallel to the spoken list, so an index from snapIndex fits both.
    std::vector<std::string> texts;
    for (const Caption& w : spoken) texts.push_back(w.text);
    // Guards raw word numbers. Scenes do not need it, as snapIndex clamps theirs.
    auto valid = [&](int at) { return at >= 0 && at < int(spoken.size()); };

    // Low enough for a first scene at 0 s to pass the gap test.
    double prevEnd = -10;
    for (const Plan::Scene& s : plan.scenes) {
        auto kind = fromWord(kSceneTypes, s.type);
        if (!kind) continue;
        const double t = spoken[size_t(snapIndex(texts, s.from, s.quote))].start;
        // Clamps to 2 to 5 s, then to the time left. In a 30 s video a scene at 28.2 s shrinks to
        // 1.8 s and stays, while one at 28.8 s has 1.2 s left and is dropped.
        double d = s.seconds <= 2 ? 2 : s.seconds > 5 ? 5 : s.seconds;
        d = std::min(d, total - t);
        // The prompt asks for 2 s between scenes, but 1 s is accepted. Scenes are taken in the
        // plan's order, so one that starts before the previous scene's end is dropped too.
        if (d < 1.5 || t < prevEnd + 1) continue;
        Overlay o = cardOverlay(*kind, d, s.text);
        o.kicker = present(s.kicker);
        o.sub = present(s.sub);
        if (!s.items.empty()) o.items = s.items;
        place(p, std::move(o), t, placed);
        prevEnd = t + d;
    }

    for (const Plan::Move& m : plan.camera) {
        if (!valid(m.at)) continue;
        const double t = spoken[size_t(m.at)].start;
        // A shake becomes the transition of a cut within 0.6 s. With no such cut, or one that
        // already has a transition, it falls through and becomes a short zoom.
        if (m.kind == "shake") {
            auto cut = nearestCut(p, t, 0.6);
            if (cut && !p.clips[size_t(*cut)].transition) {
                p.clips[size_t(*cut)].transition = Transition::shake;
                continue;
            }
        }
        // Zooms go straight into the project's overlays, so they neither count as cards nor block
        // the name card.
        auto at = p.sourceTime(t);
        if (!at) continue;
        Overlay z;
        z.kind = Overlay::Kind::zoom;
        z.sourceStart = at->time;
        z.file = at->file;
        z.y = 0.75;
        z.mediaStart = 0;
        // A push grows smoothly for up to 2 s; other kinds that get here take the half-second
        // punch.
        if (m.kind == "push") {
            z.duration = std::min(total - t, 2.0);
            z.scale = 1.12;
            z.smooth = true;
        } else {
            z.duration = 0.5;
            z.scale = 1.15;
        }
        p.overlays.push_back(std::move(z));
    }

    // Runs after the camera loop, so a cut that took a shake keeps it. Transitions already in the
    // project are kept as well.
    for (const Plan::Move& m : plan.transitions) {
        auto transition = fromWord(kTransitionKinds, m.kind);
        if (!valid(m.at) || !transition) continue;
        auto cut = nearestCut(p, spoken[size_t(m.at)].start, 1.0);
        if (cut && !p.clips[size_t(*cut)].transition) p.clips[size_t(*cut)].transition = *transition;
    }
    // A spoken entry carries its range of project words; the mark goes on the first word of that
    // range.
    for (int e : plan.emphasis)
        if (valid(e)) p.words[size_t(spoken[size_t(e)].words.first)].emphasis = true;

    nameCard(p, total, placed);
    // Moving the overlays out leaves the list's size unchanged, so the count returned next is
    // still right and includes the name card.
    for (Placed& c : placed) p.overlays.push_back(std::move(c.overlay));
    return {std::move(p), int(placed.size())};
}

}  // namespace tovik::Director
