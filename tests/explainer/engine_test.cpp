/*
 * Checks the explainer engine through its C++ entry points, from script to picture. A script is
 * first validated, then planned into timed words and scenes, and the plan, passed on as JSON text,
 * is what yields the duration, the sound events and the SVG frames. Small builders make scripts
 * that are valid but for the point under test. Expected times are worked out from the pace the
 * plan uses when no heard words are given: 2.6 words a second, starting at 0.3 s.
 */
#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/explicativo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tovik {
namespace {

Json frase(const std::string& fala) { return {{"tipo", "frase"}, {"fala", fala}}; }

// The shortest script that passes validation: three scenes of two words each, so word 2 is the
// first of scene 1.
Json tres() { return {{"cenas", {frase("um dois"), frase("tres quatro"), frase("cinco seis")}}}; }

std::string palavras(int n) {
    std::string out;
    // The words are numbered and parted by single spaces, with none at the ends, so the word count
    // is exactly n.
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::string("p") + std::to_string(i);
    return out;
}

// With the default arguments there are no heard words and no audio length, so the plan has to
// estimate its timing.
Json plano(const Json& roteiro, const std::vector<Word>& ouvidas = {}, double d = 0, bool legendas = true) {
    return Json::parse(Explicativo::planejar(roteiro, ouvidas, d, legendas));
}

TEST(ExplainerValidation, ListsProblemsInOrder) {
    struct Case {
        const char* name;
        Json roteiro;
        std::vector<std::string> problemas;
    };
    Json dezessete = Json::array();
    for (int i = 0; i < 17; ++i) dezessete.push_back(frase("ok"));
    // The bad type sits in the scene past the limit of 16, to show that scenes beyond it are still
    // checked.
    dezessete[16]["tipo"] = "video";
    // Scenes are counted from 1 in the messages, and a missing tipo shows as JavaScript's
    // "undefined". Padding does not count as words: 32 words with spaces around them pass. In the
    // long case one scene may give several problems, as the two actions and the place of scene 2
    // do.
    const std::vector<Case> cases = {
        {"three frases", tres(), {}},
        {"two scenes", {{"cenas", {frase("a"), frase("b")}}}, {"O roteiro precisa de pelo menos 3 cenas."}},
        {"cenas is no list", {{"cenas", 3}}, {"O roteiro precisa de pelo menos 3 cenas."}},
        {"seventeen scenes still checked",
         {{"cenas", dezessete}},
         {"No máximo 16 cenas.",
          "Cena 17: tipo \"video\" não existe (use pessoa, celular, cards, comparacao, numero, frase, cta)."}},
        {"no tipo and no fala",
         {{"cenas", {{{"fala", ""}}, frase("b"), frase("c")}}},
         {"Cena 1: tipo \"undefined\" não existe (use pessoa, celular, cards, comparacao, numero, frase, cta).",
          "Cena 1: falta a fala (o que a narração diz nessa cena)."}},
        {"cta without fala", {{"cenas", {frase("a"), frase("b"), {{"tipo", "cta"}}}}}, {}},
        {"spaces only", {{"cenas", {frase("   "), frase("b"), frase("c")}}},
         {"Cena 1: falta a fala (o que a narração diz nessa cena)."}},
        {"32 words padded", {{"cenas", {frase("  " + palavras(32) + " "), frase("b"), frase("c")}}}, {}},
        {"33 words", {{"cenas", {frase(palavras(33)), frase("b"), frase("c")}}},
         {"Cena 1: fala longa demais (máx. 32 palavras; divida em duas cenas)."}},
        {"bad screen, action, place, cards, sides, number",
         {{"cenas",
           {{{"tipo", "celular"}, {"fala", "a"}, {"tela", "tv"}},
            {{"tipo", "pessoa"}, {"fala", "a"}, {"lugar", "lua"},
             {"atores", {{{"quem", "x"}, {"acao", "voar"}}, {{"quem", "y"}, {"acao", "nadar"}}}}},
            {{"tipo", "cards"}, {"fala", "a"}, {"itens", Json::array()}},
            {{"tipo", "comparacao"}, {"fala", "a"}, {"esquerda", Json::object()}},
            {{"tipo", "numero"}, {"fala", "a"}, {"valor", "muito"}},
            {{"tipo", "numero"}, {"fala", "a"}, {"valor", ""}}}}},
         {"Cena 1: tela \"tv\" não existe (use busca, whatsapp, direct, notificacoes, avaliacoes, painel).",
          "Cena 2: ação \"voar\" não existe (use parado, dor, pensando, celular, feliz, preocupado, apontando, "
          "falando, acenando, andando).",
          "Cena 2: ação \"nadar\" não existe (use parado, dor, pensando, celular, feliz, preocupado, apontando, "
          "falando, acenando, andando).",
          "Cena 2: lugar \"lua\" não existe (use sala, escritorio, loja, consultorio, rua).",
          "Cena 3: cards sem itens.", "Cena 4: comparação precisa de esquerda e direita.",
          "Cena 5: número sem valor."}},
    };
    // Whole lists are compared, so an extra, missing or misplaced message fails the case.
    for (const auto& c : cases) EXPECT_EQ(Explicativo::validar(c.roteiro), c.problemas) << c.name;
}

TEST(ExplainerValidation, EngineExceptionBecomesTheFailureSentence) {
    try {
        Explicativo::validar({{"cenas", {nullptr, frase("b"), frase("c")}}});
        FAIL() << "a null scene must throw";
    } catch (const TovikError& e) {
        // rfind with position 0 matches only at the start. The rest of the message is the script
        // engine's own wording and is left open.
        EXPECT_EQ(std::string(e.what()).rfind("O motor do explicativo falhou: TypeError: ", 0), 0u) << e.what();
    }
}

TEST(ExplainerValidation, OutsideTextStaysData) {
    // Text that would close a spliced call and run code is only a fala.
    Json r = tres();
    r["cenas"][0]["fala"] = "\")); throw new Error(\"x\"); ((\"";
    EXPECT_TRUE(Explicativo::validar(r).empty());
    // The quote and brackets come back character for character: the text was neither run nor
    // altered on its way through.
    EXPECT_EQ(Explicativo::narracao(r).substr(0, 3), "\"))");
}

TEST(ExplainerValidation, OversizedScriptIsRefused) {
    Json r = tres();
    // The title alone is one character over the limit, so the whole script is too long however
    // short its scenes are.
    r["titulo"] = std::string(Explicativo::kMaxEntrada + 1, 'a');
    EXPECT_THROW(Explicativo::validar(r), TovikError);
}

TEST(ExplainerPlan, EstimatedTimingAndSceneBounds) {
    Json p = plano(tres());
    const auto& w = p["palavras"];
    ASSERT_EQ(w.size(), 6u);
    EXPECT_DOUBLE_EQ(w[0]["ini"].get<double>(), 0.3);
    // One slot of the estimated pace, about 0.385 s from the start of one word to the next.
    EXPECT_NEAR(w[1]["ini"].get<double>() - w[0]["ini"].get<double>(), 1 / 2.6, 1e-9);
    EXPECT_EQ(w[2]["cena"], 1);
    const auto& c = p["cenas"];
    EXPECT_EQ(c[0]["ini"], 0.0);
    // A scene starts 0.08 s before its first word: 0.3 + 0.769 - 0.08 is about 0.989.
    EXPECT_NEAR(c[1]["ini"].get<double>(), 0.3 + 2 / 2.6 - 0.08, 1e-9);
    // Scenes meet without a gap, so each instant of the plan belongs to some scene.
    EXPECT_EQ(c[0]["fim"], c[1]["ini"]);
    // The sixth word starts five slots in and fills 0.85 of its own: 0.3 + 2.25 = 2.55. With the
    // 0.4 and 0.6 that follow, the video lasts 3.55 s.
    const double F = 0.3 + 5.85 / 2.6;
    EXPECT_NEAR(p["duracao"].get<double>(), F + 0.4 + 0.6, 1e-9);  // tail after a non-cta
    EXPECT_EQ(p["legendas"], true);
}

TEST(ExplainerPlan, TailsAndWordlessScenes) {
    struct Case {
        const char* name;
        Json roteiro;
        double audio;
        int scene;
        double ini;  // expected start of `scene`
        double duracao;
    };
    const Json ctaFinal = {{"cenas", {frase("a"), frase("b"), {{"tipo", "cta"}}}}};
    const Json meio = {{"cenas", {frase("a"), {{"tipo", "cta"}}, frase("b c d e f g h i")}}};
    // Start of the second scene, about 0.605: one word in, less the 0.08 s lead.
    const double b0 = 0.3 + 1 / 2.6 - 0.08;
    // A scene without words starts 2.2 s after the one before it, and a closing cta then lasts 2.4
    // s, ending near 5.205. Longer audio sets the end (20 + 0.6) but does not stretch the words,
    // so scene 2 still starts near 1.758. In the last case nine words end at about 3.704, with 1.0
    // s after them.
    const std::vector<Case> cases = {
        {"closing cta lasts 2.4 s, no tail", ctaFinal, 0, 2, b0 + 2.2, b0 + 2.2 + 2.4},
        {"audio longer than speech", tres(), 20, 2, 0.3 + 4 / 2.6 - 0.08, 20.6},
        {"wordless middle scene 2.2 s after", meio, 0, 1, 2.2, 0.3 + 8.85 / 2.6 + 1.0},
    };
    for (const auto& c : cases) {
        Json p = plano(c.roteiro, {}, c.audio);
        EXPECT_NEAR(p["cenas"][c.scene]["ini"].get<double>(), c.ini, 1e-9) << c.name;
        EXPECT_NEAR(p["duracao"].get<double>(), c.duracao, 1e-9) << c.name;
    }
}

TEST(ExplainerPlan, AlignsHeardWordsAndFillsGaps) {
    Json r = {{"cenas", {frase("Você está"), frase("pronto, agora?"), frase("fim")}}};
    // The recogniser drops accents and skips "agora".
    std::vector<Word> heard = {{"voce", 1.0, 1.4}, {"esta", 1.5, 1.9}, {"pronto", 2.0, 2.4}, {"fim", 3.0, 3.4}};
    Json p = plano(r, heard, 4.0);
    const auto& w = p["palavras"];
    // The plan keeps the script's spelling, accent included; the recogniser gives only the times.
    EXPECT_EQ(w[0]["w"], "Você");
    EXPECT_DOUBLE_EQ(w[0]["ini"].get<double>(), 1.0);
    EXPECT_DOUBLE_EQ(w[2]["fim"].get<double>(), 2.4);
    // "agora?" takes the middle half of the gap from "pronto" (2.4) to "fim" (3.0).
    EXPECT_NEAR(w[3]["ini"].get<double>(), 2.55, 1e-9);
    EXPECT_NEAR(w[3]["fim"].get<double>(), 2.85, 1e-9);
    EXPECT_NEAR(p["cenas"][2]["ini"].get<double>(), 2.92, 1e-9);
    // The audio's 4.0 s plus the 0.6 tail. The last word ends at 3.4, and even with its 0.4 s that
    // is only 3.8, so the audio decides.
    EXPECT_NEAR(p["duracao"].get<double>(), 4.6, 1e-9);
}

TEST(ExplainerPlan, NonFiniteInputsAreRefusedOrAbsent) {
    // A heard word with a time that is not a number is refused, whereas the infinite audio length
    // below only counts as not given.
    EXPECT_THROW(plano(tres(), {{"um", std::nan(""), 1}}), TovikError);
    Json p = plano(tres(), {}, std::numeric_limits<double>::infinity(), false);
    EXPECT_TRUE(std::isfinite(p["duracao"].get<double>()));
    EXPECT_EQ(p["legendas"], false);
    // A plan that is not JSON, or is JSON but no object, has duration 0 and does not throw.
    EXPECT_EQ(Explicativo::duracao("not json"), 0);
    EXPECT_EQ(Explicativo::duracao("[1]"), 0);
    EXPECT_DOUBLE_EQ(Explicativo::duracao(p.dump()), p["duracao"].get<double>());
}

TEST(ExplainerPlan, LooksCompleteInKeyOrder) {
    Json r = tres();
    r["personagens"] = {{"ana", {{"cabelo", "longo"}}}, {"bia", {{"pele", "#ffffff"}, {"camisa", "#808080"}}}};
    Json p = plano(r);
    EXPECT_EQ(p["personagens"]["ana"]["pele"], "#8D5A3B");
    // The script's "cabelo" comes out in the finished look under the key "tipo".
    EXPECT_EQ(p["personagens"]["ana"]["tipo"], "longo");
    // The second skin tone is about 0.68 of the first: 255 * 0.68 = 173, which is 0xad. The sleeve
    // is about 0.88 of the shirt: 128 * 0.88 = 113, or 0x71.
    EXPECT_EQ(p["personagens"]["bia"]["pele2"], "#adadad");
    EXPECT_EQ(p["personagens"]["bia"]["manga"], "#717171");
    EXPECT_EQ(p["personagens"]["bia"]["oculos"], false);
}

TEST(ExplainerEvents, CutsAndPainterSoundsWithinScenes) {
    Json r = {{"cenas",
               {{{"tipo", "numero"}, {"valor", 10}, {"fala", "dez"}},
                {{"tipo", "cards"}, {"fala", "a b c d e f"}, {"itens", {{{"texto", "x"}}, {{"texto", "y"}}}}},
                {{"tipo", "cta"}, {"palavra", "abcdefghijklmnopqrst"}}}}};
    const std::string p = Explicativo::planejar(r, {}, 0, true);
    Json pj = Json::parse(p);
    const auto ev = Explicativo::eventos(p);
    int air = 0, tecla = 0, pop = 0;
    for (std::size_t i = 0; i < ev.size(); ++i) {
        if (i) { EXPECT_LE(ev[i - 1].t, ev[i].t); }
        air += ev[i].som == "air";
        tecla += ev[i].som == "tecla";
        pop += ev[i].som == "pop";
        // Finds the last scene that has begun by the event's time; the event must then fall before
        // that scene's end, so no sound spills over a cut.
        int scene = 0;
        while (scene + 1 < int(pj["cenas"].size()) && pj["cenas"][scene + 1]["ini"].get<double>() <= ev[i].t) ++scene;
        EXPECT_LT(ev[i].t, pj["cenas"][scene]["fim"].get<double>());
    }
    // The number's 0.2 s whoosh falls after its short scene ends and is dropped.
    const double d0 = pj["cenas"][0]["fim"].get<double>();
    // Two cuts between three scenes, plus the number's own whoosh if its scene lasts past 0.2 s.
    // With one word spoken the scene ends near 0.605, so three are expected.
    EXPECT_EQ(air, 2 + (d0 > 0.2 ? 1 : 0));
    // The word has 20 letters, but only 14 key sounds are expected.
    EXPECT_EQ(tecla, 14);
    EXPECT_EQ(pop, 2 + 1);
    EXPECT_EQ(ev.front().t, 0.2);
}

TEST(ExplainerFrames, SceneChoiceCrossFadeAndCaptions) {
    Json r = {{"cenas",
               {{{"tipo", "numero"}, {"valor", 37.5}, {"sufixo", "%"}, {"fala", "um dois, tres quatro cinco"}},
                frase("seis sete oito"),
                {{"tipo", "cards"}, {"fala", "nove dez"}, {"itens", Json::array({{{"texto", "item"}, {"icone", "nada"}}})}}}}};
    const std::string p = Explicativo::planejar(r, {}, 0, true);
    Json pj = Json::parse(p);
    const double ini1 = pj["cenas"][1]["ini"].get<double>(), ini2 = pj["cenas"][2]["ini"].get<double>();
    // At 0.075 s after the cut the fade is half done, hence the opacity of 0.5. The outgoing scene
    // is still in the picture, which is why its number can be found, written with a decimal comma.
    const std::string fade = Explicativo::quadro(p, ini1 + 0.075);
    EXPECT_NE(fade.find("37,5%"), std::string::npos);
    EXPECT_NE(fade.find("opacity=\"0.5\""), std::string::npos);
    EXPECT_EQ(fade.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1080\" height=\"1920\"", 0), 0u);
    // Captions: "um dois," closes at the comma; the frase scene draws none.
    EXPECT_NE(Explicativo::quadro(p, 0.4).find(">um dois,<"), std::string::npos);
    // This colour and stroke mark the caption's outline, so its absence means that no caption was
    // drawn.
    EXPECT_EQ(Explicativo::quadro(p, ini1 + 0.5).find("stroke=\"#1E2430\""), std::string::npos);
    // Unknown icon: the white dot on the disc; at the end the last scene stays.
    const std::string fim = Explicativo::quadro(p, pj["duracao"].get<double>() + 5);
    EXPECT_NE(fim.find("<circle r=\"9\" fill=\"#FFFFFF\"/>"), std::string::npos);
    // A time that lies in no scene falls back to the last one. That holds for a negative time as
    // well as for the duration itself, since a scene's end is not part of it.
    for (double t : {-1.0, pj["duracao"].get<double>()}) {
        const std::string svg = Explicativo::quadro(p, t);
        EXPECT_NE(svg.find(">item<"), std::string::npos) << t;
        EXPECT_EQ(svg.find("seis"), std::string::npos) << t;
    }
    // A scene's start does belong to it: at exactly ini2 the cards are already drawn.
    EXPECT_NE(Explicativo::quadro(p, ini2).find("item"), std::string::npos);
    const std::string semLegenda = Explicativo::planejar(r, {}, 0, false);
    EXPECT_EQ(Explicativo::quadro(semLegenda, 0.4).find(">um dois,<"), std::string::npos);
}

