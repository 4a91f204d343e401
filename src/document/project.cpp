/*
 * Holds the comparisons project data rests on: files by reference, words by key, times by
 * distance. The methods change nothing in the project.
 */
#include "document/project.h"

#include "document/unicode_text.h"

#include <cctype>
#include <cmath>

namespace tovik {

bool Project::same(const std::optional<Url>& a, const std::optional<Url>& b) const {
    // Two absent references match even when `source` is absent too.
    return (a ? a : source) == (b ? b : source);
}

std::vector<std::pair<double, double>> Project::heardSpans(const Url& file) const {
    std::vector<std::pair<double, double>> heard;
    // Spans keep the order of `words`, neither sorted nor merged.
    for (const Word& w : words)
        if (same(w.file, file) && w.end > w.start) heard.emplace_back(w.start, w.end);
    return heard;
}

std::string Project::normalize(std::string_view word) {
    // Fast path for plain ASCII words, the bulk of every transcript.
    bool ascii = true;
    for (unsigned char c : word)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    std::string key;
    key.reserve(word.size());
    if (ascii) {
        for (unsigned char c : word)
            if (std::isalnum(c)) key += static_cast<char>(std::tolower(c));
        return key;
    }
    // Accented letters take several bytes, so byte-wise `tolower` cannot serve here.
    std::u32string lowered = unicode::decode(unicode::lowercased(word));
    // The first code point decides for the whole cluster, so a combining accent stays with its
    // letter.
    for (auto cluster : unicode::graphemes(lowered))
        if (unicode::isLetter(cluster.front()) || unicode::isNumber(cluster.front())) key += unicode::encode(cluster);
    return key;
}

double Project::snap(double t, const std::vector<double>& times, double tolerance) {
    if (times.empty()) return t;
    double nearest = times.front();
    for (double candidate : times)
        if (std::abs(candidate - t) < std::abs(nearest - t)) nearest = candidate;
    // For times 1 and 2, 1.4 becomes 1 at tolerance 0.5 but stays 1.4 at 0.3.
    return tolerance >= std::abs(nearest - t) ? nearest : t;
}

}  // namespace tovik
