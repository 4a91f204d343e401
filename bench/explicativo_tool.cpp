// The explainer's two costs at 1080×1920: frames drawn by the engine in the
// headless page and captured (frames per second, over the whole plan of the
// eight-scene story), then the whole render of a 30 s explainer from a
// narration made here by espeak-ng (trim, transcription, plan, mix, frames,
// encode).
//   mervex_explicativo_bench [frames-to-capture] [--sem-render]
#include "document/json_coding.h"
#include "document/serial_line.h"
#include "editor/explicativo_render.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "explainer/rascunho.h"
#include "motion/motion.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace tovik;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The story of a small shop, with every scene type of the draft; its
// lines last about 30 s at the engine's estimate of 2.6 words per second.
Json historia() {
    Json d = {{"titulo", "Agenda cheia"},
              {"gancho", "Por que o cliente some quando você demora?"},
              {"destaque", "demora"},
              {"lugar", "loja"},
              {"acaoDor", "preocupado"},
              {"falaDor", "A Ana perguntou o preço e ninguém respondeu."},
              {"tela", "whatsapp"},
              {"busca", "bolo de pote"},
              {"mensagens", {"Oi, tem bolo hoje?", "Alguém aí?", "Vou procurar outro lugar"}},
              {"opcoes", {"Doce Lar", "Bolo Bom", "Casa da Ana"}},
              {"falaCelular", "Ela esperou, desistiu e comprou na concorrente."},
              {"tituloCards", "Por que perde"},
              {"cards", {"Resposta lenta", "Sem preço", "Sem horário"}},
              {"icone1", "relogio"},
              {"icone2", "dinheiro"},
              {"icone3", "x"},
              {"falaCards", "Demora, falta de preço e falta de horário afastam quem já queria comprar de você."},
              {"ruim", "Demorado"},
              {"itensRuins", {"Responde amanhã", "Sem preço", "Some"}},
              {"bom", "Rápido"},
              {"itensBons", {"Responde já", "Preço claro", "Agenda"}},
              {"falaComparacao", "Quem responde primeiro, com preço claro, vende antes de o cliente pensar em outro."},
              {"virada", "Rapidez vende mais que desconto."},
              {"destaqueVirada", "Rapidez"},
              {"tituloSolucao", "Faça hoje"},
              {"solucao", {"Respostas prontas", "Preço fixado", "Horários no perfil"}},
              {"falaSolucao", "Deixe respostas prontas, fixe o preço e mostre seus horários no perfil."},
              {"recompensa", "o modelo de respostas"}};
    return Explicativo::roteiro(Explicativo::Rascunho::decode(d), "QUERO");
}

int run(const std::string& command) {
    int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return status;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as it is measured
    const int captures = argc > 1 ? std::atoi(argv[1]) : 90;
    bool render = true;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--sem-render") render = false;
    char pattern[] = "/tmp/explicativo_bench_XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    const Json roteiro = historia();
    const std::string plano = Explicativo::planejar(roteiro, {}, 30.0, true);
    const double D = Explicativo::duracao(plano);
    const std::string page = Explicativo::pagina(plano);

    std::printf("plan: %.2f s\n", D);

    // Frame capture alone: seek, draw, capture and decode, spread over the plan.
    double opened = 0, captured = 0;
    Motion::line()
        .run([&] {
            auto t = Clock::now();
            Motion::open(page, 1080, 1920);
            opened = secondsSince(t);
            t = Clock::now();
            for (int i = 0; i < captures; ++i) Motion::frame(D * i / captures, 1080);
            captured = secondsSince(t);
        })
        .get();
    std::printf("page open (browser start included): %.2f s\n", opened);
    std::printf("frame capture 1080x1920: %d frames in %.2f s = %.2f frames/s (%.0f ms per frame)\n", captures, captured,
                captures / captured, 1000 * captured / captures);
    if (!render) return 0;

    // The whole render of a 30 s explainer: a narration of about 30 s.
    const std::string texto = Explicativo::textoDaVoz(roteiro);
    std::istringstream words(texto);
    int n = 0;
    for (std::string w; words >> w;) ++n;
    const std::filesystem::path wav = folder / "narracao.wav";
    // espeak-ng's rate is words per minute: n words in 30 s.
    if (run("espeak-ng -v pt-br -s " + std::to_string(n * 2) + " -w " + quoted(wav.string()) + " " + quoted(texto)))
        return 1;
    auto t = Clock::now();
    // Time by step, from one progress sentence to the next ("Desenhando 12%"
    // counts as one step with its percentages).
    std::vector<std::pair<std::string, double>> steps;
    auto stepStart = t;
    const auto movie = Explicativo::fazer(roteiro, wav, true, [&](const std::string& said) {
        std::string step = said.rfind("Desenhando", 0) == 0 ? "Desenhando (frames, encode, sound)" : said;
        if (!steps.empty() && steps.back().first == step) return;
        if (!steps.empty()) steps.back().second = secondsSince(stepStart);
        stepStart = Clock::now();
        steps.emplace_back(step, 0);
    });
    const double whole = secondsSince(t);
    if (!steps.empty()) steps.back().second = secondsSince(stepStart);
    for (const auto& [step, seconds] : steps) std::printf("  %-40s %6.1f s\n", step.c_str(), seconds);
    const std::string probe = "ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + quoted(movie.string());
    std::printf("narration: %d words; whole render: %.1f s wall -> %s (", n, whole, movie.filename().c_str());
    std::fflush(stdout);
    run(probe + " | tr -d '\\n'");
    std::printf(" s of movie)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
