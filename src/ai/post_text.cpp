/*
 * Writes a post's title, caption and hashtags from what is said in a project. The captions are
 * joined into one speech text, cut to a length that depends on the provider, and sent as a single
 * request. Both branches fill the same PostAnswer, and the hashtags are cleaned afterwards,
 * whichever model wrote them.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include "document/unicode_text.h"

namespace tovik::AI {

namespace {

constexpr const char* postInstructions =
    "Você escreve posts para Instagram, TikTok e YouTube Shorts. Recebe a fala de um vídeo e escreve o título, a "
    "legenda do post e as hashtags, no mesmo idioma da fala e no tom de quem fala. Não invente nada que não esteja "
    "na fala.";
constexpr const char* postClaudeRules =
    " Título até 60 caracteres; legenda de 2 a 4 frases curtas com uma chamada no fim; de 5 a 8 hashtags sem o #.";

struct PostAnswer {
    std::string title;
    std::string caption;
    std::vector<std::string> hashtags;
    // Session::respond takes this name, schema() and decode() from the type. The Claude branch
    // passes its own plain schema instead, so the lengths and the hashtag count reach Claude
    // through postClaudeRules.
    static constexpr const char* schemaName = "PostText";
    static nlohmann::ordered_json schema() {
        return answer::closedObject(
            {{"title", answer::textSchema("Título chamativo, até 60 caracteres")},
             {"caption", answer::textSchema("Legenda do post: 2 a 4 frases curtas e uma chamada para ação no fim")},
             {"hashtags", answer::arraySchema({{"type", "string"}}, "Hashtags do assunto, sem o #, em minúsculas", 5, 8)}});
    }
    static PostAnswer decode(const nlohmann::ordered_json& value) {
        // The values fill the members by position, so this order must follow the declarations
        // above.
        return {answer::text(value, "title"), answer::text(value, "caption"), answer::texts(value, "hashtags")};
    }
};

// Removes every # and all white space, not just those at the ends: "# Dica Boa" becomes "DicaBoa".
// It goes by code point, so accented letters stay whole. A tag with nothing else in it comes out
// empty.
std::string bareTag(const std::string& tag) {
    std::u32string out;
    for (char32_t c : unicode::decode(tag))
        if (c != U'#' && !unicode::isWhiteSpace(c)) out.push_back(c);
    return unicode::encode(out);
}

}  // namespace

Post post(const Project& project, const Providers& providers) {
    auto captions = support::captionLines(project);
    // Asked once and kept, so the length of the speech and the branch taken below always belong to
    // the same provider.
    bool onClaude = providers.claude().enabled();
    std::string speech = text::prefix(support::speechText(captions), onClaude ? 400000 : 5000);

    PostAnswer answer;
    if (onClaude) {
        auto schema = Claude::object({{"title", Claude::string()},
                                      {"caption", Claude::string()},
                                      {"hashtags", {{"type", "array"}, {"items", Claude::string()}}}});
        answer = providers.claude().json<PostAnswer>(std::string(postInstructions) + postClaudeRules, speech, schema,
                                                     "medium", support::maxTokens, providers.cancel());
    } else {
        answer = Session::open(postInstructions, providers).respond<PostAnswer>(speech);
    }

    Post out{answer.title, answer.caption, {}};
    for (const auto& tag : answer.hashtags) out.hashtags.push_back(bareTag(tag));
    return out;
}

}  // namespace tovik::AI
