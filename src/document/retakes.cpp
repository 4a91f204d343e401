// Retake detection: the speaker broke off and started the same sentence
// again. The earlier take is returned for cutting and the last one stays.
//
//   words   [Hoje eu vou  falar] [Hoje eu vou  falar sobre vendas.]
//   result  ^ start of take 1 ..< ^ start of take 2
#include "document/project.h"
#include "document/sentence_punctuation.h"

#include <algorithm>

namespace tovik {

namespace {

// A pause this long starts a new sentence even without punctuation.
constexpr double kSentencePause = 0.6;
// How far back a repeat may reach for the start of its sentence.
constexpr int kMaxStepsBack = 3;

// The start of the sentence around word p: walk back while the words run on,
// at most three words.
int sentenceStart(const std::vector<const Word*>& w, int p) {
    if (p < 1) return p;
    for (int steps = 0;;) {
        if (endsSentence(w[p - 1]->text)) return p;
        if (w[p]->start - w[p - 1]->end >= kSentencePause) return p;
        if (p < 2) return p - 1;
        --p;
        if (++steps == kMaxStepsBack) return p;
    }
}

}  // namespace

std::vector<std::pair<double, double>> Project::retakes(const std::optional<Url>& in, int minWords,
                                                        int window) const {
    std::vector<std::pair<double, double>> ranges;
    // Without a word to match every word would repeat itself.
    if (minWords < 1) return ranges;
    std::vector<const Word*> w;
    std::vector<std::string> keys;
    for (const Word& word : words)
        if (same(word.file, in)) {
            w.push_back(&word);
            keys.push_back(normalize(word.text));
        }
    const int count = static_cast<int>(w.size());
    if (minWords >= count) return ranges;
    auto matches = [&](int i, int k) {
        for (int l = 0; l < minWords; ++l)
            if (k + l >= count || keys[i + l].empty() || keys[i + l] != keys[k + l]) return false;
        return true;
    };
    int i = 0;
    while (i < count) {
        int next = i + 1;
        const int end = static_cast<int>(std::min<long long>(static_cast<long long>(i) + window, count));
        for (int k = i + minWords; k < end; ++k) {
            if (!matches(i, k)) continue;
            int s1 = sentenceStart(w, i), s2 = sentenceStart(w, k);
            bool closed = false;  // the first take was a sentence of its own
            for (int j = s1; j < s2 && !closed; ++j) closed = !keys[j].empty() && endsSentence(w[j]->text);
            // Times out of order would give a reversed range: not a retake then.
            if (s1 < s2 && !closed && w[s1]->start <= w[s2]->start) {
                ranges.emplace_back(w[s1]->start, w[s2]->start);
                next = k;
            }
            break;
        }
        i = next;
    }
    return ranges;
}

}  // namespace tovik
