// The explainer's scenes timed by its narration: phrases spoken one by one by
// espeak-ng and joined by the test with pauses of known length, so where each
// phrase starts is known to the sample. Each narration holds a word no
// recogniser knows (a made-up brand) and a name.
#include "document/json_coding.h"
#include "explainer/alinhamento.h"
#include "explainer/explicativo.h"
#include "platform/media/audio_reader.h"
#include "platform/speech/pocketsphinx_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace tovik::narracao_alinhada_test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = speech::sampleRate;

struct Narracao {
    std::vector<float> voz;
    std::vector<double> inicios;  // where each phrase's first sound is, in seconds
};

std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each phrase synthesised on its own and laid after a pause of the given
// length; a phrase starts at its first sample above the noise floor.
Narracao narracao(const std::string& voz, const std::vector<std::string>& frases, const std::vector<double>& pausas) {
    const fs::path folder = fs::temp_directory_path() / ("narracao-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    Narracao out;
    for (std::size_t i = 0; i < frases.size(); ++i) {
        const fs::path wav = folder / (std::to_string(i) + ".wav");
        const std::string command = "espeak-ng -v " + voz + " -s 165 -w " + quoted(wav.string()) + " " + quoted(frases[i]);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<float> dita = media::readAudio(wav, {kRate, 1});
        out.voz.insert(out.voz.end(), std::size_t(pausas[i] * kRate), 0.0f);
        auto primeiro = std::find_if(dita.begin(), dita.end(), [](float v) { return std::fabs(v) > 0.01f; });
        out.inicios.push_back(double(out.voz.size() + std::size_t(primeiro - dita.begin())) / kRate);
        out.voz.insert(out.voz.end(), dita.begin(), dita.end());
    }
    out.voz.insert(out.voz.end(), std::size_t(0.5 * kRate), 0.0f);
    fs::remove_all(folder);
    return out;
}

Json roteiro(const std::vector<std::string>& frases) {
    Json cenas = Json::array();
    for (const auto& f : frases) cenas.push_back({{"tipo", "frase"}, {"fala", f}});
    cenas.push_back({{"tipo", "cta"}, {"palavra", "QUERO"}});
    return {{"cenas", cenas}};
}

// How far each scene's first word lies from where its phrase was said.
struct Erro {
    double maior = 0;
    double medio = 0;
};
// `cenas[k]` is the scene whose phrase starts at `n.inicios[k]`.
Erro erro(const Json& r, const std::vector<Word>& ouvidas, const Narracao& n, const std::vector<std::size_t>& cenas) {
    const Json plano = *answerJson(Explicativo::planejar(r, ouvidas, double(n.voz.size()) / kRate, false));
    Erro e;
    for (std::size_t k = 0; k < cenas.size(); ++k) {
        const auto& palavras = plano["palavras"];
        auto p = std::find_if(palavras.begin(), palavras.end(), [&](const Json& w) { return w["cena"] == cenas[k]; });
        EXPECT_NE(p, palavras.end());
        const double d = std::fabs((*p)["ini"].get<double>() - n.inicios[k]);
        e.maior = std::max(e.maior, d);
        e.medio += d / double(cenas.size());
    }
    return e;
}

std::vector<std::size_t> todas(std::size_t n) {
    std::vector<std::size_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = i;
    return out;
}

struct Caso {
    const char* voz;
    const char* idioma;
    std::vector<std::string> frases;
    std::vector<double> pausas;
};

TEST(NarracaoAlinhada, eachSceneStartsWhereItsPhraseIsSaid) {
    if (!speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel))
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    const std::vector<Caso> casos = {
        {"pt-br", "pt-BR",
         {"Seu cliente procura no celular antes de comprar",
          "A Zorvalix responde na hora pelo WhatsApp",
          "A Marineide conta que as vendas dobraram em um mês",
          "Comente QUERO e receba o guia"},
         {0.4, 0.9, 0.35, 1.3}},
        {"en-us", "en-US",
         {"Your customers search on their phone before they buy",
          "Zorvalix answers at once with clear prices",
          "Marineide says her sales doubled in a month",
          "Comment below and get the guide"},
         {0.4, 0.9, 0.35, 1.3}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.idioma);
        const Narracao n = narracao(caso.voz, caso.frases, caso.pausas);
        const Json r = roteiro(caso.frases);
        const std::vector<Word> alinhadas = Explicativo::alinhadas(r, n.voz, caso.idioma);
        EXPECT_GE(alinhadas.size(), Explicativo::falas(r).size() - 1);  // a skip at most
        const Erro depois = erro(r, alinhadas, n, todas(caso.frases.size()));
        // Measured 0.04 s at most; the recogniser's words paired with the
        // script put a scene up to 1 s off.
        EXPECT_LE(depois.maior, 0.15);
        // Times stay in order and inside the voice.
        for (std::size_t i = 0; i < alinhadas.size(); ++i) {
            EXPECT_LT(alinhadas[i].start, alinhadas[i].end);
            if (i > 0) { EXPECT_GE(alinhadas[i].start, alinhadas[i - 1].end - 1e-9); }
        }
        if (!alinhadas.empty()) { EXPECT_LE(alinhadas.back().end, double(n.voz.size()) / kRate); }
        // The words a recogniser hears, paired with the script: the old timing.
        auto modelo = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
        speech::PocketsphinxEngine ouvinte(*modelo, 2);
        std::vector<Word> ouvidas;
        for (auto& w : ouvinte.words(n.voz)) ouvidas.push_back(Word{.text = w.text, .start = w.start, .end = w.end});
        const Erro antes = erro(r, ouvidas, n, todas(caso.frases.size()));
        std::cout << caso.idioma << ": phrase start error, recognised words max " << antes.maior << " s mean "
                  << antes.medio << " s; aligned max " << depois.maior << " s mean " << depois.medio << " s\n";
    }
}

// A reader who leaves out a phrase of the script: the phrases around it keep
// their times, and its scene falls in the pause between them.
TEST(NarracaoAlinhada, aPhraseLeftOutDoesNotMoveTheOthers) {
    if (!speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel))
        GTEST_SKIP() << "pocketsphinx-en-us is not installed";
    struct Omissao {
        Caso caso;
        std::size_t fora;  // the phrase the reader leaves out
    };
    const std::vector<Omissao> casos = {
        {{"pt-br", "pt-BR",
          {"Seu cliente procura no celular antes de comprar", "A Zorvalix responde na hora pelo WhatsApp",
           "A Marineide conta que as vendas dobraram em um mês", "Comente QUERO e receba o guia"},
          {0.4, 0.9, 1.2}},
         2},
        {{"en-us", "en-US",
          {"Your customers search on their phone before they buy", "Zorvalix answers at once with clear prices",
           "Marineide says her sales doubled in a month", "Comment below and get the guide"},
          {0.4, 0.6, 0.9}},
         1},
    };
    for (const Omissao& o : casos) {
        SCOPED_TRACE(o.caso.idioma);
        std::vector<std::string> ditas;
        std::vector<std::size_t> cenas;
        for (std::size_t i = 0; i < o.caso.frases.size(); ++i)
            if (i != o.fora) {
                ditas.push_back(o.caso.frases[i]);
                cenas.push_back(i);
            }
        const Narracao n = narracao(o.caso.voz, ditas, o.caso.pausas);
        const Json r = roteiro(o.caso.frases);
        const std::vector<Word> alinhadas = Explicativo::alinhadas(r, n.voz, o.caso.idioma);
        const Erro e = erro(r, alinhadas, n, cenas);
        std::cout << o.caso.idioma << ", a phrase left out: aligned max " << e.maior << " s mean " << e.medio << " s\n";
        // Squeezed into the pause, the missing phrase put the next scene 1.3 s early.
        EXPECT_LE(e.maior, 0.15);
        const Json plano = *answerJson(Explicativo::planejar(r, alinhadas, double(n.voz.size()) / kRate, false));
        const double falta = plano["cenas"][o.fora]["ini"].get<double>();
        EXPECT_GT(falta, n.inicios[o.fora - 1]);
        EXPECT_LT(falta, n.inicios[o.fora]);
    }
}

}  // namespace
}  // namespace tovik::narracao_alinhada_test
