/*
 * Writes a teleprompter script on a topic, if wanted in the manner of a sample text. One request
 * gives a hook, a list of points and a closing call, which are then joined with blank lines
 * between them. A number in the topic can lower how many of the points are used, whichever
 * provider wrote them.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

namespace tovik::AI {

namespace {

constexpr const char* scriptInstructions =
    "Você escreve roteiros de vídeos curtos (Reels, Shorts e TikTok) de 30 a 60 segundos para ler no teleprompter. "
    "Fala direto com quem assiste, como numa conversa, em português do Brasil. Nada genérico: cada ponto traz um "
    "exemplo concreto do dia a dia. Nunca invente estatísticas, porcentagens ou pesquisas. Sem emojis, sem hashtags "
    "e sem marcações de cena.";
constexpr const char* scriptClaudeRules =
    " Em `hook` o gancho, em `body` os pontos (cada um com o que fazer, por que e um exemplo) e em `cta` a chamada.";

struct Written {
    std::string hook;
    std::vector<std::string> body;
    std::string cta;
    // Session::respond reads this name with schema() and decode(). The range of 3 to 5 points is
    // set in this schema, while the one built for Claude in script gives no count.
    static constexpr const char* schemaName = "Script";
    static nlohmann::ordered_json schema() {
        return answer::closedObject(
            {{"hook", answer::textSchema("Gancho: a primeira frase, que prende nos 3 primeiros segundos")},
             {"body", answer::arraySchema({{"type", "string"}},
                                          "Os pontos do vídeo; cada um diz o que fazer, por que e um exemplo do dia "
                                          "a dia, em 2 ou 3 frases curtas",
                                          3, 5)},
             {"cta", answer::textSchema("Chamada para ação do fim")}});
    }
    static Written decode(const nlohmann::ordered_json& value) {
        return {answer::text(value, "hook"), answer::texts(value, "body"), answer::text(value, "cta")};
    }
};

// A piece made only of decimal digits (an optional sign first).
std::optional<long long> decimalInteger(const std::string& piece) {
    // i is where the digits start. "3" and "+3" give 3 and "-3" gives -3, while "3x" and "3," give
    // nothing.
    size_t i = (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) ? 1 : 0;
    // Refuses an empty piece, a sign alone and more than 18 digits. Any 18-digit number fits in a
    // long long, so stoll below cannot overflow.
    if (i == piece.size() || piece.size() - i > 18) return std::nullopt;
    for (size_t k = i; k < piece.size(); ++k)
        if (piece[k] < '0' || piece[k] > '9') return std::nullopt;
    long long value = std::stoll(piece.substr(i));
    return piece[0] == '-' ? -value : value;
}

}  // namespace

std::string script(const std::string& topic, const std::string& style, const Providers& providers) {
    std::string user = "Assunto: " + topic;
    // The sample is added only when there is one, so an empty style leaves the topic alone in the
    // request.
    if (!style.empty()) user += "\n\nEscreva no mesmo jeito de falar deste trecho:\n" + style;

    Written answer;
    if (providers.claude().enabled()) {
        auto schema = Claude::object({{"hook", Claude::string()},
                                      {"body", {{"type", "array"}, {"items", Claude::string()}}},
                                      {"cta", Claude::string()}});
        answer = providers.claude().json<Written>(std::string(scriptInstructions) + scriptClaudeRules, user, schema,
                                                  "medium", support::maxTokens, providers.cancel());
    } else {
        answer = Session::open(scriptInstructions, providers).respond<Written>(user);
    }

    // Starts from all the points received; the topic can only lower it. "3 erros" with 5 points
    // keeps 3, and "5 dicas" with 4 points keeps 4, so the loop below stays inside the body.
    size_t points = answer.body.size();
    // The first number from 2 to 7 decides and the rest are ignored. In "10 dicas em 3 dias" the
    // 10 is passed over and the 3 sets the limit.
    for (const auto& piece : text::split(topic, ' '))
        if (auto n = decimalInteger(piece); n && *n >= 2 && *n <= 7) {
            points = std::min(points, size_t(*n));
            break;
        }
    // With no points, the hook and the closing call are still joined by one blank line.
    std::string out = answer.hook;
    for (size_t i = 0; i < points; ++i) out += "\n\n" + answer.body[i];
    return out + "\n\n" + answer.cta;
}

}  // namespace tovik::AI
