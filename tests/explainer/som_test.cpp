#include "document/tovik_error.h"
#include "explainer/pagina.h"
#include "explainer/som.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace tovik {
namespace {

namespace fs = std::filesystem;
using Explicativo::Evento;

TEST(ExplainerSound, TrimKeepsMarginsAfterALeadIn) {
    std::vector<float> quiet(1000, 0.005f);
    EXPECT_EQ(Explicativo::aparar(quiet), quiet);

    std::vector<float> loud(10000, 0.0f);
    loud[0] = 0.5f;
    loud[5000] = -0.5f;
    auto out = Explicativo::aparar(loud);
    ASSERT_EQ(out.size(), 14400u + 7401u);
    EXPECT_EQ(out[14399], 0.0f);
    EXPECT_EQ(out[14400], 0.5f);
    EXPECT_EQ(out[14400 + 5000], -0.5f);
}

TEST(ExplainerSound, MixLevelsLaysCuesAndHoldsThePeak) {
    // Empty narration: only cues, gain 1, D long.
    auto cues = Explicativo::mixar({}, {{0.5, "pop"}}, 2);
    ASSERT_EQ(cues.size(), 96000u);
    float peak = 0;
    for (float v : cues) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_EQ(cues[0], 0.0f);

    // Shorter D than the narration keeps the narration's length; a quiet
    // voice gets the gain cap 8.
    std::vector<float> voice(48000, 0.01f);
    auto mixed = Explicativo::mixar(voice, {}, 0.5);
    ASSERT_EQ(mixed.size(), 48000u);
    EXPECT_NEAR(mixed[10], 0.08f, 1e-6);

    // A loud mix is held at −1 dBFS; cues past the end and before 0 are cut.
    std::vector<Evento> pile(10, Evento{0.0, "plim"});
    pile.push_back({-0.01, "plim"});
    pile.push_back({0.099, "air"});
    pile.push_back({1.0, "nada"});
    auto held = Explicativo::mixar({}, pile, 0.1);
    peak = 0;
    for (float v : held) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.8912509f, 1e-6);
    EXPECT_EQ(held.size(), 4800u);

    EXPECT_THROW(Explicativo::mixar(voice, {}, std::numeric_limits<double>::infinity()), TovikError);
    EXPECT_THROW(Explicativo::mixar(voice, {{std::nan(""), "pop"}}, 1), TovikError);
    EXPECT_EQ(Explicativo::somDeEfeito("tecla").size(), 1920u);
    EXPECT_EQ(Explicativo::somDeEfeito("plim").size(), 24000u);
}

TEST(ExplainerPage, PlanCannotCloseTheScript) {
    const std::string page = Explicativo::pagina(R"({"t":"</script><b>"})");
    EXPECT_EQ(page.find("</script><b>"), std::string::npos);
    EXPECT_NE(page.find("\\u003c/script>\\u003cb>"), std::string::npos);
    EXPECT_NE(page.find("window.__tovikSeek"), std::string::npos);
}

TEST(ExplainerPage, TitlesBecomeSafeFileNames) {
    fs::path folder = fs::temp_directory_path() / ("mervex-nomes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    struct Case {
        std::string titulo;
        std::string nome;
    };
    const std::vector<Case> cases = {
        {"Agenda: cheia / vazia?", "Agenda cheia  vazia.mov"},
        {"", "Explicativo.mov"},
        {"..", "Explicativo.mov"},
        {"a\nb\tc\x7f", "abc.mov"},
        {std::string(59, 'x') + "ção", std::string(59, 'x') + "ç.mov"},
    };
    for (const auto& c : cases) EXPECT_EQ(Explicativo::nomeDoArquivo(c.titulo, folder).filename(), c.nome) << c.titulo;
    std::ofstream(folder / "Meu.mov") << "x";
    std::ofstream(folder / "Meu 2.mov") << "x";
    EXPECT_EQ(Explicativo::nomeDoArquivo("Meu", folder).filename(), "Meu 3.mov");
    fs::remove_all(folder);
}

}  // namespace
}  // namespace tovik
