// Caption grouping: the timed words are mapped through the clips onto the
// timeline as word pieces, and the pieces are grouped into short captions.
// Captions are rebuilt on every change of the project, so the mapping finds
// each clip's words by binary search instead of testing every word against
// every clip; the result is the same as that full test.
#include "document/project.h"
#include "document/sentence_punctuation.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovik {

namespace {

// Two pieces of one word closer than this on the timeline are one piece.
constexpr double kJoin = 0.001;

struct Piece {
    int word;
    double start;
    double end;
};

// The words of one media file, in index order. When both their starts and
// their ends never decrease, the words a source span overlaps are one run
// of `indices`, found by binary search.
struct FileWords {
    const std::optional<Url>* file;  // as `Project::same` reads it: absent is `source`
    std::vector<int> indices;
    bool ordered = true;
};

std::vector<FileWords> wordsByFile(const Project& p) {
    std::vector<FileWords> groups;
    size_t last = 0;
    for (int i = 0; i < static_cast<int>(p.words.size()); ++i) {
        const Word& w = p.words[i];
        const std::optional<Url>& file = w.file ? w.file : p.source;
        // Neighbouring words nearly always share a file.
        if (groups.empty() || !(*groups[last].file == file)) {
            last = 0;
            while (last < groups.size() && !(*groups[last].file == file)) ++last;
            if (last == groups.size()) groups.push_back({&file, {}, true});
        }
        FileWords& g = groups[last];
        if (!g.indices.empty()) {
            const Word& before = p.words[g.indices.back()];
            if (!(w.start >= before.start && w.end >= before.end)) g.ordered = false;
        }
        g.indices.push_back(i);
    }
    return groups;
}

// Every word piece on the timeline, clip after clip and by word index
// within a clip. End cards show no words but take their length.
std::vector<Piece> timelinePieces(const Project& p) {
    std::vector<FileWords> groups = wordsByFile(p);
    std::vector<Piece> pieces;
    pieces.reserve(p.words.size());
    const std::vector<double> starts = p.cutTimes();
    for (size_t k = 0; k < p.clips.size(); ++k) {
        const Clip& clip = p.clips[k];
        const double offset = starts[k];
        const std::optional<Url>& file = clip.file ? clip.file : p.source;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const FileWords& g) { return *g.file == file; });
        if (!clip.card.value_or(false) && group != groups.end()) {
            const std::vector<int>& ids = group->indices;
            auto first = ids.begin(), last = ids.end();
            if (group->ordered) {
                first = std::partition_point(ids.begin(), ids.end(),
                                             [&](int i) { return p.words[i].end <= clip.start; });
                last = std::partition_point(first, ids.end(), [&](int i) { return p.words[i].start < clip.end; });
            }
            for (auto it = first; it < last; ++it) {
                const Word& w = p.words[*it];
                if (!(w.start < clip.end && w.end > clip.start)) continue;
                double start = offset + clip.offset(std::max(w.start, clip.start));
                // A word that ends before it starts shows for no time rather than backwards.
                double end = std::max(start, offset + clip.offset(std::min(w.end, clip.end)));
                if (!pieces.empty() && pieces.back().word == *it && std::abs(pieces.back().end - start) <= kJoin)
                    pieces.back().end = end;  // a cut word whose halves meet again
                else
                    pieces.push_back({*it, start, end});
            }
        }
    }
    return pieces;
}

Caption part(const Project& p, const Piece& piece) {
    const Word& w = p.words[piece.word];
    Caption c;
    c.text = w.emoji ? w.text + " " + *w.emoji : w.text;
    c.start = piece.start;
    c.end = piece.end;
    c.words = {piece.word, piece.word + 1};
    c.emphasis = w.emphasis.value_or(false);
    return c;
}

// Closes the parts into one caption and leaves `parts` empty.
void close(std::vector<Caption>& parts, std::vector<Caption>& out) {
    if (parts.empty()) return;
    Caption c;
    size_t length = parts.size() - 1;
    for (const Caption& part : parts) length += part.text.size();
    c.text.reserve(length);
    c.words = parts.front().words;
    for (const Caption& part : parts) {
        if (&part != &parts.front()) c.text += ' ';
        c.text += part.text;
        c.words.first = std::min(c.words.first, part.words.first);
        c.words.second = std::max(c.words.second, part.words.second);
    }
    c.start = parts.front().start;
    c.end = parts.back().end;
    c.parts = std::move(parts);
    parts.clear();
    out.push_back(std::move(c));
}

}  // namespace

const std::unordered_set<std::string>& Project::connectors() {
    static const std::unordered_set<std::string> words{
        "e",  "de", "que", "pra", "para", "o",  "a",  "os",  "as",  "do",  "da", "dos", "das", "em", "no",
        "na", "nos", "nas", "um", "uma",  "com", "por", "se", "mas", "ou", "the", "and", "of",  "to"};
    return words;
}

CaptionStyle Project::style() const { return captionStyle ? *captionStyle : CaptionStyle(); }

CaptionLook Project::look(const Caption& caption) const {
    int i = caption.words.first;
    if (i >= 0 && i < static_cast<int>(words.size()) && words[i].look) return *words[i].look;
    return CaptionLook{style(), font};
}

std::vector<Caption> Project::captions(std::optional<int> maxWords, double maxGap) const {
    const int styled = captionStyle ? captionStyle->words : CaptionStyle().words;
    const int limit = maxWords ? *maxWords : styled >= 1 && styled <= kMaxCaptionWords ? styled : kMaxCaptionWords;
    std::vector<Caption> out;
    std::vector<Caption> parts;
    for (const Piece& piece : timelinePieces(*this)) {
        if (!parts.empty()) {
            const Word& last = words[parts.back().words.first];
            bool closing = endsSentence(last.text);
            bool wide = piece.start - parts.back().end > maxGap;
            if (limit > 0 && static_cast<int>(parts.size()) == limit) {
                if (wide || closing || limit < 2) {
                    close(parts, out);
                } else if (connectors().contains(normalize(last.text))) {
                    // A full caption does not end on "de": the word opens the next one.
                    Caption carried = std::move(parts.back());
                    parts.pop_back();
                    close(parts, out);
                    parts.push_back(std::move(carried));
                } else {
                    close(parts, out);
                }
            } else if (wide || closing) {
                close(parts, out);
            }
        }
        parts.push_back(part(*this, piece));
    }
    close(parts, out);
    return out;
}

std::vector<std::pair<int, int>> Project::sentences(int maxWords, double maxGap) const {
    std::vector<std::pair<int, int>> out;
    const int count = static_cast<int>(words.size());
    int s = 0;
    for (int i = 0; i < count; ++i) {
        bool ends = i == count - 1 || endsSentence(words[i].text) || (maxWords > 0 && i + 1 - s == maxWords) ||
                    !same(words[i + 1].file, words[i].file) || words[i + 1].start - words[i].end > maxGap;
        if (ends) {
            out.emplace_back(s, i + 1);
            s = i + 1;
        }
    }
    return out;
}

int Project::captionsWithLook() const {
    int count = 0;
    for (const Caption& c : captions(std::nullopt, 0.6)) {
        int i = c.words.first;
        if (i >= 0 && i < static_cast<int>(words.size()) && words[i].look) ++count;
    }
    return count;
}

}  // namespace tovik
