/*
 * Corrects the spelling of captions without letting the model rewrite them. The transcript is
 * split into sentence lines, the model returns only the lines it would change, and each answer
 * must pass accept() before it replaces the words in a copy of the project. Rejected answers are
 * dropped silently and their lines stay as they were.
 */
#include "ai/ai.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

namespace tovik::AI {

namespace {

constexpr const char* instructions =
    "Você revisa legendas geradas por reconhecimento de fala. Corrija ortografia, acentos, pontuação e maiúsculas "
    "de cada linha. Não troque, não junte, não separe e não tire palavras; não traduza. Responda só as linhas "
    "corrigidas.";

constexpr support::DeviceLines fixes{"Fixes", "Só as linhas que precisaram de correção", "text", "A linha corrigida"};

}  // namespace

// The 70 % rule is strict on short lines: three words need all three to match (2.1 rounds up in
// effect), four need three and ten need seven. An empty line is never accepted.
bool accept(const std::vector<std::string>& current, const std::vector<std::string>& proposed) {
    if (current.empty() || current.size() != proposed.size()) return false;
    size_t matches = 0;
    for (size_t i = 0; i < current.size(); ++i)
        if (text::foldedKey(current[i]) == text::foldedKey(proposed[i])) ++matches;
    return double(matches) >= 0.7 * double(current.size());
}

Reviewed review(const Project& project, const Providers& providers) {
    auto lines = support::sentenceLines(project);
    auto results = support::askEachLine(lines.texts, instructions, "a linha corrigida", fixes, providers);

    Reviewed out{project, 0};
    for (const auto& [block, answers] : results) {
        for (const auto& answer : answers) {
            auto position = shownLine(block, answer.n);
            if (!position) continue;
            auto range = lines.ranges[size_t(*position)];
            // Read from the changed copy, so a second answer for the same line is judged against
            // the text already corrected.
            auto current = support::wordTexts(out.project, range);
            auto proposed = text::words(answer.text);
            if (proposed == current || !accept(current, proposed)) continue;
            // Same count of pieces as words: each word takes its piece and
            // keeps its times, so the ranges stay valid.
            out.project.retext(range, answer.text);
            ++out.fixed;
        }
    }
    return out;
}

}  // namespace tovik::AI
