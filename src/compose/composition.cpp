/*
 * Edits tracks as lists of segments that follow one another without a gap. Removing and scaling
 * share one pattern: splitAt cuts at the edges of the range so that only whole segments change,
 * shiftFrom moves what follows by the difference in length, and mergeEmpties joins empty stretches
 * that now touch. Both kinds of insertion go through place, which splits at one point and pushes
 * the rest back.
 */
#include "compose/composition.h"

#include <algorithm>
#include <cmath>

namespace tovik::Composer {

double Segment::sourceSeconds(Ticks t) const {
    if (!source) return 0;
    if (source->still) return seconds(*source->still);
    if (target.duration <= 0) return seconds(source->range.start);
    // A quarter of the way into the target is a quarter of the way into the source range, whatever
    // the two lengths are.
    double u = double(t - target.start) / double(target.duration);
    return seconds(source->range.start) + u * seconds(source->range.duration);
}

const Segment* Track::segmentAt(Ticks t) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                               [](Ticks time, const Segment& s) { return time < s.target.end(); });
    return it != segments_.end() && it->target.contains(t) ? &*it : nullptr;
}

void Track::insert(TimeRange range, int asset, Ticks at) {
    if (range.duration <= 0) return;
    place(Segment{{at, range.duration}, Segment::Source{asset, range}}, at);
}

void Track::insertEmpty(TimeRange range) {
    if (range.duration <= 0) return;
    place(Segment{range, std::nullopt}, range.start);
    mergeEmpties();
}

void Track::place(Segment segment, Ticks at) {
    // The gap is filled first, since a segment placed beyond the end would break the tiling.
    if (at > end()) {
        Ticks from = end();
        segments_.push_back(Segment{TimeRange::between(from, at), std::nullopt});
    }
    at = std::max<Ticks>(at, 0);
    size_t index = splitAt(at);
    segment.target.start = at;
    // Shifting comes before the insertion, so the new segment keeps its own start.
    shiftFrom(index, segment.target.duration);
    segments_.insert(segments_.begin() + std::ptrdiff_t(index), segment);
}

void Track::remove(TimeRange range) {
    Ticks from = std::max<Ticks>(range.start, 0), to = std::min(range.end(), end());
    if (to <= from) return;
    // The earlier edge is split first: the second split can only add a segment after `first`, so
    // both indices stay right.
    size_t first = splitAt(from), last = splitAt(to);
    segments_.erase(segments_.begin() + std::ptrdiff_t(first), segments_.begin() + std::ptrdiff_t(last));
    shiftFrom(first, -(to - from));
    mergeEmpties();
}

void Track::scale(TimeRange range, Ticks duration) {
    Ticks from = std::max<Ticks>(range.start, 0), to = std::min(range.end(), end());
    // A duration of 0 is allowed and squeezes the whole range away.
    if (to <= from || duration < 0) return;
    // A clamped range keeps the asked ratio.
    Ticks wanted = to - from == range.duration
                       ? duration
                       : Ticks(std::llround(double(duration) * double(to - from) / double(range.duration)));
    size_t first = splitAt(from), last = splitAt(to);
    // Each edge is rounded from the start, so the pieces add up to `wanted` exactly.
    auto edge = [&](Ticks t) {
        // Three segments of 10 ticks scaled to 20 in all get edges at 0, 7, 13 and 20, so lengths
        // of 7, 6 and 7.
        return from + Ticks(std::llround(double(t - from) * double(wanted) / double(to - from)));
    };
    for (size_t i = first; i < last; ++i) {
        Ticks a = edge(segments_[i].target.start), b = edge(segments_[i].target.end());
        segments_[i].target = TimeRange::between(a, b);
    }
    shiftFrom(last, wanted - (to - from));
    // Squeezing can leave a segment no tick long: it plays nothing.
    std::erase_if(segments_, [](const Segment& s) { return s.target.duration <= 0; });
    mergeEmpties();
}

void Track::hold(TimeRange range) {
    std::optional<Ticks> still;
    for (Segment& s : segments_) {
        // Nothing is split here: a segment that overlaps the range only in part is held over its
        // whole length.
        if (!s.source || s.target.end() <= range.start || s.target.start >= range.end()) continue;
        // The first segment with a source decides the held time for the rest; one already held
        // passes on its own still.
        if (!still) still = s.source->still.value_or(s.source->range.start);
        s.source->still = still;
    }
}

size_t Track::splitAt(Ticks t) {
    auto it = std::lower_bound(segments_.begin(), segments_.end(), t,
                               [](const Segment& s, Ticks time) { return s.target.end() <= time; });
    if (it == segments_.end()) return segments_.size();
    size_t index = size_t(it - segments_.begin());
    Segment& s = segments_[index];
    // Already on a boundary, or `t` lies before the track: nothing to cut.
    if (s.target.start >= t) return index;
    Segment tail = s;
    Ticks head = t - s.target.start;
    if (s.source) {
        const TimeRange r = s.source->range;
        // The cut is scaled to source time: 150 ticks into a 300-tick target playing 100 source
        // ticks cuts the source at 50. The tail takes the remainder, so rounding loses no source
        // tick.
        Ticks cut = s.target.duration == r.duration
                        ? head
                        : Ticks(std::llround(double(head) * double(r.duration) / double(s.target.duration)));
        s.source->range = {r.start, cut};
        tail.source->range = {r.start + cut, r.duration - cut};
    }
    // Needs the old end, so it comes before the head is shortened; the insertion comes last
    // because it can invalidate `s`.
    tail.target = TimeRange::between(t, s.target.end());
    s.target.duration = head;
    segments_.insert(segments_.begin() + std::ptrdiff_t(index + 1), tail);
    return index + 1;
}

void Track::shiftFrom(size_t index, Ticks by) {
    for (size_t i = index; i < segments_.size(); ++i) segments_[i].target.start += by;
}

void Track::mergeEmpties() {
    std::vector<Segment> merged;
    merged.reserve(segments_.size());
    for (Segment& s : segments_) {
        // Adding the durations is enough because neighbours touch.
        if (!s.source && !merged.empty() && !merged.back().source)
            merged.back().target.duration += s.target.duration;
        else
            merged.push_back(std::move(s));
    }
    segments_ = std::move(merged);
}

int Composition::assetIndex(const Asset& asset) {
    auto it = std::find(assets.begin(), assets.end(), asset);
    if (it != assets.end()) return int(it - assets.begin());
    assets.push_back(asset);
    return int(assets.size() - 1);
}

Track& Composition::addTrack(MediaKind kind) {
    // The id is the position plus one, which the lookup by id relies on. The returned reference
    // may dangle once another track is added.
    tracks.emplace_back(int(tracks.size() + 1), kind);
    return tracks.back();
}

Ticks Composition::duration() const {
    Ticks d = 0;
    for (const Track& t : tracks) d = std::max(d, t.end());
    return d;
}

}  // namespace tovik::Composer
