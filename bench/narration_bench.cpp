// Narration by the computer's voice: a paragraph of about 60 words spoken
// into a ".caf" file, with the seconds of speech made per second of work.
#include "audio/narration.h"

#include "bench_files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

using namespace tovik;

const std::string kParagrafo =
    "Hoje eu vou mostrar três erros de quem posta todo dia e não cresce. O primeiro é não olhar para a câmera: "
    "quem assiste sente que você está lendo. O segundo é começar devagar, com um bom dia longo demais. O "
    "terceiro é terminar sem dizer o que a pessoa deve fazer agora. Salve este vídeo e teste amanhã.";

void narrationOfAParagraph(benchmark::State& state) {
    const std::filesystem::path folder = bench::folder() / "narracoes";
    double spoken = 0;
    for (auto _ : state) {
        Speech::Recording made = Speech::record(kParagrafo, std::nullopt, 0.5, "pt-BR", folder);
        spoken += made.duration;
        state.PauseTiming();
        std::filesystem::remove(made.url);
        state.ResumeTiming();
    }
    state.counters["fala_s"] = benchmark::Counter(spoken / double(state.iterations()));
    state.counters["tempo_real"] = benchmark::Counter(spoken, benchmark::Counter::kIsRate);
}
BENCHMARK(narrationOfAParagraph)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
