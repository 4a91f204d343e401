/*
 * Translates the captions line by line, either replacing their words or adding subtitles beside
 * them. The source language is guessed from the text and reduced to a bare code, which decides
 * between a local translation route and the provider. Both paths yield pairs of line index and
 * translation, tidied in the same way before use. The original project is never changed, since
 * results go into a copy.
 */
#include "ai/ai.h"
#include "ai/task_support.h"
#include "ai/text_tools.h"

#include "document/unicode_text.h"
#include "platform/translate/translate.h"

#include <algorithm>
#include <map>

namespace tovik::AI {

namespace {

// "pt-BR" → ("pt", "BR"); "zh-Hant" → ("zh", ""); "es_MX" → ("es", "MX").
std::pair<std::string, std::string> languageAndRegion(const std::string& identifier) {
    std::vector<std::string> parts;
    std::string piece;
    for (char c : identifier) {
        if (c == '-' || c == '_') {
            parts.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it. Pushing it here also means there is at least one
    // part, so parts[0] is valid even for an empty identifier.
    parts.push_back(piece);
    std::string language = unicode::lowercased(parts[0]);
    std::string region;
    // The first part of two characters or three digits counts as the region: "zh-Hant-TW" skips
    // "Hant" and gives "TW", and "es-419" gives "419".
    for (size_t i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 || (parts[i].size() == 3 && std::all_of(parts[i].begin(), parts[i].end(), ::isdigit))) {
            region = unicode::uppercased(parts[i]);
            break;
        }
    return {language, region};
}

std::string languageName(const std::string& code) {
    static const std::map<std::string, std::string> names = {
        {"pt", "português"}, {"en", "inglês"},   {"es", "espanhol"}, {"fr", "francês"}, {"de", "alemão"},
        {"it", "italiano"},  {"ja", "japonês"},  {"zh", "chinês"},   {"ko", "coreano"}, {"ru", "russo"},
        {"ar", "árabe"},     {"nl", "holandês"}, {"pl", "polonês"},  {"tr", "turco"},   {"hi", "hindi"}};
    auto it = names.find(code);
    // An unlisted code is quoted in the prompt as it is, such as: o idioma "sv".
    return it == names.end() ? "o idioma \"" + code + "\"" : it->second;
}

constexpr support::DeviceLines translationForm{"Translations", "Todas as linhas, traduzidas", "text",
                                               "A linha traduzida"};

// (line index, translation) through the provider of the moment; used when
// this computer has no Apertium pair for the languages.
std::vector<std::pair<int, std::string>> throughProvider(const std::vector<std::string>& lines,
                                                         const std::string& target, const Providers& providers) {
    std::string instructions = "Você traduz legendas de vídeos curtos. Traduza cada linha para " +
                               languageName(languageAndRegion(target).first) + " (" + target +
                               "), com o sentido e o tom de quem fala. Responda todas as linhas, cada uma com o "
                               "seu número.";
        std::vector<std::pair<int, std::string>> pairs;
    // Marks the lines already translated, so the first answer for a line wins. A duplicate would
    // otherwise add a second subtitle or retext the line again. Lines the model left out simply
    // have no pair, and keep their original words.
    std::vector<bool> done(lines.size(), false);
    for (const auto& [block, answers] :
         support::askEachLine(lines, std::move(instructions), "a linha traduzida", translationForm, providers))
        for (const auto& answer : answers)
            if (auto position = shownLine(block, answer.n); position && !done[size_t(*position)]) {
                done[size_t(*position)] = true;
                pairs.emplace_back(*position, answer.text);
            }
    return pairs;
}

// A translator's stray blanks ("te  es", " asomaremos") are its own, never
// the speaker's: one space between words, none at the ends.
std::string tidied(std::string_view translation) {
    // Joining the words again also drops line breaks or tabs if the splitter treats them as
    // blanks.
    std::string out;
    for (const std::string& word : text::words(translation)) out += (out.empty() ? "" : " ") + word;
    return out;
}

}  // namespace

Project translated(const Project& project, const std::string& target, bool keepOriginal, const Providers& providers) {
    auto lines = support::sentenceLines(project);

    std::string joined;
    for (const auto& line : lines.texts) joined += (joined.empty() ? "" : " ") + line;
    auto guess = translate::dominantLanguage(text::prefix(joined, 3000));
    // The guess from the text comes before the project's stored language, which is used only when
    // detection gives nothing; "pt-BR" is the last resort.
    std::string source = guess ? *guess : project.language ? *project.language : "pt-BR";

    auto [from, fromRegion] = languageAndRegion(source);
    auto [to, toRegion] = languageAndRegion(target);
    // Only the languages are compared, so "pt-BR" to "pt-PT" is refused here even though the
    // regions differ.
    if (from == to) throw TovikError("As legendas já estão nesse idioma", source + " → " + target);

    std::vector<std::pair<int, std::string>> pairs;
    // An empty route means there is no local path between the two languages, and the provider is
    // tried next.
    auto route = translate::route(from, to, toRegion);
    if (!route.empty()) {
        std::vector<std::string> out;
        try {
            out = translate::lines(lines.texts, route, providers.cancel());
        } catch (const TovikError& e) {
            // After a cancel the error passes on unchanged; wrapping it would tell the user to
            // install packages when they had only stopped the task.
            if (providers.cancel() && providers.cancel()->load()) throw;
            throw TovikError(std::string("Não deu para traduzir (") + e.what() +
                                 "). Instale os pacotes de tradução do Apertium.",
                             e.detail());
        }
        // The output is matched to the lines by position, so entry i must be the translation of
        // line i.
        for (size_t i = 0; i < out.size(); ++i) pairs.emplace_back(int(i), out[i]);
    } else if (anyAvailable(providers)) {
        pairs = throughProvider(lines.texts, target, providers);
    } else {
        throw TovikError("Este computador não traduz desse idioma para esse", from + " → " + to);
    }

    for (auto& pair : pairs) pair.second = tidied(pair.second);

    Project result = project;
    if (keepOriginal) {
        // Provider answers can arrive in any order; sorting by line index puts the subtitles in
        // transcript order.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Subtitle> subtitles;
        for (const auto& [index, translation] : pairs) {
            auto range = lines.ranges[size_t(index)];
            const Word& first = project.words[size_t(range.first)];
            // Ranges are half-open, so the last word sits at second - 1 and a range must hold at
            // least one word.
            const Word& last = project.words[size_t(range.second - 1)];
            subtitles.push_back(Subtitle{first.start, last.end, first.file, translation});
        }
        // Replaces any subtitles the project already had, so translating again doesn't pile up a
        // second set.
        result.subtitles = std::move(subtitles);
    } else {
        // From the last line back, so a line that changes its word count
        // leaves the ranges of the lines before it valid.
        std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [index, translation] : pairs) result.retext(lines.ranges[size_t(index)], translation);
    }
    return result;
}

}  // namespace tovik::AI
