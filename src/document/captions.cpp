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
    std::size_t clip = 0;   // the clip that plays it
    std::size_t group = 0;  // its file's entry of wordsByFile
    double from = 0;        // its source span, clamped to the clip
    double to = 0;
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
std::vector<Piece> timelinePieces(const Project& p, const std::vector<FileWords>& groups) {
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
                const double from = std::max(w.start, clip.start), to = std::min(w.end, clip.end);
                if (!pieces.empty() && pieces.back().word == *it && std::abs(pieces.back().end - start) <= kJoin) {
                    pieces.back().end = end;  // a cut word whose halves meet again
                    pieces.back().to = to;
                } else {
                    pieces.push_back({*it, start, end, k, std::size_t(group - groups.begin()), from, to});
                }
            }
        }
    }
    return pieces;
}

// Where the source jumps between neighbouring pieces of the timeline: what
// plays next is not what was said next. Inside one clip it never does;
// across a cut it does when the file changes, when the talk goes back, or
// when it skips words the timeline plays elsewhere (clips put in another
// order). Skipping words that were cut away is no jump.
class Jumps {
public:
    Jumps(const std::vector<FileWords>& groups, const std::vector<Piece>& pieces) : groups_(groups) {
        std::vector<std::vector<char>> played(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) played[g].assign(groups[g].indices.size(), 0);
        for (const Piece& piece : pieces) played[piece.group][place(piece)] = 1;
        before_.resize(groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            before_[g].assign(played[g].size() + 1, 0);
            for (std::size_t i = 0; i < played[g].size(); ++i) before_[g][i + 1] = before_[g][i] + played[g][i];
        }
    }

    bool between(const Piece& a, const Piece& b) const {
        if (a.clip == b.clip) return false;
        if (a.group != b.group || b.word < a.word) return true;
        if (b.word == a.word) return b.from < a.to - kJoin;  // the word heard again
        const std::vector<int>& played = before_[a.group];
        return played[place(b)] - played[place(a) + 1] > 0;
    }

private:
    std::size_t place(const Piece& piece) const {
        const std::vector<int>& ids = groups_[piece.group].indices;
        return std::size_t(std::lower_bound(ids.begin(), ids.end(), piece.word) - ids.begin());
    }

    const std::vector<FileWords>& groups_;
    std::vector<std::vector<int>> before_;  // played words of a file before each of its places
};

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
    const std::vector<FileWords> groups = wordsByFile(*this);
    const std::vector<Piece> pieces = timelinePieces(*this, groups);
    const Jumps jumps(groups, pieces);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        if (!parts.empty()) {
            const Word& last = words[parts.back().words.first];
            bool closing = endsSentence(last.text);
            // A jump in the source parts the caption like a long pause.
            bool wide = piece.start - parts.back().end > maxGap || jumps.between(pieces[i - 1], piece);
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
