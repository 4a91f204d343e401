// Capturing explainer frames at 1080×1920 in the headless browser: the
// eight-scene story of a full draft, its plan timed by estimate. First
// frames spread over the video, each sought, captured and decoded on its
// own (Motion::frame); then every frame of the video in one run, as the
// render takes them (Motion::frames), in one browser and in several,
// alternated. Run under `taskset -c 0,1` for the two-core figure.
//   mervex_explainer_capture [frames]
// MERVEX_ONE_AT_A_TIME=1 stops after the frames taken one at a time.
#include "document/json_coding.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "explainer/rascunho.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

using namespace tovik;
using Clock = std::chrono::steady_clock;

static double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 90;
    Json draft = {
        {"titulo", "Agenda cheia"}, {"gancho", "Cliente some quando você demora?"}, {"destaque", "demora"},
        {"lugar", "loja"}, {"acaoDor", "preocupado"}, {"falaDor", "A Ana mandou mensagem e ninguém respondeu."},
        {"tela", "whatsapp"}, {"busca", "bolo de pote"},
        {"mensagens", {"Oi, tem horário?", "Alguém aí?", "Vou procurar outro", "quarta"}},
        {"opcoes", {"Doce Lar", "Bolo Bom", "Casa da Ana"}}, {"falaCelular", "Ela esperou uma hora e desistiu."},
        {"tituloCards", "Por que perde"}, {"cards", {"Resposta lenta", "Sem preço"}}, {"icone1", "relogio"},
        {"icone2", "dinheiro"}, {"icone3", "x"}, {"falaCards", "Demora e falta de preço afastam quem quer comprar."},
        {"ruim", "Demorado"}, {"itensRuins", {"Responde amanhã", "Sem preço", "Some"}}, {"bom", "Rápido"},
        {"itensBons", {"Responde já", "Preço claro", "Agenda"}}, {"falaComparacao", "Quem responde primeiro vende."},
        {"virada", "Rapidez vende mais que desconto."}, {"destaqueVirada", "Rapidez"}, {"tituloSolucao", "Faça hoje"},
        {"solucao", {"Resposta pronta", "Preço fixado", "Horários"}}, {"falaSolucao", "Deixe respostas prontas."},
        {"recompensa", "o modelo de respostas"}};
    Json script = Explicativo::roteiro(Explicativo::Rascunho::decode(draft), "guia", 0, 0);
    const std::string plan = Explicativo::planejar(script, {}, 0, true);
    const double D = Explicativo::duracao(plan);
    const std::string page = Explicativo::pagina(plan);
    if (const char* dump = std::getenv("MERVEX_DUMP_PAGE")) std::ofstream(dump, std::ios::binary) << page;

    auto start = Clock::now();
    browser::Chromium::shared();
    Motion::open(page, 1080, 1920);
    std::printf("browser start and page load: %.2f s\n", secondsSince(start));

    const int total = Motion::frameCount(D);
    start = Clock::now();
    for (int k = 0; k < frames; ++k) {
        const int i = int((long long)k * total / frames);
        Image image = Motion::frame(i / 30.0, 1080);
        if (image.width() != 1080 || image.height() != 1920) return 1;
    }
    double s = secondsSince(start);
    std::printf("one at a time, %d of %d frames (%.1f s video) at 1080x1920: %.2f s, %.2f frames/s\n", frames,
                total, D, s, frames / s);
    if (std::getenv("MERVEX_ONE_AT_A_TIME")) return 0;

    // The frames as the explainer render takes them, in one browser and in
    // several (MERVEX_PAGES, 4 by default), alternated (MERVEX_ROUNDS, 3 by
    // default): median and spread of each, and the ratio of the medians.
    const int pages = std::getenv("MERVEX_PAGES") ? std::max(2, std::atoi(std::getenv("MERVEX_PAGES"))) : 4;
    const int rounds = std::getenv("MERVEX_ROUNDS") ? std::max(1, std::atoi(std::getenv("MERVEX_ROUNDS"))) : 3;
    const int run = std::getenv("MERVEX_RUN_FRAMES") ? std::min(total, std::atoi(std::getenv("MERVEX_RUN_FRAMES"))) : total;
    std::vector<double> one, several;
    for (int r = 0; r < rounds; ++r)
        for (int p : {1, pages}) {
            start = Clock::now();
            Motion::frames(
                run, 1080,
                [](int, const Image& image) {
                    if (image.width() != 1080 || image.height() != 1920) std::exit(1);
                },
                p);
            s = secondsSince(start);
            (p == 1 ? one : several).push_back(s);
            std::printf("in a run, %d of %d frames in %d browser(s): %.2f s, %.2f frames/s\n", run, total, p, s,
                        run / s);
        }
    std::sort(one.begin(), one.end());
    std::sort(several.begin(), several.end());
    const double m1 = one[one.size() / 2], mp = several[several.size() / 2];
    std::printf("median of %d rounds: one browser %.2f s (%.2f-%.2f), %d browsers %.2f s (%.2f-%.2f): %.2fx\n", rounds,
                m1, one.front(), one.back(), pages, mp, several.front(), several.back(), m1 / mp);
    return 0;
}
