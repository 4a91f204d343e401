// The music test of the reference analysis on made sound: speech alone
// (espeak-ng at several speeds) has onsets but no beat; clicks and a drum
// pattern at a steady tempo do.
#include "audio/silence.h"
#include "platform/media/media_fixture.h"
#include "styles/reference_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tovik::testing {
namespace {

namespace fs = std::filesystem;

class Beat : public MediaFolder {};

const char* const kSpeech[] = {
    "Hoje eu vou mostrar três jeitos de economizar na conta de luz sem gastar nada. O primeiro é simples: desligue "
    "os aparelhos da tomada quando não estiver usando. O segundo é trocar as lâmpadas antigas por lâmpadas de led. "
    "E o terceiro, que quase ninguém faz, é lavar a roupa acumulada de uma vez só.",
    "Você sabia que dá para aprender um idioma novo em poucos meses? O segredo é praticar todo dia, um pouquinho, "
    "com frases que você realmente usa. Anota aí, salva esse vídeo e me conta nos comentários qual idioma você quer "
    "aprender primeiro.",
};

TEST_F(Beat, SpeechAloneHasNoBeat) {
    int n = 0;
    for (const char* text : kSpeech)
        for (const char* speed : {"140", "175", "210"}) {
            const fs::path voice = folder_ / ("fala" + std::to_string(n++) + ".wav");
            run({"espeak-ng", "-v", "pt-br", "-s", speed, "-w", voice.string(), text});
            const auto onsets = Silence::beats(voice).beats;
            const auto tempo = analise::bpm(onsets);
            EXPECT_FALSE(tempo) << speed << " words a minute, " << onsets.size() << " onsets: " << tempo.value_or(0)
                                << " bpm";
        }
}

TEST_F(Beat, ASteadyBeatIsMusic) {
    struct Case {
        const char* name;
        std::string source;
        double bpm;
    } cases[] = {
        {"clicks at 120", "aevalsrc='sin(2*PI*880*t)*exp(-40*mod(t,0.5))':s=44100:d=15", 120},
        // Kick on the beat, a softer hat between, at 96 a minute.
        {"kick and hat at 96",
         "aevalsrc='0.9*sin(2*PI*60*t)*exp(-25*mod(t,0.625))+0.3*sin(2*PI*5000*t)*exp(-60*mod(t+0.3125,0.625))'"
         ":s=44100:d=15",
         96},
    };
    for (const Case& c : cases) {
        const fs::path music = make(std::string("musica-") + std::to_string(int(c.bpm)) + ".wav", {c.source});
        const auto tempo = analise::bpm(Silence::beats(music).beats);
        ASSERT_TRUE(tempo) << c.name;
        // The beat or its double.
        EXPECT_TRUE(std::abs(*tempo - c.bpm) <= 3 || std::abs(*tempo - 2 * c.bpm) <= 6) << c.name << ": " << *tempo;
    }
}

}  // namespace
}  // namespace tovik::testing
