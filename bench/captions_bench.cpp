// Caption grouping runs on every change of the project (the editor's caption
// list follows each edit), so a long video must group well within a frame.
#include "document/project.h"
#include "project_fixture.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

using fixture::longProject;

// The same project with every fifth clip on a speed curve.
const Project& curvedProject() {
    static const Project p = [] {
        Project q = fixture::largeProject(5000, 300, 200);
        for (size_t i = 0; i < q.clips.size(); i += 5) q.clips[i].curve = SpeedCurve::montage;
        return q;
    }();
    return p;
}

void BM_Captions(benchmark::State& state) {
    const Project& p = longProject();
    for (auto _ : state) benchmark::DoNotOptimize(p.captions(std::nullopt, 0.6));
    state.counters["captions"] = static_cast<double>(p.captions(std::nullopt, 0.6).size());
}
BENCHMARK(BM_Captions)->Unit(benchmark::kMillisecond);

void BM_CaptionsWithCurves(benchmark::State& state) {
    const Project& p = curvedProject();
    for (auto _ : state) benchmark::DoNotOptimize(p.captions(std::nullopt, 0.6));
}
BENCHMARK(BM_CaptionsWithCurves)->Unit(benchmark::kMillisecond);

void BM_SubRip(benchmark::State& state) {
    const Project& p = longProject();
    for (auto _ : state) benchmark::DoNotOptimize(p.srt());
}
BENCHMARK(BM_SubRip)->Unit(benchmark::kMillisecond);

void BM_Retakes(benchmark::State& state) {
    const Project& p = longProject();
    for (auto _ : state) benchmark::DoNotOptimize(p.retakes(std::nullopt, 5, 25));
}
BENCHMARK(BM_Retakes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tovik
