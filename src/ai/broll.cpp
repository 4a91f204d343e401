/*
 * Matches media to the sentences of the transcript by asking a model for pairs of numbers.
 * Captions and media are numbered in the prompt, and long transcripts go out in blocks, each with
 * the full media list. The answers come back as Pairs, whose numbers are checked before they index
 * anything. Accepted pairs become picks with the caption's times, and the project turns these into
 * overlays. The set of used media spans all blocks, so a medium is picked at most once per call.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"

#include "document/auto_additions.h"
#include "document/number_text.h"

#include <set>

namespace tovik::AI {

namespace {

constexpr const char* deviceInstructions =
    "Você edita vídeos curtos e escolhe o B-roll: fotos e vídeos que aparecem enquanto a pessoa fala. Ligue cada "
    "mídia à frase em que ela mais combina com o que está sendo dito. Use cada mídia no máximo uma vez e só quando "
    "combinar.";

struct Pairs {
    // Both numbers are as the model wrote them, counted from 1, and unchecked until broll() tests
    // them. The default 0 is never a valid medium.
    struct Pair {
        int sentence = 0, media = 0;
    };
    std::vector<Pair> pairs;
    static constexpr const char* schemaName = "Broll";
    static nlohmann::ordered_json schema() {
        auto pick = answer::closedObject(
            {{"sentence", answer::integerSchema("Número da frase")}, {"media", answer::integerSchema("Número da mídia")}});
        return answer::closedObject(
            {{"pairs", answer::arraySchema(pick, "Para as frases que ganham com uma imagem, qual mídia mostrar")}});
    }
    // Carries no descriptions, unlike schema(); for Claude the meaning of the two numbers is added
    // to the instructions instead.
    static nlohmann::ordered_json claudeSchema() {
        return Claude::object(
            {{"pairs",
              {{"type", "array"},
               {"items", Claude::object({{"sentence", Claude::integer()}, {"media", Claude::integer()}})}}}});
    }
    // Throws when a member is missing or of the wrong type, so one malformed pair rejects the
    // whole answer and not just itself.
    static Pairs decode(const nlohmann::ordered_json& value) {
        return {answer::list<Pair>(value, "pairs", [](const nlohmann::ordered_json& p) {
            return Pair{answer::integer(p, "sentence"), answer::integer(p, "media")};
        })};
    }
};

}  // namespace

std::vector<Overlay> broll(const Project& project, const std::vector<Media>& media, const Providers& providers) {
    auto sentences = support::captionLines(project);
    if (media.empty()) throw TovikError("A pasta não tem fotos nem vídeos", "nenhuma mídia");

    // Numbers start at 1, so media[0] is shown as "[1] ..." and an answer of 1 has to be reduced
    // by one before indexing.
    std::string mediaText;
    for (size_t m = 0; m < media.size(); ++m)
        mediaText += (m ? "\n" : "") + ("[" + std::to_string(m + 1) + "] ") + media[m].about;
    std::vector<std::string> texts;
    for (const auto& s : sentences) texts.push_back("(" + clock(s.start) + ") " + s.text);

    std::vector<Project::BrollPick> placements;
    std::set<int> used;
    // Only the sentences are split into blocks; the media text is repeated in each request because
    // a medium may suit a sentence in any block.
    for (const auto& block : blocks(texts, providers.claude().enabled() ? claudeLimit : 3000)) {
        std::string user = "Mídias:\n" + mediaText + "\n\nFrases:\n" + prompt(block);
        Pairs answer;
        if (providers.claude().enabled())
            answer = providers.claude().json<Pairs>(std::string(deviceInstructions) +
                                                        " Em `pairs`: o número da frase e o da mídia.",
                                                    user, Pairs::claudeSchema(), "medium", support::maxTokens,
                                                    providers.cancel());
        else
            answer = Session::open(deviceInstructions, providers).respond<Pairs>(user);
        for (const auto& pair : answer.pairs) {
            auto position = shownLine(block, pair.sentence);
            // A number that was not shown in this block or lies outside the media list drops the
            // pair. This must come before the insert below, or a rejected pair would use up its
            // medium.
            if (!position || pair.media < 1 || pair.media > int(media.size())) continue;
            // The first valid pair wins: if block one gives medium 2 to a sentence, a later pair
            // with medium 2 is skipped. Nothing here stops one sentence from receiving two
            // different media.
            if (!used.insert(pair.media).second) continue;
            const Caption& s = sentences[size_t(*position)];
            const Media& m = media[size_t(pair.media - 1)];
            placements.push_back(Project::BrollPick{s.start, s.end, m.url, m.length});
        }
    }
    return project.placeBroll(placements);
}

}  // namespace tovik::AI
