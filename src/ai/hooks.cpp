/*
 * Chooses up to three caption lines fit to open a video and returns their start and end times.
 * Captions are first filtered by position and length, then shown to the model as one block of
 * lines. The numbers it answers are mapped back through that same block, and the ranges keep the
 * model's order, not time order.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"

#include <set>

namespace tovik::AI {

namespace {

constexpr const char* hookInstructions =
    "Você é editor de vídeos curtos. Escolha as frases que mais prendem a atenção para abrir o vídeo nos 3 "
    "primeiros segundos: promessa, resultado, número, pergunta, polêmica ou curiosidade. Cada frase precisa fazer "
    "sentido sozinha.";

struct Picks {
    std::vector<int> picks;
    static constexpr const char* schemaName = "Hooks";
    static nlohmann::ordered_json schema() {
        return answer::closedObject(
            {{"picks", answer::arraySchema({{"type", "integer"}},
                                           "Números das frases que mais prendem, da melhor para a pior", 1, 3)}});
    }
    static Picks decode(const nlohmann::ordered_json& value) { return {answer::integers(value, "picks")}; }
};

}  // namespace

std::vector<std::pair<double, double>> hooks(const Project& project, const Providers& providers) {
    auto captions = support::captionLines(project);
    // These point into `captions`, which must stay alive and unchanged until the ranges are built.
    std::vector<const Caption*> candidates;
    for (const auto& c : captions) {
        double length = c.end - c.start;
        // The bounds are inclusive: a caption from 3.0 to 4.5 qualifies, one starting at 2.9 does
        // not.
        if (c.start >= 3.0 && length >= 1.5 && length <= 8.0) candidates.push_back(&c);
    }
    // Returning here means that a project without candidates never contacts a provider.
    if (candidates.empty()) return {};
    std::vector<std::string> lines;
    // Line i is candidate i; the final lookup relies on this.
    for (const auto* c : candidates) lines.push_back(c->text);

    Block shown;
    std::vector<int> picks;
    if (providers.claude().enabled()) {
        shown = blocks(lines, claudeLimit).front();
        std::string system = std::string(hookInstructions) + " Devolva até 3 números de linha, da melhor para a pior.";
        auto schema = Claude::object({{"picks", {{"type", "array"}, {"items", Claude::integer()}}}});
        picks = providers.claude()
                    .json<Picks>(system, prompt(shown), schema, "medium", support::maxTokens, providers.cancel())
                    .picks;
    } else {
        Session session = Session::open(hookInstructions, providers);
        // Only the first block is sent, so candidates beyond it cannot be chosen.
        shown = blocks(lines, 5000).front();
        picks = session.respond<Picks>(prompt(shown)).picks;
    }

    std::vector<std::pair<double, double>> out;
    std::set<int> taken;
    // The limit counts answers read, not ranges kept: for valid lines a, a, b, c the result is a
    // and b, since the repeat uses up a turn.
    for (size_t k = 0; k < picks.size() && k < 3; ++k) {
        // Only the candidates of the block sent were shown to the model.
        auto position = shownLine(shown, picks[k]);
        if (!position || !taken.insert(*position).second) continue;
        out.emplace_back(candidates[size_t(*position)]->start, candidates[size_t(*position)]->end);
    }
    return out;
}

}  // namespace tovik::AI
