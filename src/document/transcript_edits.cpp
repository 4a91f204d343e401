// Transcript edits: a correction of single words keeps their times and
// marks; a new text over a range becomes new words spread evenly over the
// range's time.
//
//   before  [um 1.0–1.4][dois 1.4–1.8][três 1.8–2.2]   replaceWords("quatro cinco")
//   after   [quatro 1.0–1.6][cinco 1.6–2.2]
#include "document/project.h"
#include "document/project_limits.h"
#include "document/unicode_text.h"

#include <algorithm>

namespace tovik {

namespace {

// A run of letters longer than a project file may hold as one word (a
// pasted link) is kept as several, cut between characters, so the project
// still opens once saved.
std::vector<std::string> withinBound(const std::vector<std::string>& pieces) {
    std::vector<std::string> out;
    for (const std::string& piece : pieces)
        for (std::string& part : wordPieces(piece)) out.push_back(std::move(part));
    return out;
}

// The words of a text: split at any Unicode white space, empty pieces dropped.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> pieces;
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string piece;
        for (char c : text) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) {
                if (!piece.empty()) pieces.push_back(std::move(piece));
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.empty()) pieces.push_back(std::move(piece));
        return withinBound(pieces);
    }
    std::u32string decoded = unicode::decode(text);
    std::u32string_view rest = decoded;
    while (!rest.empty()) {
        auto first = std::find_if_not(rest.begin(), rest.end(), unicode::isWhiteSpace);
        auto last = std::find_if(first, rest.end(), unicode::isWhiteSpace);
        if (first != last) pieces.push_back(unicode::encode(std::u32string_view(first, last)));
        rest = std::u32string_view(last, rest.end());
    }
    return withinBound(pieces);
}

bool valid(std::pair<int, int> range, size_t count) {
    return range.first >= 0 && range.first < range.second && static_cast<size_t>(range.second) <= count;
}

void replace(std::vector<Word>& words, std::pair<int, int> range, const std::vector<std::string>& pieces) {
    if (!valid(range, words.size())) return;
    auto [lo, hi] = range;
    const double t0 = words[lo].start;
    const double t1 = words[hi - 1].end;
    // Words stored out of order must not give new words that end before they start.
    const double step = (t1 > t0 ? t1 - t0 : 0) / static_cast<double>(std::max<size_t>(pieces.size(), 1));
    std::vector<Word> fresh;
    fresh.reserve(pieces.size());
    for (size_t j = 0; j < pieces.size(); ++j) {
        Word w{pieces[j], t0 + step * static_cast<double>(j), t0 + step * static_cast<double>(j + 1)};
        w.file = words[lo].file;
        fresh.push_back(std::move(w));
    }
    auto at = words.erase(words.begin() + lo, words.begin() + hi);
    words.insert(at, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

}  // namespace

void Project::retext(std::pair<int, int> range, std::string_view text) {
    std::vector<std::string> pieces = wordsOf(text);
    if (static_cast<long long>(pieces.size()) != static_cast<long long>(range.second) - range.first) {
        replace(words, range, pieces);
        return;
    }
    if (!valid(range, words.size())) return;
    for (size_t j = 0; j < pieces.size(); ++j) words[range.first + j].text = std::move(pieces[j]);
}

void Project::replaceWords(std::pair<int, int> range, std::string_view text) {
    replace(words, range, wordsOf(text));
}

}  // namespace tovik
