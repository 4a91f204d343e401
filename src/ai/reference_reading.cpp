/*
 * Explains why a reference video works, from its measurements. leituraPrompt lays out the
 * measures, the cut times, the speech and the on-screen text as one prompt, and leitura sends it
 * to Claude whole or to the local model shortened. The answer is a reason and a list of parts,
 * read through LeituraAnswer on the local path and returned as they came.
 */
#include "ai/ai.h"
#include "ai/answer_json.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include <algorithm>
#include <set>

namespace tovik::AI {

namespace {

constexpr const char* readingInstructions =
    "Você é editor de vídeos curtos (Reels, Shorts e TikTok) e explica a quem quer fazer um vídeo no mesmo formato "
    "por que uma referência funciona. Use só o que foi medido; não invente números. Em português do Brasil, direto "
    "e concreto.";
constexpr const char* readingClaudeRules =
    " Em `porque`, 3 a 5 frases. Em `partes`, de 3 a 7 itens \"tempo · parte: o que acontece\".";

struct LeituraAnswer {
    std::string porque;
    std::vector<std::string> partes;
    // The name, schema() and decode() are what Session::respond needs from an answer type. Here
    // the schema asks for 3 to 7 parts; for Claude the same range stands in readingClaudeRules.
    static constexpr const char* schemaName = "Leitura";
    static nlohmann::ordered_json schema() {
        return answer::closedObject(
            {{"porque", answer::textSchema("Por que esse vídeo prende quem assiste: o gancho, o ritmo e o que faz a "
                                           "pessoa ficar até o fim, em 3 a 5 frases")},
             {"partes", answer::arraySchema({{"type", "string"}},
                                            "A estrutura em partes, na ordem, cada uma com o tempo e o que acontece "
                                            "(ex.: \"0–3 s · Gancho: pergunta direta com título na tela\")",
                                            3, 7)}});
    }
    static LeituraAnswer decode(const nlohmann::ordered_json& value) {
        return {answer::text(value, "porque"), answer::texts(value, "partes")};
    }
};

std::string stamped(double t, const std::string& text) { return "[" + text::oneDecimal(t) + " s] " + text; }

// Groups words into lines stamped with the start of their first word. A line closes after the word
// that ends a sentence or takes it past 60 characters, so it can run over by that word: 58
// characters plus " casa" gives a line of 63.
std::vector<std::string> speechLines(const std::vector<Word>& words) {
    std::vector<std::string> out;
    std::string line;
    double time = 0;
    for (const auto& word : words) {
        // A word with empty text leaves the line empty, so the next word sets the time again.
        if (line.empty()) {
            time = word.start;
            line = word.text;
        } else {
            line += " " + word.text;
        }
        bool ends = !word.text.empty() &&
                    (word.text.back() == '.' || word.text.back() == '?' || word.text.back() == '!');
        if (text::characters(line) > 60 || ends) {
            out.push_back(stamped(time, line));
            line.clear();
        }
    }
    // Speech that stops without a closing mark still has a line waiting here.
    if (!line.empty()) out.push_back(stamped(time, line));
    return out;
}

// Lists the on-screen texts in time order, without those in textosFixos. A repeated text is kept
// once, with the time of its first entry in the list, because repeats are dropped before the sort.
std::vector<std::string> screenLines(const ReferenceFacts& reference) {
    std::set<std::string> fixed(reference.textosFixos.begin(), reference.textosFixos.end());
    std::vector<ReferenceFacts::Texto> entries;
    std::set<std::string> seen;
    for (const auto& t : reference.textos)
        if (!fixed.count(t.texto) && seen.insert(t.texto).second) entries.push_back(t);
    // The stable sort keeps texts that share a time in their listed order.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    std::vector<std::string> out;
    // The cap comes after the sort, so the 40 earliest texts are the ones kept.
    for (size_t i = 0; i < entries.size() && i < 40; ++i) out.push_back(stamped(entries[i].t, entries[i].texto));
    return out;
}

// The separator goes before each piece but the first, so an empty list gives an empty string.
std::string joined(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) out += (i ? separator : "") + pieces[i];
    return out;
}

}  // namespace

std::string leituraPrompt(const ReferenceFacts& reference) {
    std::vector<std::string> rows, cuts;
    for (const auto& [label, value] : reference.resumo) rows.push_back(label + ": " + value);
    for (double c : reference.cortes) cuts.push_back(text::oneDecimal(c));
    // The order matters on the local model, where leitura keeps just the start of this text: the
    // measures and cuts survive, and the on-screen texts are the first to go.
    return "Medidas: " + joined(rows, "; ") + ".\nCortes em (s): " + joined(cuts, ", ") + ".\nFala:\n" +
           joined(speechLines(reference.palavras), "\n") + "\nTexto na tela:\n" +
           joined(screenLines(reference), "\n");
}

Leitura leitura(const ReferenceFacts& reference, const Providers& providers) {
    std::string prompt = leituraPrompt(reference);
    LeituraAnswer answer;
    if (providers.claude().enabled()) {
        auto schema = Claude::object(
            {{"porque", Claude::string()}, {"partes", {{"type", "array"}, {"items", Claude::string()}}}});
        answer = providers.claude().json<LeituraAnswer>(std::string(readingInstructions) + readingClaudeRules, prompt,
                                                        schema, "medium", support::maxTokens, providers.cancel());
    } else {
        // The cut is made on the finished prompt, so it can fall in the middle of a line.
        answer = Session::open(readingInstructions, providers).respond<LeituraAnswer>(text::prefix(prompt, 6000));
    }
    return {answer.porque, answer.partes};
}

}  // namespace tovik::AI
