// Filler detection: the filler words the transcript wrote down, and the
// voiced hesitations it left out (sound in a pause between two words).
#include "document/project.h"
#include "document/silence_levels.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

namespace tovik {

namespace {

// Cut this much around a filler so that its breath goes with it.
constexpr double kPad = 0.03;
// Shorter pauses are ordinary breaks between words.
constexpr double kMinPause = 0.45;
// Share of loud windows that makes a pause a hesitation.
constexpr double kLoudShare = 0.6;

bool finite(const Word& w) { return std::isfinite(w.start) && std::isfinite(w.end); }

}  // namespace

std::vector<std::pair<double, double>> Project::fillers(const std::vector<std::string>& list,
                                                        const std::optional<Url>& in) const {
    std::unordered_set<std::string> keys;
    for (const std::string& entry : list)
        if (std::string key = normalize(entry); !key.empty()) keys.insert(std::move(key));
    std::vector<std::pair<double, double>> ranges;
    if (keys.empty()) return ranges;
    for (const Word& w : words) {
        if (!finite(w) || !same(w.file, in) || !keys.contains(normalize(w.text))) continue;
        double lower = std::max(w.start - kPad, 0.0);
        // A word stored ending before it starts gives an empty range, never a reversed one.
        ranges.emplace_back(lower, std::max(lower, w.end + kPad));
    }
    return ranges;
}

std::vector<std::pair<double, double>> Project::unwrittenFillers(const std::vector<float>& levels,
                                                                 const std::optional<Url>& in) const {
    std::vector<std::pair<double, double>> ranges;
    const float threshold = Silence::threshold(levels);
    const double count = static_cast<double>(levels.size());
    const Word* previous = nullptr;
    for (const Word& next : words) {
        if (!same(next.file, in)) continue;
        const Word* p = std::exchange(previous, &next);
        if (!p || !finite(*p) || !finite(next) || next.start - p->end < kMinPause) continue;
        // Windows from the pause's start up to its end, within the series;
        // times before the file's start have no windows.
        double a = std::max(std::trunc(p->end / Silence::window), 0.0);
        double b = std::min(std::trunc(next.start / Silence::window), count);
        if (!(a < b)) continue;
        auto first = levels.begin() + static_cast<std::ptrdiff_t>(a);
        auto last = levels.begin() + static_cast<std::ptrdiff_t>(b);
        auto loud = std::count_if(first, last, [&](float level) { return level >= threshold; });
        if (static_cast<double>(loud) >= kLoudShare * (b - a)) ranges.emplace_back(p->end + kPad, next.start - kPad);
    }
    return ranges;
}

}  // namespace tovik
