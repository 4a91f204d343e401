#include "agent_fixture.h"
#include "editor/auto_edit.h"
#include "editor/auto_edit_engines.h"
#include "tools/colour_measures.h"

#include <functional>

using namespace tovik;
using namespace tovik::testing;

namespace {

// What one tool call gives: its result text, or the sentence it threw.
struct Outcome {
    std::string text;
    bool failed = false;
};

Outcome run(Editor& e, const std::string& name, const json& input) {
    try {
        return {tool(e, name, input), false};
    } catch (const TovikError& error) {
        return {error.what(), true};
    }
}

const Overlay& last(const Editor& e) { return e.project().overlays.back(); }

}  // namespace

using AgentToolRun = AgentTest;

// Each row: a project of clips, the call, what it answers and what it did.
TEST_F(AgentToolRun, EachToolOnGoodOutOfRangeAndUnknownInput) {
    using Check = std::function<void(const Editor&)>;
    const Check unchanged = [](const Editor&) {};
    struct Case {
        std::vector<double> clips;
        std::string name;
        json input;
        Outcome expected;
        Check check;
    } cases[] = {
        {{10}, "apagar_trecho", {{"inicio", 2}, {"fim", 4}}, {"Trecho apagado"},
         [](const Editor& e) { EXPECT_DOUBLE_EQ(e.project().duration(), 8); }},
        {{10}, "por_texto", {{"texto", "Oi"}, {"inicio", 2}, {"duracao", 0}, {"posicao", "topo"}, {"entrada", "pulo"}},
         {"Texto posto"},
         [](const Editor& e) {
             EXPECT_EQ(last(e).text, "Oi");
             EXPECT_DOUBLE_EQ(last(e).duration, 0.5);
             EXPECT_DOUBLE_EQ(last(e).y, 0.8);
             EXPECT_DOUBLE_EQ(last(e).scale, 1.25);
             EXPECT_EQ(last(e).box, true);
             EXPECT_FALSE(last(e).animation);
         }},
        {{10}, "por_texto", {{"texto", "Oi"}, {"inicio", 99}, {"posicao", "lado"}, {"entrada", "bounce"}, {"duracao", 1e300}},
         {"Texto posto"},
         [](const Editor& e) {
             EXPECT_DOUBLE_EQ(last(e).sourceStart, 9.95);  // pulled back inside the video
             EXPECT_DOUBLE_EQ(last(e).duration, 10);       // no longer than the video
             EXPECT_DOUBLE_EQ(last(e).y, 0.75);
             EXPECT_EQ(last(e).animation, TextAnimation::bounce);
         }},
        {{10}, "por_texto", {{"texto", "Oi"}, {"entrada", "explodir"}}, {"Entrada desconhecida: explodir", true}, unchanged},
        {{}, "por_texto", {{"entrada", "pulo"}}, {"Tempo fora do vídeo", true}, unchanged},
        {{10}, "por_zoom", {{"inicio", -3}, {"suave", "sim"}}, {"Zoom posto"},
         [](const Editor& e) {
             EXPECT_DOUBLE_EQ(last(e).sourceStart, 0);
             EXPECT_DOUBLE_EQ(last(e).scale, 1.05);
             EXPECT_DOUBLE_EQ(last(e).duration, 0.3);
             EXPECT_FALSE(last(e).smooth);
         }},
        {{10}, "por_zoom", {{"inicio", 1}, {"forca", 9}, {"duracao", 2}, {"suave", true}}, {"Zoom posto"},
         [](const Editor& e) {
             EXPECT_DOUBLE_EQ(last(e).scale, 2);
             EXPECT_EQ(last(e).smooth, true);
         }},
        {{10}, "estilo_da_legenda", {{"estilo", "Neon azul"}}, {"Legenda no estilo Neon azul"},
         [](const Editor& e) { EXPECT_EQ(e.project().captionStyle, CaptionStyle::presets()[12].style); }},
        {{10}, "estilo_da_legenda", {{"estilo", "Neon verde"}}, {"Estilo desconhecido", true}, unchanged},
        {{2, 2, 2}, "transicao", {{"corte", 2}, {"tipo", "glitch"}}, {"Transição no corte 2"},
         [](const Editor& e) { EXPECT_EQ(e.project().clips[2].transition, Transition::glitch); }},
        {{2, 2, 2}, "transicao", {{"corte", 1.9}, {"tipo", "nenhuma"}}, {"Transição no corte 1"},
         [](const Editor& e) { EXPECT_FALSE(e.project().clips[1].transition); }},
        {{2, 2, 2}, "transicao", {{"corte", 0}, {"tipo", "fade"}}, {"Corte 0 não existe (vai de 1 a 2)", true}, unchanged},
        {{2}, "transicao", {{"corte", 1}, {"tipo", "fade"}}, {"Corte 1 não existe (vai de 1 a 0)", true}, unchanged},
        {{2, 2}, "transicao", {{"corte", 1e30}, {"tipo", "fade"}},
         {"Corte 1000000000000000019884624838656 não existe (vai de 1 a 1)", true}, unchanged},
        {{2, 2}, "transicao", {{"corte", -1e19}, {"tipo", "fade"}},
         {"Corte -10000000000000000000 não existe (vai de 1 a 1)", true}, unchanged},
        {{2, 2}, "transicao", {{"corte", 1}, {"tipo", "dissolver"}}, {"Transição desconhecida: dissolver", true}, unchanged},
        {{10}, "efeito", {{"inicio", 2}, {"fim", 4}, {"efeito", "sepia"}}, {"Efeito de 2.0 a 4.0 s"},
         [](const Editor& e) {
             ASSERT_EQ(e.project().clips.size(), 3u);
             EXPECT_FALSE(e.project().clips[0].effect);
             EXPECT_EQ(e.project().clips[1].effect, VideoEffect::sepia);
             EXPECT_FALSE(e.project().clips[2].effect);
         }},
        {{10}, "efeito", {{"inicio", 6}, {"fim", 4}, {"efeito", "bw"}}, {"Efeito de 6.0 a 4.0 s"},
         [](const Editor& e) {
             ASSERT_EQ(e.project().clips.size(), 3u);
             for (const Clip& c : e.project().clips) EXPECT_FALSE(c.effect);
         }},
        {{10}, "efeito", {{"inicio", 2}, {"fim", 4}, {"efeito", "laser"}}, {"Efeito desconhecido: laser", true}, unchanged},
        // Speed is the user's: the agent has no tool for it.
        {{2, 2}, "velocidade", {{"trecho", 1}, {"velocidade", 2}}, {"Ferramenta desconhecida: velocidade", true},
         unchanged},
        {{10}, "som", {{"inicio", 3}, {"som", "ding"}}, {"Som Ding"},
         [](const Editor& e) {
             EXPECT_EQ(last(e).sound, "ding");
             EXPECT_DOUBLE_EQ(last(e).duration, 0.4);
         }},
        {{10}, "som", {{"inicio", 3}, {"som", "/etc/passwd"}}, {"Som desconhecido", true}, unchanged},
        {{10}, "forma", {{"forma", "arrow"}, {"inicio", 1}, {"duracao", 2}, {"x", 7}, {"y", -1}}, {"Forma posta"},
         [](const Editor& e) {
             EXPECT_EQ(last(e).shape, ShapeKind::arrow);
             EXPECT_EQ(last(e).x, 1.0);
             EXPECT_DOUBLE_EQ(last(e).y, 0);
         }},
        {{10}, "forma", {{"forma", "star"}}, {"Forma desconhecida: star", true}, unchanged},
        {{10}, "cena", {{"tipo", "list"}, {"texto", "T"}, {"kicker", ""}, {"sub", "S"}, {"itens", json::array()}},
         {"Cena posta"},
         [](const Editor& e) {
             EXPECT_EQ(last(e).card, CardKind::list);
             EXPECT_DOUBLE_EQ(last(e).duration, 1.5);
             EXPECT_FALSE(last(e).kicker);
             EXPECT_EQ(last(e).sub, "S");
             EXPECT_FALSE(last(e).items);
         }},
        {{10}, "cena", {{"tipo", "list"}, {"itens", {"a", "b"}}}, {"Cena posta"},
         [](const Editor& e) { EXPECT_EQ(last(e).items, (std::vector<std::string>{"a", "b"})); }},
        {{10}, "cena", {{"tipo", "carrossel"}}, {"Cena desconhecida: carrossel", true}, unchanged},
        {{10}, "formato", {{"formato", "1:1"}}, {"Formato 1:1"},
         [](const Editor& e) { EXPECT_EQ(e.project().format, Format::square); }},
        {{10}, "formato", {{"formato", "2:1"}}, {"Formato desconhecido: 2:1", true}, unchanged},
        {{10}, "recurso", {{"nome", "zoom_alternado"}}, {"Feito: zoom alternado"}, unchanged},
        {{10}, "recurso", {{"nome", "teletransporte"}}, {"Recurso desconhecido: teletransporte", true}, unchanged},
        {{10}, "apagar_tudo", json::object(), {"Ferramenta desconhecida: apagar_tudo", true}, unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.input.dump());
        Editor& e = opened(withClips(c.clips));
        const Project before = e.project();
        Outcome got = run(e, c.name, c.input);
        EXPECT_EQ(got.text, c.expected.text);
        EXPECT_EQ(got.failed, c.expected.failed);
        if (got.failed) { EXPECT_EQ(e.project(), before); }  // a failure changes nothing
        c.check(e);
    }
}

