// Cuts, trims and clip moves: the operations that change the clip list. Words,
// overlays and markers stay anchored in source time and are never moved; what
// a cut removes simply stops mapping to the timeline.
//
// A new clip made from an old one copies every field; splitting and copying
// give it a fresh id and drop its transition. Every speed an operation sets
// must be finite and above zero, else the operation changes nothing.
#include "document/overlay_span.h"
#include "document/project.h"
#include "document/timeline_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovik {

namespace {

using Range = std::pair<double, double>;

// Pieces this short or shorter are not worth keeping (source seconds).
constexpr double kShortestPiece = 0.05;
// Clips within this distance of a removed range go with it.
constexpr double kRemovalMargin = 0.06;
// Splits closer than this to a cut would leave a sliver (timeline seconds).
constexpr double kSplitEdge = 0.05;
constexpr double kShortestCopy = 0.05;
// A copied part within this of both clip edges is the whole clip.
constexpr double kWholeClip = 0.001;
constexpr double kShortestBand = 0.01;
constexpr double kShortestTrim = 0.1;
constexpr double kLaneTolerance = 0.001;
constexpr double kGhostIsolation = 2;

bool playable(double speed) { return std::isfinite(speed) && speed > 0; }

bool hasNan(const Range& r) { return std::isnan(r.first) || std::isnan(r.second); }

// Ranges sorted by start with the running maximum of their ends, so that the
// first range reaching past a time is found by bisection instead of a scan of
// every range for every clip.
struct SortedRanges {
    std::vector<Range> ranges;
    std::vector<double> reach;  // reach[i] = max end of ranges[0…i]

    explicit SortedRanges(std::vector<Range> sorted) : ranges(std::move(sorted)) {
        reach.reserve(ranges.size());
        double m = -std::numeric_limits<double>::infinity();
        for (const Range& r : ranges) reach.push_back(m = std::max(m, r.second));
    }
    // Index of the first range that ends after `t`; every earlier one ends at or before it.
    size_t firstEndingAfter(double t) const {
        return static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), t) - reach.begin());
    }
};

bool sortedWithoutNan(const std::vector<Range>& ranges) {
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (hasNan(ranges[i])) return false;
        if (i > 0 && ranges[i].first < ranges[i - 1].first) return false;
    }
    return true;
}

// Appends the pieces of `clip` that `r` keeps; the first piece made keeps the
// clip's id and transition.
void keepPiece(const Clip& clip, const Range& r, std::vector<Clip>& out, bool& first) {
    double lo = std::max(clip.start, r.first), hi = std::min(r.second, clip.end);
    if (!(hi - lo > kShortestPiece)) return;
    Clip piece = clip;
    piece.start = lo, piece.end = hi;
    if (!first) {
        piece.id = Uuid::random();
        piece.transition = std::nullopt;
    }
    first = false;
    out.push_back(std::move(piece));
}

}  // namespace

void Project::keepOnly(const std::vector<Range>& ranges, const std::optional<Url>& in) {
    // `in` may be a clip's own field, and the clips are moved below.
    const std::optional<Url> file = in;
    // The pieces follow the order of the ranges. Sorted lists (every caller's)
    // only visit the ranges that can overlap each clip; the result is the same.
    const bool sorted = sortedWithoutNan(ranges);
    std::optional<SortedRanges> index;
    if (sorted) index.emplace(ranges);

    std::vector<Clip> kept;
    kept.reserve(clips.size());
    for (Clip& clip : clips) {
        if (clip.card.value_or(false) || !same(clip.file, file)) {
            kept.push_back(std::move(clip));
            continue;
        }
        bool first = true;
        if (sorted) {
            for (size_t i = index->firstEndingAfter(clip.start); i < ranges.size() && ranges[i].first < clip.end; ++i)
                keepPiece(clip, ranges[i], kept, first);
        } else {
            for (const Range& r : ranges) keepPiece(clip, r, kept, first);
        }
    }
    clips = std::move(kept);
}

void Project::cutOut(std::vector<Range> ranges, const std::optional<Url>& in) {
    // A reversed range, or one with no number in it, cuts nothing: left in,
    // it would make the complement overlap (and NaN breaks the sort).
    std::erase_if(ranges, [](const Range& r) { return !(r.first <= r.second); });
    std::stable_sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> complement;
    complement.reserve(ranges.size() + 1);
    double cursor = 0;
    for (const Range& r : ranges) {
        if (cursor < r.first) complement.emplace_back(cursor, r.first);
        cursor = std::max(cursor, r.second);
    }
    complement.emplace_back(cursor, std::numeric_limits<double>::max());
    keepOnly(complement, in);
}

