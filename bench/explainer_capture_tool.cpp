// Capturing explainer frames at 1080×1920 in the headless browser: the
// eight-scene story of a full draft, its plan timed by estimate. First
// frames spread over the video, each sought, captured and decoded on its
// own (Motion::frame); then every frame of the video in one run, as the
// render takes them (Motion::frames). Run under `taskset -c 0,1` for the
// two-core figure.
//   mervex_explainer_capture [frames]
// MERVEX_ONE_AT_A_TIME=1 stops after the frames taken one at a time.
#include "document/json_coding.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "explainer/rascunho.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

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

    // The whole video as the explainer render takes it.
    start = Clock::now();
    Motion::frames(total, 1080, [](int, const Image& image) {
        if (image.width() != 1080 || image.height() != 1920) std::exit(1);
    });
    s = secondsSince(start);
    std::printf("in a run, all %d frames: %.2f s, %.2f frames/s\n", total, s, total / s);
    return 0;
}