TEST_F(AgentToolRun, InputThatIsNotAnObjectReadsAsEmpty) {
    Editor& e = opened(withClips({10}));
    EXPECT_EQ(tool(e, "apagar_trecho", json::array({1, 2})), "Trecho apagado");
    EXPECT_DOUBLE_EQ(e.project().duration(), 10);  // 0 to 0 removes nothing
    // Strings never count as numbers.
    EXPECT_EQ(tool(e, "por_zoom", {{"inicio", "5"}, {"forca", "2"}}), "Zoom posto");
    EXPECT_DOUBLE_EQ(last(e).sourceStart, 0);
    EXPECT_DOUBLE_EQ(last(e).scale, 1.05);
}

TEST_F(AgentToolRun, FeaturesOnTheProject) {
    Editor& e = opened(withClips({2, 2, 2}));
    EXPECT_EQ(tool(e, "recurso", {{"nome", "zoom_alternado"}}), "Feito: zoom alternado");
    EXPECT_FALSE(e.project().clips[0].scale);
    EXPECT_EQ(e.project().clips[1].scale, 1.15);
    EXPECT_FALSE(e.project().clips[2].scale);

    EXPECT_EQ(tool(e, "recurso", {{"nome", "tela_final"}}), "Feito: tela final");
    const Project withCard = e.project();
    EXPECT_EQ(withCard.clips.size(), 4u);
    tool(e, "recurso", {{"nome", "tela_final"}});
    EXPECT_EQ(e.project(), withCard);  // never removes the card
}

