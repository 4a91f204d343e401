// A timeline drag recomputes the overlay lanes and snaps the dragged times
// on every mouse move, so both must stay far below a frame of interaction
// (target: 5 ms with 500 overlays). The worst case is a group drag of every
// overlay: each start is mapped to the timeline and snapped.
#include "document/project.h"
#include "project_fixture.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

constexpr double kSnapTolerance = 0.12;

// 5,000 words over 300 clips (about 22 minutes of timeline) and 500
// overlays of 2–8 s, three in four of them overlapping a neighbour; some
// fall in the cut-out gaps between clips and have no lane.
const Project& dragged() {
    static const Project p = [] {
        Project q = fixture::largeProject(5000, 300, 0);
        for (int i = 0; i < 500; ++i) {
            Overlay o;
            o.sourceStart = i * 2.9;
            o.duration = 2 + (i % 4) * 2;
            q.overlays.push_back(o);
        }
        return q;
    }();
    return p;
}

// The spoken piece starts: the editor keeps its caption list, so a drag
// reads them, it does not regroup the words.
const std::vector<double>& pieceStarts() {
    static const std::vector<double> starts = [] {
        std::vector<double> s;
        for (const Caption& c : dragged().captions(std::nullopt, 0.6))
            for (const Caption& part : c.parts) s.push_back(part.start);
        return s;
    }();
    return starts;
}

void BM_OverlayLanes500(benchmark::State& state) {
    const Project& p = dragged();
    for (auto _ : state) benchmark::DoNotOptimize(p.lanes());
    state.counters["lanes"] = double([&] {
        int most = 0;
        for (const auto& [id, lane] : p.lanes()) most = std::max(most, lane + 1);
        return most;
    }());
}
BENCHMARK(BM_OverlayLanes500)->Unit(benchmark::kMillisecond);

// One mouse move of a group drag of all 500 overlays: the targets, every
// start mapped and snapped, and the lanes of the result.
void BM_GroupDragStepOf500(benchmark::State& state) {
    const Project& p = dragged();
    const std::vector<double>& pieces = pieceStarts();
    for (auto _ : state) {
        std::vector<double> targets = pieces;
        for (double cut : p.cutTimes()) targets.push_back(cut);
        double sum = 0;
        for (const Overlay& o : p.overlays)
            if (auto t = p.timelineTime(o.sourceStart, o.file)) sum += Project::snap(*t + 0.5, targets, kSnapTolerance);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(p.lanes());
    }
    state.counters["targets"] = double(pieces.size() + p.clips.size());
}
BENCHMARK(BM_GroupDragStepOf500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik
