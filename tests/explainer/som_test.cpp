#include "document/tovik_error.h"
#include "explainer/pagina.h"
#include "explainer/som.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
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

double decibels(double v) { return 20 * std::log10(v); }

double rmsDecibels(const std::vector<float>& x, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t k = from; k < x.size(); ++k) sum += double(x[k]) * x[k];
    return decibels(std::sqrt(sum / double(x.size() - from)));
}

double peakDecibels(const std::vector<float>& x) {
    float peak = 0;
    for (float v : x) peak = std::max(peak, std::fabs(v));
    return decibels(peak);
}

TEST(ExplainerSound, SpeechStartsFiftyMillisecondsAfterTheLeadIn) {
    // A quiet ramp, never audible, up to the speech at 10,000: the kept part
    // begins 2,400 samples (0.05 s) before it, so the samples tell where.
    std::vector<float> x(20000, 0.0f);
    for (int k = 0; k < 10000; ++k) x[k] = 1e-7f * float(k);
    for (int k = 10000; k < 12000; ++k) x[k] = k % 2 ? 0.5f : -0.5f;
    const auto out = Explicativo::aparar(x);
    const auto audible = std::find_if(out.begin(), out.end(), [](float v) { return std::fabs(v) > 0.006f; });
    // 0.3 s of lead-in, then 0.05 s before the speech: not 0.3 s, not 0.4 s.
    EXPECT_EQ(audible - out.begin(), 14400 + 2400);
    ASSERT_GT(out.size(), 14400u);
    EXPECT_EQ(out[14399], 0.0f);
    EXPECT_EQ(out[14400], x[10000 - 2400]);  // the first sample kept, and not the one before it
    EXPECT_EQ(out[14401], x[10000 - 2399]);
}

TEST(ExplainerSound, NarrationIsLevelledToMinus18DecibelsWithinAGainOf8) {
    // A 480 Hz tone for one second at a chosen level (RMS, dBFS).
    auto tone = [](double level) {
        const double amplitude = std::pow(10.0, level / 20) * std::sqrt(2.0);
        std::vector<float> v(Explicativo::kTaxa);
        for (std::size_t k = 0; k < v.size(); ++k)
            v[k] = float(amplitude * std::sin(2 * 3.14159265358979 * 480 * double(k) / Explicativo::kTaxa));
        return v;
    };
    // A gain of 8 is +18.06 dB: quieter narrations stay below the target.
    struct Case {
        double in, out;
    };
    for (const Case& c : {Case{-6, -18}, Case{-18, -18}, Case{-30, -18}, Case{-36, -18}, Case{-36.2, -18.14},
                          Case{-40, -21.94}}) {
        SCOPED_TRACE(c.in);
        const auto mixed = Explicativo::mixar(tone(c.in), {}, 0.5);
        EXPECT_NEAR(rmsDecibels(mixed), c.out, 0.02);
    }
}

TEST(ExplainerSound, PeaksAreHeldAtMinus1Decibel) {
    // A narration at −20 dBFS levelled to −18, with one spike that lands
    // just under or just over −1 dBFS once levelled.
    auto narration = [](double spikeAfterLevelling) {
        std::vector<float> v(Explicativo::kTaxa);
        for (std::size_t k = 0; k < v.size(); ++k) v[k] = k % 2 ? 0.1f : -0.1f;
        v[100] = float(std::pow(10.0, (spikeAfterLevelling - 2) / 20));
        return v;
    };
    struct Case {
        double spike, peak, narration;
    };
    for (const Case& c : {Case{-1.1, -1.1, -18}, Case{-0.9, -1, -18.1}, Case{3, -1, -22}}) {
        SCOPED_TRACE(c.spike);
        const auto mixed = Explicativo::mixar(narration(c.spike), {}, 0.5);
        EXPECT_LE(peakDecibels(mixed), -1 + 1e-5);
        EXPECT_NEAR(peakDecibels(mixed), c.peak, 0.02);
        EXPECT_NEAR(rmsDecibels(mixed, 101), c.narration, 0.02);
    }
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
