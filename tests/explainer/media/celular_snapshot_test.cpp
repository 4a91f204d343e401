// The phone close-up drawn by the render's own page in the headless browser:
// PNG snapshots of a few instants (build/tests/snapshots, or the folder
// MERVEX_SNAPSHOTS names), and the thumb really over the key it types.
#include "document/json_coding.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "motion/motion.h"
#include "document/serial_line.h"
#include "platform/browser/chromium.h"
#include "platform/draw/png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovik {
namespace {

namespace fs = std::filesystem;

// A set, non-empty MERVEX_SNAPSHOTS wins; otherwise the folder sits beside the running test
// binary, found through /proc/self/exe, so the working directory does not matter. An unreadable
// link throws.
fs::path snapshots() {
    if (const char* folder = std::getenv("MERVEX_SNAPSHOTS"); folder && *folder) return folder;
    return fs::read_symlink("/proc/self/exe").parent_path() / "snapshots";
}

// Three phone scenes in a fixed order: search, chat, reviews. The test finds them by index and
// counts six key presses for the search word, so a reordered scene or a search word of another
// length changes its timing sums.
Json roteiro() {
    Json resultados = {{{"nome", "Pizzaria Bella"}, {"nota", "4,8"}, {"status", "Aberto agora"}},
                       {{"nome", "Forno & Cia"}, {"nota", "3,9"}, {"status", "Fechado"}, {"apagado", true}},
                       {{"nome", "Pizza da Praça"}, {"nota", "4,5"}, {"status", "Aberto"}}};
    return {{"personagens", {{"ana", {{"pele", "#C68A62"}, {"camisa", "#3D5A80"}}}}},
            {"cenas",
             {{{"tipo", "celular"}, {"quem", "ana"}, {"busca", "pipoca"}, {"resultados", resultados}, {"tocar", 0},
               {"sugestoes", {"pipoca doce", "pipoca gourmet", "pipoca perto de mim"}},
               {"fala", "Seu cliente procura no celular e encontra quem aparece primeiro no mapa com nota boa"}},
              {{"tipo", "celular"}, {"quem", "ana"}, {"tela", "whatsapp"}, {"contato", "Marina"},
               {"mensagens",
                {{{"de", "cli"}, {"texto", "Oi! Vocês entregam hoje?"}, {"hora", "19:02"}},
                 {{"de", "eu"}, {"texto", "Entregamos sim, em 30 minutos"}, {"hora", "19:03"}},
                 {{"de", "cli"}, {"texto", "Então quero uma grande"}, {"hora", "19:03"}}}},
               {"fala", "e responde na hora pelo WhatsApp quem pergunta"}},
              {{"tipo", "celular"}, {"tela", "avaliacoes"}, {"empresa", "Pizzaria Bella"}, {"nota", 4.8},
               {"itens", {{{"nome", "Carla"}, {"texto", "Massa fininha e entrega rápida, recomendo"}},
                          {{"nome", "Rui"}, {"estrelas", 2}, {"texto", "Chegou fria"}, {"resposta", false}}}},
               {"fala", "e cuida das avaliações que os clientes deixam"}}}}};
}

TEST(ExplainerPhoneSnapshots, ThePageDrawsThePhoneWithTheThumbOnTheKey) {
    // No heard words and a voice length of 0: there is no recording here, so the scene times are
    // read back from the plan instead of being assumed.
    const std::string plano = Explicativo::planejar(roteiro(), {}, 0, true);
    const Json pj = Json::parse(plano);
    const auto& cenas = pj["cenas"];
    const double d0 = cenas[0]["fim"].get<double>() - cenas[0]["ini"].get<double>();
    // "pipoca": the fourth press is the "o", within the right thumb's reach.
    const double passo = std::min(0.1, 0.42 * d0 / 6), tecla = 0.55 + 3 * passo;
    // The six presses end at 0.55 + 6 * passo and the results follow 0.3 s later. With passo at
    // its cap of 0.1, tR is 1.45 and the tap falls at 2.95, or half a second before the scene ends
    // if that comes sooner.
    const double tR = 0.55 + 6 * passo + 0.3, tT = std::min(d0 - 0.5, tR + 1.5);
    // Seeks count from the start of the whole video, so the later scenes add their own start. The
    // first scene's instants carry no offset, which holds while it starts at 0.
    const double w1 = cenas[1]["ini"].get<double>(), a2 = cenas[2]["ini"].get<double>();
    struct Instante {
        const char* nome;
        double t;
    };
    // The names become file names, and the order matters: the pixel checks below read index 1 as
    // the typing frame.
    const std::vector<Instante> instantes = {
        {"celular-entrada", 0.25},   {"celular-digitando", tecla}, {"celular-resultados", tR + 0.7},
        {"celular-toque", tT + 0.1}, {"celular-whatsapp", w1 + 2.4}, {"celular-avaliacoes", a2 + 2.0},
    };
    fs::create_directories(snapshots());
    std::vector<std::string> pngs;
    // The browser work runs as one job on the motion line. Waiting on get() fills pngs before it
    // is read and keeps the locals captured by reference alive while the job runs.
    Motion::line()
        .run([&] {
            Motion::open(Explicativo::pagina(plano), 1080, 1920);
            auto& browser = browser::Chromium::shared();
            for (const auto& i : instantes) {
                // The trailing 1 gives the script a plain result, whatever the seek itself
                // returns.
                browser.evaluate("window.__tovikSeek(" + std::to_string(i.t) + "); 1");
                pngs.push_back(browser.capturePng(540));
            }
        })
        .get();
    for (std::size_t k = 0; k < instantes.size(); ++k) {
        // Written before the size checks, so a picture of the wrong size is still there to look
        // at.
        std::ofstream(snapshots() / (std::string(instantes[k].nome) + ".png"), std::ios::binary) << pngs[k];
        const Image image = draw::decodePng(pngs[k]);
        ASSERT_EQ(image.width(), 540);
        ASSERT_EQ(image.height(), 960);
    }
    // The "o" key (frame 720, 1172) under the camera's push-in, at half size: the
    // thumb's nail there, skin under a white veil of 0.3.
    const Image typing = draw::decodePng(pngs[1]);
    // The push-in grows by 0.00625 per second up to 0.06. For a press at 0.85 s, z is 1.0053.
    const double z = 1 + std::min(0.06, tecla * 0.00625);
    // The zoom is taken about the frame's centre (540, 960), then halved for the 540-wide capture.
    // With z at 1.0053 the key lands on pixel (360, 587).
    const int x = int(std::lround((540 + (720 - 540) * z) / 2)), y = int(std::lround((960 + (1172 - 960) * z) / 2));
    const std::uint32_t px = typing.pixel(x, y);
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    // The skin is ana's #C68A62 from the script. Mixed with 30% white, the expected channels are
    // about 215, 173 and 145; the margin of 12 leaves room for smoothing in the capture.
    EXPECT_NEAR(r, 0.7 * 0xC6 + 0.3 * 255, 12) << x << "," << y;
    EXPECT_NEAR(g, 0.7 * 0x8A + 0.3 * 255, 12);
    EXPECT_NEAR(b, 0.7 * 0x62 + 0.3 * 255, 12);
    // The wall behind the phone.
    const std::uint32_t wall = typing.pixel(8, 8);
    // The mask drops the top byte, leaving red, green and blue. The wall is a flat colour, so it
    // is compared exactly, unlike the blended nail.
    EXPECT_EQ(wall & 0xFFFFFF, 0xE7DCCBu);
}

}  // namespace
}  // namespace tovik
