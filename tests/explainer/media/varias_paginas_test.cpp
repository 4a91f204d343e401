// The render draws an explainer's frames in several browsers at once: the
// engine's page redraws its whole picture at every seek, so a frame drawn by
// a helper browser, after other frames than one browser would have drawn
// before it, must still be the same pixels.
#include "document/json_coding.h"
#include "document/serial_line.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "motion/motion.h"
#include "platform/browser/chromium.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik {
namespace {

std::vector<Image> quadros(const std::string& page, int n, int pages) {
    std::vector<Image> out;
    Motion::line()
        .run([&] {
            Motion::open(page, 1080, 1920);
            Motion::frames(
                n, 1080, [&](int, const Image& image) { out.push_back(image.clone()); }, pages);
        })
        .get();
    return out;
}

TEST(ExplainerPages, FramesOfSeveralBrowsersAreTheFramesOfOne) {
    // A one-word first scene, so the 24 frames (three blocks of eight) cross
    // the fade into the character's scene.
    const Json roteiro = {
        {"personagens", {{"ana", {{"pele", "#C68A62"}, {"camisa", "#3D5A80"}}}}},
        {"cenas",
         {{{"tipo", "frase"}, {"texto", "Demora custa"}, {"fala", "Olha"}},
          {{"tipo", "pessoa"}, {"quem", "ana"}, {"acao", "falando"}, {"lugar", "loja"},
           {"fala", "A Ana perguntou o preço e ninguém respondeu"}},
          {{"tipo", "cards"}, {"itens", {{{"texto", "Resposta lenta"}}}}, {"fala", "Demora afasta quem compra"}}}}};
    const std::string page = Explicativo::pagina(Explicativo::planejar(roteiro, {}, 0, true));
    const std::vector<Image> one = quadros(page, 24, 1);
    const std::vector<Image> three = quadros(page, 24, 3);
    EXPECT_EQ(Motion::lastRunTimes().pages, 3);
    ASSERT_EQ(one.size(), 24u);
    ASSERT_EQ(three.size(), 24u);
    int changes = 0;
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(three[i].samePixels(one[i])) << "frame " << i;
        changes += i > 0 && !one[i].samePixels(one[i - 1]);
    }
    // The picture moves at every frame: no block starts on a held frame.
    EXPECT_EQ(changes, 23);
}

}  // namespace
}  // namespace tovik
