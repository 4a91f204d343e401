/*
 * Suggests short cuts of a video from its caption lines. moments sends the lines to Claude when it
 * is enabled and otherwise to an on-device session, block by block. Both paths get line numbers
 * back from the model, turn them into times taken from the captions, drop what is too short or
 * clashes with existing or already accepted cuts, and sort the rest. The model counts lines from 1
 * while the vectors count from 0, so each path subtracts one and checks the range before indexing.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include "document/number_text.h"

#include <algorithm>

namespace tovik::AI {

namespace {

// onClaude appends to this text how many cuts to return and what first_line and last_line mean.
// The 35 to 90 seconds are only a request to the model: the code itself drops just what runs under
// 15.
constexpr const char* cutsClaudeSystem =
    "Você é editor de cortes de podcasts e vídeos longos para Reels, Shorts e TikTok. Escolha os melhores trechos "
    "para virar cortes.\nRegras:\n- Cada corte precisa se sustentar sozinho para quem nunca viu o episódio.\n- Nunca "
    "comece com palavra que depende de contexto (\"esse\", \"isso\", \"aí\", \"então\", \"como eu falei\", \"ele\" sem "
    "referência) nem com referência à tela (\"aqui\", \"nesse slide\"). Se a frase mais forte precisa de contexto, "
    "comece 1 ou 2 linhas antes.\n- Prefira começar com um gancho: pergunta, afirmação forte, número, contraste ou "
    "história.\n- Termine depois da conclusão: nunca no meio de uma lista nem antes da resposta.\n- Evite trechos "
    "que dependem de slide ou imagem. Um assunto por corte, sem repetir ideias entre cortes.\n- De 35 a 90 segundos "
    "(o ideal é de 45 a 75), começando e terminando em linhas inteiras.\n- Título de até 60 caracteres. O gancho é "
    "a primeira frase do corte, copiada como está.\n- Nota de 0 a 100 para o potencial do corte; do melhor para o "
    "pior. Menos cortes se poucos momentos se sustentam sozinhos.\n- Escreva no idioma da fala.";

// The 15 to 60 seconds asked for here are the same bounds that span works towards when it adjusts
// the end of a moment.
constexpr const char* cutsInstructions =
    "Você é editor de vídeos curtos (Reels, Shorts e TikTok). Recebe a transcrição de um vídeo, uma frase por linha, "
    "com o número da frase e o tempo. Escolha os trechos que funcionam sozinhos como um vídeo curto: começam com "
    "uma frase que prende (promessa, número, pergunta, opinião forte), seguem por várias frases até fechar uma "
    "ideia completa e duram de 15 a 60 segundos.";

// The names in claudeSchema and those read by decode must stay the same: a field renamed in one of
// them no longer matches what the other asks for. decode does not check line numbers or scores
// against the video; onClaude does.
struct ClaudeCuts {
    struct Clip {
        int firstLine = 0, lastLine = 0, score = 0;
        std::string title, hook, summary, reason;
        std::vector<std::string> tags;
    };
    std::vector<Clip> clips;
    static ClaudeCuts decode(const nlohmann::ordered_json& value) {
        return {answer::list<Clip>(value, "clips", [](const nlohmann::ordered_json& c) {
            return Clip{answer::integer(c, "first_line"), answer::integer(c, "last_line"), answer::integer(c, "score"),
                        answer::text(c, "title"),         answer::text(c, "hook"),         answer::text(c, "summary"),
                        answer::text(c, "reason"),        answer::texts(c, "tags")};
        })};
    }
    // Claude::object marks every property as required and forbids extra ones, so a field added
    // here becomes mandatory in each clip.
    static nlohmann::ordered_json claudeSchema() {
        nlohmann::ordered_json tags = {{"type", "array"}, {"items", Claude::string()}};
        return Claude::object(
            {{"clips",
              {{"type", "array"},
               {"items", Claude::object({{"first_line", Claude::integer()},
                                         {"last_line", Claude::integer()},
                                         {"score", Claude::integer()},
                                         {"title", Claude::string()},
                                         {"hook", Claude::string()},
                                         {"summary", Claude::string()},
                                         {"reason", Claude::string()},
                                         {"tags", tags}})}}}});
    }
};

// The on-device counterpart of ClaudeCuts, with no score, hook or tags. The descriptions in the
// schema carry instructions for the model, so rewording them can change what it picks.
struct Moments {
    struct Moment {
        int first = 0, last = 0;
        std::string title;
    };
    std::vector<Moment> moments;
    static constexpr const char* schemaName = "Moments";
    static nlohmann::ordered_json schema() {
        auto moment = answer::closedObject(
            {{"first", answer::integerSchema(
                           "Número da frase em que o trecho começa: uma frase forte, que prende sozinha")},
             {"last", answer::integerSchema("Número da frase em que o trecho termina, fechando a ideia")},
             {"title", answer::textSchema("Título curto e chamativo para o vídeo, até 6 palavras")}});
        return answer::closedObject(
            {{"moments", answer::arraySchema(moment, "Os melhores trechos, do melhor para o pior", 1, 4)}});
    }
    static Moments decode(const nlohmann::ordered_json& value) {
        return {answer::list<Moment>(value, "moments", [](const nlohmann::ordered_json& m) {
            return Moment{answer::integer(m, "first"), answer::integer(m, "last"), answer::text(m, "title")};
        })};
    }
};

// Seconds shared by two ranges, never negative: 10–40 and 30–60 share 10, while 10–20 and 30–40
// give 0.
double overlap(double aStart, double aEnd, double bStart, double bEnd) {
    return std::max(0.0, std::min(aEnd, bEnd) - std::max(aStart, bStart));
}

std::string range(double start, double end) { return clock(start) + "–" + clock(end); }

std::vector<Cut> onClaude(const Project& project, const std::vector<Caption>& lines, const std::vector<Cut>& existing,
                          const std::optional<std::string>& topic, const Providers& providers) {
    double duration = project.duration();
    std::string user = "Duração do vídeo: " + clock(duration) + "\nLinhas (número, início–fim, texto):\n";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) user += '\n';
        // Numbered from 1; the answer is turned back with the matching subtraction when start and
        // end are looked up.
        user += "[" + std::to_string(i + 1) + "] (" + range(lines[i].start, lines[i].end) + ") " + lines[i].text;
    }
    // Telling the model is not enough to keep it off these ranges, so tooClose checks the answer
    // against them again.
    if (!existing.empty()) {
        user += "\n\nEstes trechos JÁ VIRARAM CORTE: escolha momentos DIFERENTES. ";
        for (size_t i = 0; i < existing.size(); ++i)
            user += (i ? ", " : "") + range(existing[i].start, existing[i].end);
    }
    if (topic && !topic->empty()) user += "\n\nFoco pedido: priorize momentos sobre " + text::prefix(*topic, 120) + ".";
    // A video of exactly 150 seconds already asks for 4 to 8 cuts. The number is not enforced on
    // the answer.
    std::string system = std::string(cutsClaudeSystem) + "\nDevolva " + (duration < 150.0 ? "de 1 a 3" : "de 4 a 8") +
                         " cortes (first_line e last_line são números de linha).";

    // Nothing here or in moments catches a failure, so a refused or cut reply reaches the caller
    // instead of falling back to the on-device path.
    auto answer = providers.claude().json<ClaudeCuts>(system, user, ClaudeCuts::claudeSchema(), "high",
                                                      support::maxTokens, providers.cancel());
    const int count = int(lines.size());
    std::vector<Cut> accepted;
    for (const auto& clip : answer.clips) {
        // The numbers come from the model and would index outside the lines if trusted. With 10
        // lines, a first of 0, a last of 11 or a range of 5 to 4 is skipped, not clamped.
        if (clip.firstLine < 1 || clip.firstLine > count || clip.lastLine < 1 || clip.lastLine > count ||
            clip.lastLine < clip.firstLine)
            continue;
        double start = lines[size_t(clip.firstLine - 1)].start, end = lines[size_t(clip.lastLine - 1)].end;
        double length = end - start;
        // This also keeps length above zero for the division in tooClose.
        if (length < 15.0) continue;
        // The share is measured against the new clip, not the old one. A new 100–140 beside an old
        // 130–200 shares 10 of its 40 seconds, 0.25, and passes both bounds; sharing 16 gives 0.4,
        // too much for an existing cut but not for one accepted in this run.
        auto tooClose = [&](const std::vector<Cut>& others, double bound) {
            return std::any_of(others.begin(), others.end(), [&](const Cut& o) {
                return overlap(start, end, o.start, o.end) / length > bound;
            });
        };
        if (tooClose(existing, 0.3) || tooClose(accepted, 0.5)) continue;
        Cut cut;
        cut.title = text::prefix(clip.title, 60);
        cut.start = start, cut.end = end;
        cut.score = std::clamp(clip.score, 0, 100);
        cut.hook = clip.hook, cut.summary = clip.summary, cut.reason = clip.reason;
        // The min keeps the end iterator inside the vector when there are fewer than six tags.
        cut.tags.assign(clip.tags.begin(), clip.tags.begin() + std::min<size_t>(6, clip.tags.size()));
        accepted.push_back(std::move(cut));
    }
    // Every accepted cut had its score set above, so the dereference holds. Equal scores keep the
    // model's order, which was asked to be best first.
    std::stable_sort(accepted.begin(), accepted.end(), [](const Cut& a, const Cut& b) { return *a.score > *b.score; });
    return accepted;
}

std::vector<Cut> onDevice(const std::vector<Caption>& lines, const std::vector<Cut>& existing,
                          const Providers& providers) {
    std::vector<std::string> texts;
    for (const auto& line : lines) texts.push_back("(" + clock(line.start) + ") " + line.text);
    std::vector<Cut> accepted;
    for (const auto& block : blocks(texts, 5000)) {
        // A session is opened for each block, and accepted is shared by all of them, so moments
        // from different blocks are checked against each other too.
        auto answer = Session::open(cutsInstructions, providers).respond<Moments>(prompt(block));
        for (const auto& moment : answer.moments) {
            // Only lines of this block were shown: a clip starts on one of
            // them and its end is looked for no further than the block.
            auto first = shownLine(block, moment.first);
            if (!first) continue;
            // A last line before the first is raised to the first, giving a one-line moment that
            // span then lengthens.
            int last = std::clamp(moment.last - 1, *first, block.back().n);
            int endLine = span(lines, *first, last);
            double start = lines[size_t(*first)].start, end = lines[size_t(endLine)].end;
            // span can still return something this short: when the captions run out, or when the
            // next line would take the clip past 60 seconds.
            if (end - start < 8.0) continue;
            // Stricter than the Claude path: any shared time rejects the moment. Ranges that
            // merely touch, one ending at 30 and the other starting at 30, are both kept.
            auto overlaps = [&](const Cut& o) { return start < o.end && o.start < end; };
            if (std::any_of(existing.begin(), existing.end(), overlaps) ||
                std::any_of(accepted.begin(), accepted.end(), overlaps))
                continue;
            Cut cut;
            cut.title = moment.title;
            cut.start = start, cut.end = end;
            accepted.push_back(std::move(cut));
        }
    }
    // There is no score to rank by here, so the cuts go in order of time.
    std::stable_sort(accepted.begin(), accepted.end(), [](const Cut& a, const Cut& b) { return a.start < b.start; });
    return accepted;
}

}  // namespace

// Finds the line a clip starting at from should end on: the first one at or after to that makes it
// 15 seconds long, then back while it exceeds 60. With back-to-back lines of 10 seconds and from
// 0, a to of 0 gives index 1 (20 seconds) and a to of 8 gives index 5 (60 seconds). With no
// captions it returns 0, which is then not a valid index.
int span(const std::vector<Caption>& captions, int from, int to) {
    const int n = int(captions.size());
    if (n == 0) return 0;
    from = std::clamp(from, 0, n - 1);
    auto length = [&](int i) { return captions[size_t(i)].end - captions[size_t(from)].start; };
    int e = std::min(std::max(to, from), n - 1);
    // Stays at the last caption when no line reaches 15 seconds.
    int index = n - 1;
    for (int i = e; i < n; ++i)
        if (length(i) >= 15.0) {
            index = i;
            break;
        }
    while (index > from && length(index) > 60.0) --index;
    return index;
}

// enabled reads the key and the setting anew, so the choice can differ between calls. Only the
// Claude path takes topic into account.
std::vector<Cut> moments(const Project& project, const std::vector<Cut>& existing,
                         const std::optional<std::string>& topic, const Providers& providers) {
    auto lines = support::captionLines(project);
    if (providers.claude().enabled()) return onClaude(project, lines, existing, topic, providers);
    return onDevice(lines, existing, providers);
}

}  // namespace tovik::AI