TEST(ExplainerText, NarrationAndVoiceText) {
    Json r = {{"cenas", {frase("  Olá *mundo* "), {{"tipo", "cta"}, {"fala", ""}}, frase("Comenta QUERO agora")}}};
    // The cta's empty fala leaves no double space, and the outer spaces of the first one are
    // trimmed. The narration keeps the asterisks.
    EXPECT_EQ(Explicativo::narracao(r), "Olá *mundo* Comenta QUERO agora");
    // For the voice the asterisks go and QUERO is put in small letters.
    EXPECT_EQ(Explicativo::textoDaVoz(r), "Olá mundo Comenta quero agora");
    // The words the narration is aligned by: the plan's own, each as the voice says it.
    const std::vector<Explicativo::Fala> falas = {
        {"Olá", "Olá"}, {"*mundo*", "mundo"}, {"Comenta", "Comenta"}, {"QUERO", "quero"}, {"agora", "agora"}};
    EXPECT_EQ(Explicativo::falas(r), falas);
    // PDF is written out as its letters are said and keeps its comma, while QUEROS stays in
    // capitals. One scene is enough here: falas does not ask for a script that passes validation.
    EXPECT_EQ(Explicativo::falas({{"cenas", {frase("o PDF, QUEROS")}}}),
              (std::vector<Explicativo::Fala>{{"o", "o"}, {"PDF,", "pê-dê-efe,"}, {"QUEROS", "QUEROS"}}));
    EXPECT_EQ(Explicativo::nomes().front().second, "Personagem");
}

}  // namespace
}  // namespace tovik
