// Where a 30 s explainer's render spends its time, at 1080×1920. First the
// frame's cost by scene type (seek and draw, capture, decode), a few frames
// of each scene taken one at a time; then the whole render from a narration
// made here by espeak-ng, step by step: trim and alignment, plan, mix, page
// load, and the frames split into seek, capture, decode and encode, with
// the frames captured whole, by rows and repeated. CPU time (user + system,
// this process and the browser's) is given beside the wall time.
//   mervex_explicativo_bench [frames-per-scene] [--sem-render]
#include "document/json_coding.h"
#include "document/serial_line.h"
#include "editor/explicativo_render.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "explainer/rascunho.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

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
    // Fixed looks, so two renders of the story can be compared.
    return Explicativo::roteiro(Explicativo::Rascunho::decode(d), "QUERO", 3, 11);
}

int run(const std::string& command) {
    int status = std::system(command.c_str());
    if (status != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    return status;
}

// CPU seconds (user + system) of this process and of every process under
// it (the browser's), read from /proc.
double cpuSeconds() {
    const double tick = double(::sysconf(_SC_CLK_TCK));
    std::map<int, int> parent;
    std::map<int, double> used;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> f;
        while (rest >> field) f.push_back(field);
        if (f.size() < 13) continue;
        const int pid = std::stoi(name);
        parent[pid] = std::stoi(f[1]);
        used[pid] = (std::stod(f[11]) + std::stod(f[12])) / tick;  // utime, stime
    }
    const int self = ::getpid();
    double total = 0;
    for (const auto& [pid, seconds] : used) {
        for (int p = pid, hops = 0; p > 1 && hops < 64; ++hops) {
            if (p == self) {
                total += seconds;
                break;
            }
            auto up = parent.find(p);
            if (up == parent.end()) break;
            p = up->second;
        }
    }
    return total;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as it is measured
    const int perScene = argc > 1 && argv[1][0] != '-' ? std::max(1, std::atoi(argv[1])) : 6;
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
    const Json cenas = Json::parse(plano)["cenas"];
    std::printf("plan: %.2f s, %zu scenes\n", D, cenas.size());

    // A frame's cost by scene type, frames taken one at a time.
    Motion::line()
        .run([&] {
            auto t = Clock::now();
            auto& browser = browser::Chromium::shared();
            std::printf("browser start: %.2f s\n", secondsSince(t));
            t = Clock::now();
            Motion::open(page, 1080, 1920);
            std::printf("page load: %.2f s\n", secondsSince(t));
            struct Cost {
                int frames = 0;
                double seek = 0, capture = 0, decode = 0, bytes = 0;
            };
            std::map<std::string, Cost> byType;
            for (const auto& cena : cenas) {
                const double ini = cena["ini"].get<double>(), fim = cena["fim"].get<double>();
                Cost& c = byType[cena["tipo"].get<std::string>()];
                for (int k = 0; k < perScene; ++k) {
                    const double at = ini + (fim - ini) * (k + 0.5) / perScene;
                    auto s = Clock::now();
                    browser.evaluate("window.__tovikSeek(" + std::to_string(at) + "); 1");
                    c.seek += secondsSince(s);
                    s = Clock::now();
                    const std::string png = browser.capturePng(1080);
                    c.capture += secondsSince(s);
                    s = Clock::now();
                    draw::decodePng(png);
                    c.decode += secondsSince(s);
                    c.bytes += double(png.size());
                    ++c.frames;
                }
            }
            std::printf("one frame by scene type (ms: seek, capture, decode; PNG kB):\n");
            for (const auto& [type, c] : byType)
                std::printf("  %-12s %3d frames  %6.1f %6.1f %6.1f  %6.0f\n", type.c_str(), c.frames,
                            1000 * c.seek / c.frames, 1000 * c.capture / c.frames, 1000 * c.decode / c.frames,
                            c.bytes / c.frames / 1024);
        })
        .get();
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
    const double cpu0 = cpuSeconds();
    // Time by step, from one progress sentence to the next ("Desenhando 12%"
    // counts as one step with its percentages).
    struct Step {
        std::string name;
        double wall = 0, cpu = 0;
    };
    std::vector<Step> steps;
    auto stepStart = t;
    double stepCpu = cpu0;
    auto closeStep = [&] {
        if (steps.empty()) return;
        steps.back().wall = secondsSince(stepStart);
        const double now = cpuSeconds();
        steps.back().cpu = now - stepCpu;
        stepCpu = now;
    };
    const auto movie = Explicativo::fazer(roteiro, wav, true, [&](const std::string& said) {
        std::string step = said.rfind("Desenhando", 0) == 0 ? "Desenhando (page load, frames, encode)" : said;
        if (!steps.empty() && steps.back().name == step) return;
        closeStep();
        stepStart = Clock::now();
        steps.push_back({step});
    });
    const double whole = secondsSince(t);
    closeStep();
    const double cpu = cpuSeconds() - cpu0;
    const Motion::RunTimes r = Motion::lastRunTimes();
    // The page is loaded between the mix and the first frame, so it is
    // told apart from the step the progress sentences put it in.
    std::printf("whole render, step by step (wall, CPU user+system of this process and the browsers):\n");
    const int frames = r.whole + r.rows + r.repeats;
    for (const auto& step : steps) {
        const bool drawing = step.name.rfind("Desenhando", 0) == 0;
        const bool mixing = step.name.rfind("Juntando", 0) == 0;
        if (mixing) {
            std::printf("  %-44s %6.1f s\n", "mix, cue sounds, page text and first frame", step.wall - r.open);
            std::printf("  %-44s %6.1f s\n", "page load (in the browser)", r.open);
            std::printf("  %-44s %6.1f s  %6.1f s CPU\n", "  (the two above together)", step.wall, step.cpu);
            continue;
        }
        std::printf("  %-44s %6.1f s  %6.1f s CPU\n", drawing ? "frames and encode" : step.name.c_str(), step.wall,
                    step.cpu);
        if (!drawing) continue;
        std::printf("    frames: %d (%d whole, %d by rows, %d repeats) in %d browser(s), run %.1f s\n", frames, r.whole,
                    r.rows, r.repeats, r.pages, r.wall);
        std::printf("    %-42s %6.1f s  (%.0f ms a frame)\n", "seek and draw", r.seek, 1000 * r.seek / std::max(1, frames));
        std::printf("    %-42s %6.1f s  (%.0f ms a frame captured)\n", "capture (paint, PNG, transfer)", r.capture,
                    1000 * r.capture / std::max(1, r.whole + r.rows));
        std::printf("    %-42s %6.1f s\n", "decode", r.decode);
        std::printf("    %-42s %6.1f s\n", "encode and sound (the render's take)", r.take);
        std::printf("    (summed over the browsers; the browsers work ahead of decode and encode, so these overlap)\n");
    }
    const std::string probe = "ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 " + quoted(movie.string());
    std::printf("narration: %d words; whole render: %.1f s wall, %.1f s CPU -> %s (", n, whole, cpu,
                movie.filename().c_str());
    std::fflush(stdout);
    run(probe + " | tr -d '\\n'");
    std::printf(" s of movie; goal 60 s)\n");
    if (const char* keep = std::getenv("MERVEX_KEEP_MOVIE")) std::filesystem::copy_file(movie, keep,
        std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
    return 0;
}