std::vector<int> Project::ghosts() const {
    std::vector<int> found;
    const int n = static_cast<int>(words.size());
    for (int i = 0; i < n; ++i) {
        const Word& w = words[static_cast<size_t>(i)];
        if (heardClearly(w)) continue;
        bool aloneBefore = i == 0;
        if (!aloneBefore) {
            const Word& before = words[static_cast<size_t>(i - 1)];
            aloneBefore = !same(before.file, w.file) || w.start - before.end >= kGhostIsolation;
        }
        bool aloneAfter = i == n - 1;
        if (!aloneAfter) {
            const Word& after = words[static_cast<size_t>(i + 1)];
            aloneAfter = !same(after.file, w.file) || after.start - w.end >= kGhostIsolation;
        }
        if (aloneBefore && aloneAfter) found.push_back(i);
    }
    return found;
}

void Project::dropGhosts(bool cut) {
    std::vector<int> ghostWords = ghosts();
    if (cut) {
        for (const Url& f : files()) {
            std::vector<Range> ranges;
            for (int i : ghostWords) {
                const Word& w = words[static_cast<size_t>(i)];
                if (same(w.file, f)) ranges.emplace_back(w.start, w.end);
            }
            cutOut(std::move(ranges), f);
        }
    }
    // One pass instead of erasing index by index.
    size_t next = 0, out = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        if (next < ghostWords.size() && static_cast<size_t>(ghostWords[next]) == i) {
            ++next;
            continue;
        }
        if (out != i) words[out] = std::move(words[i]);
        ++out;
    }
    words.resize(out);
}

void Project::removeRange(double a, double b) {
    double lo = std::min(a, b), hi = std::max(a, b);
    if (!(hi - lo > kShortestPiece)) return;
    split(hi);
    split(lo);
    const std::vector<double> starts = cutTimes();
    std::vector<Clip> kept;
    kept.reserve(clips.size());
    for (size_t i = 0; i < clips.size(); ++i) {
        double s = starts[i];
        bool inside = s >= lo - kRemovalMargin && s + clips[i].duration() <= hi + kRemovalMargin;
        if (!inside) kept.push_back(std::move(clips[i]));
    }
    clips = std::move(kept);
}

void Project::split(double t) {
    const std::vector<double> starts = cutTimes();
    for (size_t i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        double d = clip.duration();
        double o = t - starts[i];
        if (o > kSplitEdge && o < d - kSplitEdge) {
            double p = clip.source(o);
            Clip second = clip;
            second.id = Uuid::random();
            second.start = p;
            second.transition = std::nullopt;
            if (clip.curve) {
                // Constant speeds that keep both timeline lengths.
                double firstSpeed = (p - clip.start) / o, secondSpeed = (clip.end - p) / (d - o);
                if (!playable(firstSpeed) || !playable(secondSpeed)) return;
                clip.curve = second.curve = std::nullopt;
                clip.speed = firstSpeed;
                second.speed = secondSpeed;
            }
            clip.end = p;
            clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(second));
            return;
        }
    }
}

void Project::dropBlips(double maxLength) {
    std::erase_if(clips, [&](const Clip& clip) {
        if (!(clip.end - clip.start < maxLength)) return false;
        for (const Word& w : words)
            if (w.start < clip.end && w.end > clip.start && same(w.file, clip.file)) return false;
        return true;
    });
}

void Project::copyToStart(double a, double b) {
    std::vector<Clip> copies;
    const std::vector<double> starts = cutTimes();
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip& clip = clips[i];
        double s = starts[i], e = s + clip.duration();
        double g = std::max(a, s), h = std::min(b, e);
        if (h - g > kShortestCopy) {
            Clip copy = clip;
            copy.id = Uuid::random();
            copy.transition = std::nullopt;
            // Without a curve this is start + offset × speed.
            copy.start = clip.source(g - s);
            copy.end = clip.source(h - s);
            if (clip.curve && (g - s > kWholeClip || e - h > kWholeClip)) {
                double speed = (copy.end - copy.start) / (h - g);
                if (!playable(speed)) return;
                copy.curve = std::nullopt;
                copy.speed = speed;
            }
            copies.push_back(std::move(copy));
        }
    }
    if (copies.empty()) return;
    size_t count = copies.size();
    clips.insert(clips.begin(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    Clip& formerFirst = clips[count];
    if (!formerFirst.transition) formerFirst.transition = Transition::flash;
}

void Project::freeze(double t, double seconds, double frame) {
    if (!std::isfinite(frame) || !(frame > 0) || !std::isfinite(seconds) || !(seconds > 0)) return;
    double speed = frame / seconds;
    if (!playable(speed)) return;
    std::optional<SourcePoint> at = sourceTime(t);
    if (!at) return;
    split(t);
    const std::vector<double> starts = cutTimes();
    size_t index = clips.size();
    for (size_t i = 0; i < clips.size(); ++i)
        if (starts[i] >= t - kRemovalMargin) {
            index = i;
            break;
        }
    Clip held;
    held.start = at->time;
    held.end = at->time + frame;
    held.file = at->file;
    held.volume = 0;
    held.speed = speed;
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(index), std::move(held));
}

