// Cutting a long transcript into the blocks of the per-line AI tasks: every
// line's length is taken in user-perceived characters.
#include "ai/line_tasks.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> transcriptLines(int count) {
    const char* pieces[] = {"então", "você", "precisa", "entender", "que", "a", "ação", "não", "é", "só",
                            "sobre", "dinheiro", "mas", "também", "sobre", "atenção", "e", "constância", "né", "👍"};
    std::vector<std::string> lines;
    lines.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::string line;
        int words = 8 + i % 22;  // 8 to 29 words, as sentences of up to 30 words run
        for (int w = 0; w < words; ++w) {
            if (w) line += ' ';
            // An emoji in one line of ten takes the grapheme path.
            line += pieces[(i * 7 + w * 3) % (i % 10 == 0 ? 20 : 19)];
        }
        line += '.';
        lines.push_back(std::move(line));
    }
    return lines;
}

void BM_BlocksOf20000Lines(benchmark::State& state) {
    auto lines = transcriptLines(20000);
    const int limit = int(state.range(0));
    for (auto _ : state) {
        auto blocks = tovik::AI::blocks(lines, limit);
        benchmark::DoNotOptimize(blocks);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_BlocksOf20000Lines)->Arg(tovik::AI::claudeLimit)->Arg(1500)->Unit(benchmark::kMillisecond);

}  // namespace
