// One full time-mapping pass over a long project: where every word starts on
// the timeline, as caption grouping and the composition build ask for it.
#include "document/project.h"
#include "document/timeline_index.h"
#include "project_fixture.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

void mapEveryWord(benchmark::State& state, const Project& p) {
    for (auto _ : state)
        for (const Word& w : p.words) benchmark::DoNotOptimize(p.timelineTime(w.start, w.file));
    state.counters["words"] = static_cast<double>(p.words.size());
    state.counters["clips"] = static_cast<double>(p.clips.size());
}

void BM_TimelineTimeOfEveryWord(benchmark::State& state) {
    static const Project p = fixture::largeProject(5000, 300, 200);
    mapEveryWord(state, p);
}
BENCHMARK(BM_TimelineTimeOfEveryWord)->Unit(benchmark::kMillisecond);

// The same pass when every clip has a speed curve: each clip passed costs 12 pieces.
void BM_TimelineTimeOfEveryWordCurved(benchmark::State& state) {
    static const Project p = [] {
        Project q = fixture::largeProject(5000, 300, 200);
        for (size_t i = 0; i < q.clips.size(); ++i) q.clips[i].curve = static_cast<SpeedCurve>(i % 6);
        return q;
    }();
    mapEveryWord(state, p);
}
BENCHMARK(BM_TimelineTimeOfEveryWordCurved)->Unit(benchmark::kMillisecond);

// The batch path: clip starts computed once, then every word.
void BM_TimelineTimeOfEveryWordCurvedIndexed(benchmark::State& state) {
    static const Project p = [] {
        Project q = fixture::largeProject(5000, 300, 200);
        for (size_t i = 0; i < q.clips.size(); ++i) q.clips[i].curve = static_cast<SpeedCurve>(i % 6);
        return q;
    }();
    for (auto _ : state) {
        TimelineIndex index(p);
        for (const Word& w : p.words) benchmark::DoNotOptimize(index.timelineTime(w.start, w.file));
    }
}
BENCHMARK(BM_TimelineTimeOfEveryWordCurvedIndexed)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik
