// The explainer engine drawing "pessoa" frames in the app's script context:
// the backdrop, the figures with their joints and adornments, as SVG text.
// The page's own drawing and capture are timed by the render, not here.
#include "document/json_coding.h"
#include "explainer/explicativo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace tovik;

std::string planoDePessoas(const Json& cena) {
    Json c = cena;
    c["tipo"] = "pessoa";
    c["fala"] = "uma fala de seis palavras aqui";
    Json frase = {{"tipo", "frase"}, {"fala", "fim"}};
    return Explicativo::planejar({{"cenas", {c, frase, frase}}}, {}, 0, true);
}

void frameOfPeople(benchmark::State& state, const Json& cena) {
    const std::string plano = planoDePessoas(cena);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Explicativo::quadro(plano, 0.1 + (i++ % 60) / 30.0));
    state.counters["quadros"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void explainerTwoActorsInTheStreet(benchmark::State& state) {
    frameOfPeople(state, {{"lugar", "rua"}, {"atores", {{{"acao", "feliz"}}, {{"acao", "andando"}}}}});
}
BENCHMARK(explainerTwoActorsInTheStreet)->Unit(benchmark::kMicrosecond);

void explainerOneActorWithCardInTheShop(benchmark::State& state) {
    frameOfPeople(state, {{"lugar", "loja"}, {"acao", "pensando"}, {"card", {{"texto", "Sem resposta no fim de semana"}}}});
}
BENCHMARK(explainerOneActorWithCardInTheShop)->Unit(benchmark::kMicrosecond);

}  // namespace