TEST_F(AgentToolRun, CaptionsLeaveTheGhostsOutAndSilencesAreCut) {
    Project p = withClips({10});
    Editor& e = opened(p);
    Word ghost{"hã", 5.0, 5.2};
    ghost.confidence = 0.1;
    std::vector<Word> heard = {Word{"olá", 0, 0.3}, Word{"gente", 0.4, 0.6}, ghost, Word{"tchau", 9, 9.2}};
    AutoEditEngines engines = e.automatic().autoEditEngines();
    engines.transcribe = [heard](Project, CancelToken) -> QCoro::Task<std::vector<Word>> { co_return heard; };
    e.automatic().setAutoEditEngines(engines);
    EXPECT_EQ(tool(e, "gerar_legendas", json::object()), "3 palavras reconhecidas");
    EXPECT_EQ(e.project().words.size(), 3u);

    // 20 ms levels: speech in the first 2 s only.
    std::vector<float> levels(500, -70.f);
    std::fill(levels.begin(), levels.begin() + 100, -10.f);
    media->levels_["fala.mov"] = levels;
    EXPECT_EQ(tool(e, "cortar_silencios", json::object()).rfind("Silêncios cortados: agora 2.", 0), 0u);
    EXPECT_LT(e.project().duration(), 3);
}

