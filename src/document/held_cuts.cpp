// Word cuts held to the sound: what the words alone may cut, and what only
// the levels may. A recogniser that misses words leaves gaps between the
// words it heard; over continuous sound such a gap is speech.
#include "document/project.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

using Range = std::pair<double, double>;

// Below this the recogniser was unsure of a word.
constexpr double kClearConfidence = 0.9;

// `sound` without NaN, in order of start.
std::vector<Range> ordered(const std::vector<Range>& sound) {
    std::vector<Range> out;
    out.reserve(sound.size());
    for (const Range& r : sound)
        if (r.first <= r.second) out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    return out;
}

}  // namespace

bool Project::heardClearly(const Word& w) { return !w.confidence || !(*w.confidence < kClearConfidence); }

std::vector<Range> Project::heldToSound(std::vector<Range> cuts, const std::optional<std::vector<Range>>& sound,
                                        const std::optional<Url>& in) const {
    const std::vector<Range> speech = sound ? ordered(*sound) : std::vector<Range>{};
    // Whether the cut holds words of the file and every one was heard clearly.
    auto worded = [&](const Range& cut) {
        bool any = false;
        for (const Word& w : words) {
            if (!std::isfinite(w.start) || !std::isfinite(w.end) || !same(w.file, in)) continue;
            if (!(w.start < cut.second && w.end > cut.first)) continue;
            if (!heardClearly(w)) return false;
            any = true;
        }
        return any;
    };
    std::vector<Range> held;
    for (const Range& cut : cuts) {
        // Reversed, empty or NaN: nothing to cut.
        if (!(cut.first < cut.second)) continue;
        if (worded(cut)) {
            held.push_back(cut);
            continue;
        }
        if (!sound) continue;  // no levels: nothing tells silence from speech
        double from = cut.first;
        for (const Range& s : speech) {
            if (s.second <= from) continue;
            if (s.first >= cut.second) break;
            if (from < s.first) held.emplace_back(from, s.first);
            from = std::max(from, s.second);
            if (from >= cut.second) break;
        }
        if (from < cut.second) held.emplace_back(from, cut.second);
    }
    return held;
}

void Project::dropGhostsHeld(const KeepRanges& sound) {
    const std::vector<int> ghostWords = ghosts();
    for (const Url& f : files()) {
        std::vector<Range> ranges;
        for (int i : ghostWords) {
            const Word& w = words[static_cast<size_t>(i)];
            if (same(w.file, f)) ranges.emplace_back(w.start, w.end);
        }
        auto found = sound.find(f);
        const std::optional<std::vector<Range>> known =
            found == sound.end() ? std::nullopt : std::optional<std::vector<Range>>(found->second);
        cutOut(heldToSound(std::move(ranges), known, f), f);
    }
    dropGhosts(false);
}

void Project::dropBlipsHeld(double maxLength, const KeepRanges& sound) {
    std::erase_if(clips, [&](const Clip& clip) {
        if (clip.card.value_or(false) || !(clip.end - clip.start < maxLength)) return false;
        for (const Word& w : words)
            if (w.start < clip.end && w.end > clip.start && same(w.file, clip.file)) return false;
        const std::optional<Url>& file = clip.file ? clip.file : source;
        auto found = file ? sound.find(*file) : sound.end();
        if (found == sound.end()) return false;
        return std::none_of(found->second.begin(), found->second.end(),
                            [&](const Range& r) { return r.first < clip.end && r.second > clip.start; });
    });
}

}  // namespace tovik
