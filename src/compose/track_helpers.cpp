#include "compose/track_helpers.h"

#include "document/project_limits.h"

#include <algorithm>

namespace tovik::Composer {

namespace {

// 0.001 s and 0.002 s in ticks: a tick is 1/600 s, so "more than 0.001 s"
// is one tick or more and "0.002 s or less" is at most one tick.
constexpr Ticks kInsertSlack = 0;
constexpr Ticks kFillSlack = 1;

}  // namespace

void insert(TimeRange range, int asset, Track& into, Ticks at) {
    Ticks end = into.end();
    into.insert(range, asset, end);
    if (at - end > kInsertSlack) into.insertEmpty({end, at - end});
}

void speed(Track& track, const Clip& clip, double start) {
    if (!clip.curve && clip.speed.value_or(1) == 1) return;
    std::vector<Clip::Piece> pieces = clip.pieces();
    if (pieces.empty()) return;
    // Edges are rounded from the clip's timeline start rather than piece by
    // piece, so twelve pieces cannot add twelve roundings to the slot, nor
    // the slot one to the clip's edges on the timeline.
    double played = 0;
    Ticks t = ticks(start);
    for (const Clip::Piece& p : pieces) {
        Ticks d = ticks(p.end) - ticks(p.start);
        played += (p.end - p.start) / (p.rate > 0 ? p.rate : 1);
        Ticks s = ticks(start + played) - t;
        if (d > 0) track.scale({t, d}, std::max<Ticks>(s, 0));
        t += s;
    }
}

void holdFrame(Track& track, const Clip& clip, Ticks at) {
    if (clip.curve || !(clip.speed.value_or(1) < kSlowestSpeed) || !(clip.end - clip.start <= kLongestHeldFrame))
        return;
    track.hold({at, track.end() - at});
}

void fill(Track& track, int silenceAsset, Ticks to) {
    to = std::min(to, kLongestFill);
    for (;;) {
        Ticks end = track.end();
        if (to - end <= kFillSlack) return;
        Ticks chunk = std::min(to - end, kSilenceLength);
        track.insert({0, chunk}, silenceAsset, end);
    }
}

int silenceTrack(Composition& composition) { return composition.assetIndex(Asset{Url{}, true}); }

}  // namespace tovik::Composer
