/*
 * Marks words in a project's captions, either with emphasis or with an emoji, from answers a model
 * gives per sentence line. Both tasks number the sentence lines, send them in blocks through
 * support::askEachLine, and turn each answered number back into a range of word indices. The marks
 * go on a copy of the project, returned with a count, so the caller's project is left as it was.
 */
#include "ai/ai.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include "document/unicode_text.h"

#include <set>

namespace tovik::AI {

namespace {

constexpr const char* keywordInstructions =
    "Você edita legendas de vídeos curtos. Para cada linha, escolha a palavra que mais importa para ficar colorida: "
    "número, resultado, dor, promessa ou palavra forte. Nunca escolha artigo, preposição ou conjunção.";
constexpr const char* emojiInstructions =
    "Você edita legendas de vídeos curtos. Escolha as linhas mais marcantes (no máximo uma a cada três) e um emoji "
    "que combine com cada uma.";

constexpr support::DeviceLines keywordForm{"Keywords", "Para cada linha, a palavra que mais importa", "word",
                                           "A palavra, copiada exatamente como está na linha"};
constexpr support::DeviceLines emojiForm{"Emojis", "Só as linhas mais marcantes, no máximo uma a cada três", "emoji",
                                         "Um único emoji que combine com a linha"};

}  // namespace

bool isEmoji(std::string_view value) { return text::isEmoji(value); }

Marked keywords(const Project& project, const Providers& providers) {
    auto lines = support::sentenceLines(project);
    auto results = support::askEachLine(lines.texts, keywordInstructions, "a palavra, copiada como está na linha",
                                        keywordForm, providers);

    Marked out{project, 0};
    for (const auto& [block, answers] : results) {
        for (const auto& answer : answers) {
            // The number comes from the model, so one outside this block is dropped. What is left
            // indexes lines.ranges directly, since ranges and texts run in step.
            auto position = shownLine(block, answer.n);
            if (!position) continue;
            auto range = lines.ranges[size_t(*position)];
            // An answer may hold several words: "três dias" is looked up as two pieces and can
            // mark two words of the line.
            for (const auto& piece : text::split(answer.text, ' ')) {
                std::string key = Project::normalize(piece);
                // This also drops a piece that normalises to nothing, which would otherwise match
                // the first word that does the same.
                if (text::characters(key) < 2) continue;
                for (int i = range.first; i < range.second; ++i) {
                    Word& word = out.project.words[size_t(i)];
                    if (Project::normalize(word.text) != key) continue;
                    // A word that already had emphasis is left out, so the count is of words newly
                    // marked, even when two answers name the same one.
                    if (!word.emphasis.value_or(false)) {
                        word.emphasis = true;
                        ++out.count;
                    }
                    break;  // only the first occurrence in the line
                }
            }
        }
    }
    return out;
}

Marked emojis(const Project& project, const Providers& providers) {
    auto lines = support::sentenceLines(project);
    auto results = support::askEachLine(lines.texts, emojiInstructions, "um único emoji", emojiForm, providers);

    Marked out{project, 0};
    for (const auto& [block, answers] : results) {
        // The share is rounded up per block: 3 lines allow 1 answer, 4 allow 2 and 10 allow 4.
        size_t kept = (block.size() + 2) / 3;  // at most one line in three
        std::set<int> placed;
        // The cap is on answers read, not on emojis placed. With 9 lines the first 3 answers are
        // looked at, and one that is rejected below still uses up its place.
        for (size_t a = 0; a < answers.size() && a < kept; ++a) {
            auto position = shownLine(block, answers[a].n);
            if (!position) continue;
            std::string emoji = text::trimmed(answers[a].text, text::isSpaceOrTab);
            if (text::characters(emoji) != 1 || !isEmoji(emoji)) continue;
            // A line named twice keeps its first emoji: the count is of lines.
            if (!placed.insert(*position).second) continue;
            auto range = lines.ranges[size_t(*position)];
            // Ranges exclude their end, so second - 1 is the last word of the line. An emoji
            // already on that word is replaced.
            out.project.words[size_t(range.second - 1)].emoji = emoji;
            ++out.count;
        }
    }
    return out;
}

}  // namespace tovik::AI
