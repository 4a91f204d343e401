/*
 * Writes a short title for a project from the speech in its captions. Claude is asked when enabled
 * and the local model otherwise; both get the same instructions, answer with a one-field Headline,
 * and pass through one final trim.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

namespace tovik::AI {

namespace {

constexpr const char* headlineInstructions =
    "Você escreve o título que aparece nos 3 primeiros segundos de um vídeo curto: diz do que é o vídeo e dá "
    "vontade de continuar, de 3 a 6 palavras, sem ponto final. No mesmo idioma da fala. Não invente nada que não "
    "esteja na fala.";

struct Headline {
    std::string text;
    static constexpr const char* schemaName = "Headline";
    static nlohmann::ordered_json schema() {
        return answer::closedObject(
            {{"text", answer::textSchema("Título curto e chamativo, de 3 a 6 palavras, sem ponto final")}});
    }
    static Headline decode(const nlohmann::ordered_json& value) { return {answer::text(value, "text")}; }
};

// Full stops count as edges because a model may add one despite the instructions: "Tudo muda. "
// becomes "Tudo muda". Dots inside the title stay.
bool titleEdge(char32_t c) { return text::isWhiteSpace(c) || c == U'.'; }

}  // namespace

std::string headline(const Project& project, const Providers& providers) {
    std::string title;
    if (providers.claude().enabled()) {
        std::string speech = support::speechText(support::captionLines(project));
        title = providers.claude()
                    .json<Headline>(headlineInstructions, speech, Claude::object({{"text", Claude::string()}}),
                                    "medium", support::maxTokens, providers.cancel())
                    .text;
    } else {
        // The session comes first: with no local model that is the failure,
        // even for a project without captions.
        Session session = Session::open(headlineInstructions, providers);
        std::string speech = support::speechText(support::captionLines(project));
        // Only the local model gets a shortened speech; Claude receives all of it.
        title = session.respond<Headline>(text::prefix(speech, 4000)).text;
    }
    // An answer of nothing but blanks and dots comes out empty, so callers must expect an empty
    // title.
    return text::trimmed(title, titleEdge);
}

}  // namespace tovik::AI
