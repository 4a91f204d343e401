// A sheet of the explainer's ten actions and five places, drawn as real
// frames by the headless page, written for people to look at
// (build/tests/snapshots/explicativo_pessoas.png, or the folder
// MERVEX_SNAPSHOTS names).
#include "document/json_coding.h"
#include "explainer/explicativo.h"
#include "explainer/pagina.h"
#include "platform/browser/chromium.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tovik::pessoas_amostra_test {
namespace {

namespace fs = std::filesystem;

// The environment variable is used when set and not empty; otherwise the pictures go next to the
// test binary, wherever the test was started from. A failure to read /proc/self/exe throws.
fs::path snapshots() {
    if (const char* folder = std::getenv("MERVEX_SNAPSHOTS"); folder && *folder) return folder;
    return fs::read_symlink("/proc/self/exe").parent_path() / "snapshots";
}

// A person scene with a stock line of six words. Keys in extra are merged over the defaults, so a
// caller may replace the speech as well as add to it.
Json pessoa(Json extra) {
    Json c = {{"tipo", "pessoa"}, {"fala", "uma fala de seis palavras aqui"}};
    c.update(extra);
    return c;
}

TEST(ExplainerPeopleSheet, TenActionsAndFivePlaces) {
    // The five looks differ in hair, and beard, glasses and coat each appear on one person. The
    // keys are the names the scenes use in "quem"; beto is left without a shirt colour, so the
    // engine chooses it.
    const Json personagens = {
        {"ana", {{"cabelo", "longo"}, {"pele", "#E2B48F"}, {"camisa", "#3D5A80"}}},
        {"beto", {{"cabelo", "curto"}, {"barba", true}, {"pele", "#8D5A3B"}}},
        {"cris", {{"cabelo", "cacheado"}, {"oculos", true}, {"pele", "#5C3A26"}, {"camisa", "#7FB7A8"}}},
        {"duda", {{"cabelo", "coque"}, {"pele", "#F1C9A5"}, {"camisa", "#D9634B"}}},
        {"edu", {{"cabelo", "careca"}, {"jaleco", true}, {"pele", "#C68A62"}, {"camisa", "#2F7D6D"}}},
    };
    const char* const quem[] = {"ana", "beto", "cris", "duda", "edu"};
    const char* const acoes[] = {"parado", "dor", "pensando", "celular", "feliz",
                                 "preocupado", "apontando", "falando", "acenando", "andando"};
    const char* const lugares[] = {"sala", "escritorio", "loja", "consultorio", "rua"};
    Json cenas = Json::array();
    // Ten actions over five people and five places: i % 5 brings each person and place round
    // twice. For i = 7, cris is "falando" in "loja".
    for (int i = 0; i < 10; ++i) {
        Json c = pessoa({{"quem", quem[i % 5]}, {"acao", acoes[i]}, {"lugar", lugares[i % 5]}});
        if (i == 1) c["card"] = {{"texto", "Dor de cabeça toda segunda"}};
        cenas.push_back(c);
    }
    // One scene per place with two different people, the second taken two places further on in the
    // list. For i = 4 that is edu with beto, and beto walks because the place is the street.
    for (int i = 0; i < 5; ++i)
        cenas.push_back(pessoa({{"lugar", lugares[i]},
                                {"atores", {{{"quem", quem[i]}, {"acao", "falando"}},
                                            {{"quem", quem[(i + 2) % 5]}, {"acao", i == 4 ? "andando" : "acenando"}}}}}));
    const std::string plano = Explicativo::planejar({{"cenas", cenas}, {"personagens", personagens}}, {}, 0, true);
    const Json p = Json::parse(plano);

    // Each tile a whole frame 1.2 s into its scene, at a third of its size.
    const int W = 360, H = 640;
    // Five columns by three rows of 360 by 640 tiles make a sheet of 1800 by 1920.
    std::string sheet = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(5 * W) + "\" height=\"" +
                        std::to_string(3 * H) + "\">";
    // This must match the start of a frame's markup exactly. It stops before the closing bracket,
    // so attributes after the height survive when the tile's opening replaces it.
    const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1080\" height=\"1920\"";
    for (int i = 0; i < 15; ++i) {
        const double t = p["cenas"][i]["ini"].get<double>() + 1.2;
        std::string frame = Explicativo::quadro(plano, t);
        // Searching backwards from position 0 can match only at the very start. Without this
        // check, the replacement below could cut into other markup.
        ASSERT_EQ(frame.rfind(head, 0), 0u);
        const std::string nome = i < 10 ? acoes[i] : lugares[i - 10];
        // Nested svg elements carry their own place and size. Tile 12, for example, goes in column
        // 2, row 2, at x = 720 and y = 1280.
        frame.replace(0, head.size(), "<svg x=\"" + std::to_string(i % 5 * W) + "\" y=\"" + std::to_string(i / 5 * H) +
                                          "\" width=\"" + std::to_string(W) + "\" height=\"" + std::to_string(H) + "\"");
        // Six characters is the length of the closing svg tag, so the label goes in last and is
        // painted over the picture. This relies on nothing following that tag.
        frame.insert(frame.size() - 6, "<rect x=\"20\" y=\"20\" width=\"520\" height=\"96\" rx=\"24\" fill=\"#1E2430\"/>"
                                       "<text x=\"50\" y=\"88\" font-family=\"Figtree\" font-weight=\"800\" font-size=\"60\" "
                                       "fill=\"#FFFFFF\">" + nome + "</text>");
        sheet += frame;
    }
    sheet += "</svg>";

    // A pointer, because the reference is obtained inside the try block and used after it.
    browser::Chromium* chromium = nullptr;
    try {
        chromium = &browser::Chromium::shared();
    } catch (const std::exception& e) {
        // When the shared browser cannot be had, the test is skipped with the reason rather than
        // failed.
        GTEST_SKIP() << e.what();
    }
    // The render's own page (engine, fonts), its frame replaced by the sheet.
    chromium->load(Explicativo::pagina(plano), 5 * W, 3 * H);
    // Dumping the sheet as JSON turns it into a quoted, escaped string literal, which its many
    // double quotes need inside the script. The body is widened from one frame to the whole sheet.
    chromium->evaluate("document.body.style.width='" + std::to_string(5 * W) + "px';document.body.style.height='" +
                       std::to_string(3 * H) + "px';document.getElementById('q').innerHTML=" + Json(sheet).dump() + ";");
    const std::string png = chromium->capturePng(5 * W);
    // A coarse guard against an empty capture. The next check reads the letters that follow the
    // first byte of a PNG signature.
    ASSERT_GT(png.size(), 10000u);
    ASSERT_EQ(png.substr(1, 3), "PNG");
    fs::create_directories(snapshots());
    std::ofstream(snapshots() / "explicativo_pessoas.png", std::ios::binary) << png;
}

}  // namespace
}  // namespace tovik::pessoas_amostra_test
