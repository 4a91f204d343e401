// Encoding and decoding a long project: every commit writes the file and
// every open reads it.
#include "document/json_coding.h"
#include "document/project.h"
#include "project_fixture.h"

#include <benchmark/benchmark.h>

namespace tovik {
namespace {

using fixture::longProject;

void BM_EncodeProject(benchmark::State& state) {
    const Project& p = longProject();
    for (auto _ : state) benchmark::DoNotOptimize(encode(p));
    state.counters["bytes"] = static_cast<double>(encode(p).size());
}
BENCHMARK(BM_EncodeProject)->Unit(benchmark::kMillisecond);

void BM_DecodeProject(benchmark::State& state) {
    std::string text = encode(longProject());
    for (auto _ : state) benchmark::DoNotOptimize(decode<Project>(text));
}
BENCHMARK(BM_DecodeProject)->Unit(benchmark::kMillisecond);

void BM_NormalizeTranscript(benchmark::State& state) {
    const Project& p = longProject();
    for (auto _ : state)
        for (const auto& w : p.words) benchmark::DoNotOptimize(Project::normalize(w.text));
}
BENCHMARK(BM_NormalizeTranscript)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tovik
