/*
 * Writes the closing call to action of a video. The model doesn't write the sentence: it picks an
 * action, a word to comment and a reward, which are then cleaned up and set into fixed templates.
 * The language of the template comes from the speech itself. An unknown action or an unusable word
 * or reward ends in the plain "save this" sentence, so there is always a result once the model has
 * answered.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include "document/unicode_text.h"
#include "platform/translate/translate.h"

namespace tovik::AI {

namespace {

constexpr const char* actionInstructions =
    "Você escolhe a chamada para ação do fim de um vídeo curto: pedir para comentar uma palavra (e receber algo "
    "ligado ao assunto), salvar o vídeo ou mandar para alguém. Comentar engaja mais quando dá para oferecer algo "
    "útil.";
// Added for Claude only, whose schema has no descriptions; the other provider reads the same
// guidance from Choice::schema().
constexpr const char* actionClaudeRules =
    " Em `action`: comentar, salvar ou mandar. Em `word`: uma palavra curta do assunto que a pessoa vai comentar. "
    "Em `reward`: o que ela recebe, até 5 palavras, começando pelo artigo (o, a, os, as).";

// The three texts as the model gave them. The action is not checked against the allowed values in
// decode(); callToAction() handles any other value.
struct Choice {
    std::string action;
    std::string word;
    std::string reward;
    static constexpr const char* schemaName = "Ask";
    static nlohmann::ordered_json schema() {
        auto action = answer::textSchema("O que pedir a quem assiste");
        action["enum"] = {"comentar", "salvar", "mandar"};
        return answer::closedObject(
            {{"action", action},
             {"word", answer::textSchema(
                          "Para comentar: uma palavra curta ligada ao assunto, que a pessoa vai escrever")},
             {"reward", answer::textSchema("Para comentar: o que a pessoa recebe, ligado ao assunto, até 5 "
                                           "palavras, começando pelo artigo (o, a, os, as)")}});
    }
    static Choice decode(const nlohmann::ordered_json& value) {
        return {answer::text(value, "action"), answer::text(value, "word"), answer::text(value, "reward")};
    }
};

// Word and reward are required even when the action is to save or send; callToAction() ignores
// them in those cases.
nlohmann::ordered_json claudeSchema() {
    return Claude::object({{"action", {{"type", "string"}, {"enum", {"comentar", "salvar", "mandar"}}}},
                           {"word", Claude::string()},
                           {"reward", Claude::string()}});
}

// The word as the transcript spells it (accents, capitals), without edge
// punctuation, in capitals.
std::string commentWord(const Project& project, const std::string& chosen) {
    // Only the first piece is kept, because viewers are asked to comment a single word.
    auto pieces = text::split(chosen, ' ');
    std::string word = pieces.empty() ? std::string() : pieces.front();
    std::string key = text::foldedKey(word);
    // An empty key would match any emoji-only word.
    if (!key.empty())
        for (const auto& w : project.words)
            if (text::foldedKey(w.text) == key) {
                // The first match in transcript order decides the spelling. When nothing matches,
                // the model's own spelling stays.
                word = w.text;
                break;
            }
    // Trimming comes after the lookup because the transcript's word can bring its own punctuation:
    // "Receita," becomes "RECEITA".
    return unicode::uppercased(text::trimmed(word, text::isPunctuation));
}

// Keeps what comes before the first comma, then at most five pieces of it, and trims the ends. "o
// guia completo, com receitas" gives "o guia completo"; "a lista de compras da semana" stops at "a
// lista de compras da".
std::string rewardText(const std::string& chosen) {
    auto clauses = text::split(chosen, ',');
    std::string first = clauses.empty() ? std::string() : clauses.front();
    auto pieces = text::split(first, ' ');
    std::string joined;
    for (size_t i = 0; i < pieces.size() && i < 5; ++i) joined += (i ? " " : "") + pieces[i];
    return text::trimmed(joined, text::isWhiteOrPunctuation);
}

}  // namespace

// With "comentar", "RECEITA", "O guia" and "pt" the result is "Comenta RECEITA que eu te mando o
// guia". The reward is lowercased because it lands in mid-sentence, while the word keeps the
// capitals it was given.
std::string callToAction(const std::string& action, const std::string& word, const std::string& reward,
                         const std::string& language) {
    struct Row {
        const char* comment1;
        const char* comment2;
        const char* save;
        const char* send;
    };
    static const Row en{"Comment ", " and I'll send you ", "Save this so you don't forget it",
                        "Send this to someone who needs it"};
    static const Row es{"Comenta ", " y te envío ", "Guarda este video para no olvidarlo", "Envíalo a quien lo necesita"};
    static const Row pt{"Comenta ", " que eu te mando ", "Salva este vídeo para não esquecer",
                        "Manda para quem precisa ouvir isso"};
    // Only the exact codes "en" and "es" choose their rows; any other value gets the Portuguese
    // one.
    const Row& row = language == "en" ? en : language == "es" ? es : pt;
    // An empty word or reward would leave a gap in the sentence, so such a request falls through
    // to the save sentence.
    if (action == "comentar" && !word.empty() && !reward.empty())
        return row.comment1 + word + row.comment2 + unicode::lowercased(reward);
    if (action == "mandar") return row.send;
    return row.save;
}

std::string ask(const Project& project, const Providers& providers) {
    auto captions = support::captionLines(project);
    bool onClaude = providers.claude().enabled();
    // Only the start of a long transcript is sent, with a far smaller limit for the provider that
    // isn't Claude.
    std::string speech = text::prefix(support::speechText(captions), onClaude ? 400000 : 4000);

    Choice choice;
    if (onClaude)
        choice = providers.claude().json<Choice>(std::string(actionInstructions) + actionClaudeRules, speech,
                                                 claudeSchema(), "medium", support::maxTokens, providers.cancel());
    else
        choice = Session::open(actionInstructions, providers).respond<Choice>(speech);

    // Judged on the same shortened text the model read; Portuguese is assumed when no language is
    // found.
    std::string language = translate::dominantLanguage(speech).value_or("pt");
    return callToAction(choice.action, commentWord(project, choice.word), rewardText(choice.reward), language);
}

}  // namespace tovik::AI