TEST_F(AgentToolRun, TheAiTitleAndCallFeaturesPlaceTheirTexts) {
    Project p = withClips({2});
    p.words = {Word{"Receita", 0.1, 0.5}, Word{"de", 0.5, 0.7}, Word{"pão", 0.7, 1.2}};
    Editor& e = agentEditor(p);
    taskAnswers({{"text", "Pão fácil"}});
    EXPECT_EQ(tool(e, "recurso", {{"nome", "titulo_no_comeco"}}), "Feito: titulo no comeco");
    taskAnswers({{"action", "comentar"}, {"word", "pão"}, {"reward", "a receita"}});
    EXPECT_EQ(tool(e, "recurso", {{"nome", "chamada_no_fim"}}), "Feito: chamada no fim");
    ASSERT_EQ(e.project().overlays.size(), 2u);
    EXPECT_EQ(e.project().overlays[0].text, "Pão fácil");
    EXPECT_DOUBLE_EQ(e.project().overlays[0].duration, 2);
    EXPECT_DOUBLE_EQ(e.project().overlays[1].sourceStart, 0);  // max(2 − 3, 0)
    EXPECT_DOUBLE_EQ(e.project().overlays[1].duration, 3);
    EXPECT_EQ(e.project().overlays[1].size, 84);

    noKey();
    const Project before = e.project();
    EXPECT_THROW(tool(e, "recurso", {{"nome", "palavras_chave"}}), TovikError);
    EXPECT_EQ(e.project(), before);
}

TEST_F(AgentToolRun, FillerAndRetakeCutsAndTheFaceFeature) {
    Project p = withClips({10});
    p.words = {Word{"então", 0.0, 0.4}, Word{"né", 0.5, 0.8}, Word{"vamos", 1.0, 1.4}, Word{"tipo", 2.0, 2.3},
               Word{"lá", 2.5, 2.8}};
    Editor& e = opened(p);
    e.setFillerList(" né ,, tipo\t,");
    EXPECT_EQ(tool(e, "recurso", {{"nome", "cortar_vicios"}}), "Feito: cortar vicios");
    EXPECT_EQ(e.project().clips.size(), 3u);  // "né" and "tipo" cut out
    EXPECT_LT(e.project().duration(), 9.5);

    AutoEditEngines engines = e.automatic().autoEditEngines();
    engines.faces = [](Project q, CancelToken) -> QCoro::Task<AutoEdit::Faced> {
        for (Clip& c : q.clips) c.scale = 1.3;
        co_return AutoEdit::Faced{q, int(q.clips.size())};
    };
    e.automatic().setAutoEditEngines(engines);
    EXPECT_EQ(tool(e, "recurso", {{"nome", "seguir_rosto"}}), "Feito: seguir rosto");
    for (const Clip& c : e.project().clips) EXPECT_EQ(c.scale, 1.3);
}

// The colour feature writes the measured adjustment as it is, or clears it.
TEST_F(AgentToolRun, AutomaticColourSetsOrClearsTheColour) {
    Project p = withClips({4});
    ColorAdjust old;
    old.look = "noir";
    p.color = old;
    Editor& e = opened(p);
    std::optional<Medidas> measured = Medidas{0.3, 0.1, 0.5, 0.15, 0.54, 0.5};
    AutoEditEngines engines = e.automatic().autoEditEngines();
    engines.medidas = [&measured](const Project&) { return measured; };
    e.automatic().setAutoEditEngines(engines);

    EXPECT_EQ(tool(e, "recurso", {{"nome", "cor_automatica"}}), "Feito: cor automatica");
    ASSERT_TRUE(e.project().color);
    EXPECT_EQ(*e.project().color, tools::autoColor(*measured));  // the look is not kept here
    measured.reset();
    EXPECT_EQ(tool(e, "recurso", {{"nome", "cor_automatica"}}), "Feito: cor automatica");
    EXPECT_FALSE(e.project().color);
}

// With no media file there is nothing to render: the setting changes at
// once. A file that does not read fails the feature and changes nothing.
TEST_F(AgentToolRun, VoiceAndBlurredBackgroundWithoutFilesOrWithAMissingOne) {
    Project none;
    Editor& e = opened(none);
    EXPECT_EQ(tool(e, "recurso", {{"nome", "melhorar_voz"}}), "Feito: melhorar voz");
    EXPECT_EQ(e.project().voice, true);
    EXPECT_EQ(tool(e, "recurso", {{"nome", "fundo_desfocado"}}), "Feito: fundo desfocado");
    ASSERT_TRUE(e.project().background);
    EXPECT_EQ(*e.project().background, Background{});  // blur, no colour, no picture

    for (const char* name : {"melhorar_voz", "fundo_desfocado"}) {
        SCOPED_TRACE(name);
        Editor& f = opened(withClips({3}));
        const Project before = f.project();
        Outcome got = run(f, "recurso", {{"nome", name}});
        EXPECT_TRUE(got.failed);
        EXPECT_EQ(f.project(), before);
    }
}