void Project::trimClip(int at, double by, bool start, double limit) {
    if (at < 0 || static_cast<size_t>(at) >= clips.size() || !std::isfinite(by)) return;
    Clip& clip = clips[static_cast<size_t>(at)];
    double delta = by * clip.meanRate();
    if (start) {
        clip.start = std::min(clip.end - kShortestTrim, std::max(0.0, clip.start + delta));
    } else {
        // No limit known reads as none.
        if (std::isnan(limit)) limit = std::numeric_limits<double>::infinity();
        clip.end = std::max(clip.start + kShortestTrim, std::min(clip.end + delta, limit));
    }
}

void Project::moveClip(int at, double by) {
    if (at < 0 || static_cast<size_t>(at) >= clips.size() || std::isnan(by)) return;
    const size_t i = static_cast<size_t>(at);
    std::vector<double> midpoints = cutTimes();
    for (size_t j = 0; j < clips.size(); ++j) midpoints[j] += clips[j].duration() / 2;
    double moved = midpoints[i] + by;
    size_t n = 0;
    for (size_t j = 0; j < clips.size(); ++j)
        if (j != i && midpoints[j] < moved) ++n;
    if (n == i) return;
    Clip clip = std::move(clips[i]);
    clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(i));
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(n), std::move(clip));
}

std::vector<Range> Project::removedBands(const KeepRanges& keep) const {
    // Each file's ranges sorted once, not once per clip.
    std::map<Url, SortedRanges, FileOrder> sorted;
    for (const auto& [file, ranges] : keep) {
        std::vector<Range> list = ranges;
        std::erase_if(list, hasNan);
        std::stable_sort(list.begin(), list.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
        sorted.emplace(file, SortedRanges(std::move(list)));
    }
    std::vector<Range> bands;
    auto add = [&](double from, double to) {
        if (to - from > kShortestBand) bands.emplace_back(from, to);
    };
    const std::vector<double> starts = cutTimes();
    for (size_t k = 0; k < clips.size(); ++k) {
        const Clip& clip = clips[k];
        const double s = starts[k];
        const std::optional<Url>& file = clip.file ? clip.file : source;
        auto entry = file && !clip.card.value_or(false) ? sorted.find(*file) : sorted.end();
        if (entry != sorted.end()) {
            const SortedRanges& index = entry->second;
            double c = clip.start;
            for (size_t i = index.firstEndingAfter(clip.start);
                 i < index.ranges.size() && index.ranges[i].first < clip.end; ++i) {
                auto [lo, hi] = index.ranges[i];
                if (!(clip.start < hi)) continue;
                if (c < lo) add(s + clip.offset(c), s + clip.offset(lo));
                c = std::max(c, hi);
            }
            if (c < clip.end) add(s + clip.offset(c), s + clip.duration());
        }
    }
    return bands;
}

std::map<Uuid, int> Project::lanes() const {
    struct Placed {
        const Overlay* overlay;
        double start;
        double end;
    };
    // Clip starts summed once, not once per overlay.
    const TimelineIndex index(*this);
    const double total = index.duration();
    std::vector<Placed> placed;
    placed.reserve(overlays.size());
    for (const Overlay& o : overlays) {
        // A call to action sits at its moment's last showing, as it is drawn.
        if (callsToAction(o)) {
            if (auto span = overlaySpan(*this, o, total)) placed.push_back({&o, span->start, span->end});
        } else if (auto t = index.timelineTime(o.sourceStart, o.file)) {
            placed.push_back({&o, *t, std::min(total, *t + o.duration)});
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.start < b.start; });
    std::map<Uuid, int> lane;
    std::vector<double> laneEnds;
    for (const Placed& p : placed) {
        auto free = std::find_if(laneEnds.begin(), laneEnds.end(),
                                 [&](double end) { return end <= p.start + kLaneTolerance; });
        if (free == laneEnds.end()) {
            lane[p.overlay->id] = static_cast<int>(laneEnds.size());
            laneEnds.push_back(p.end);
        } else {
            lane[p.overlay->id] = static_cast<int>(free - laneEnds.begin());
            *free = p.end;
        }
    }
    return lane;
}

}  // namespace tovik
