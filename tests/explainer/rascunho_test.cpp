#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "explainer/explicativo.h"
#include "explainer/rascunho.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik {
namespace {

using Explicativo::Rascunho;

Json rascunhoJson() {
    Json j = Json::object();
    for (const auto& c : Explicativo::camposDoRascunho())
        j[c.nome] = c.lista ? Json::array({std::string(c.nome) + " 1", std::string(c.nome) + " 2",
                                           std::string(c.nome) + " 3"})
                            : Json(std::string("fala de ") + c.nome);
    j["lugar"] = "loja";
    j["acaoDor"] = "dor";
    j["tela"] = "busca";
    j["icone1"] = "check";
    j["icone2"] = "x";
    j["icone3"] = "lupa";
    return j;
}

TEST(ExplainerDraft, DecodesAllFieldsOrFailsWhole) {
    EXPECT_EQ(Explicativo::camposDoRascunho().size(), 28u);
    Json j = rascunhoJson();
    j["extra"] = 1;
    j["mensagens"] = Json::array();
    j["cards"] = {"a", "b", "c", "d"};
    Rascunho r = Rascunho::decode(j);
    EXPECT_TRUE(r.mensagens.empty());
    EXPECT_EQ(r.cards.size(), 4u);
    EXPECT_EQ(r.encode().size(), 28u);

    struct Case {
        const char* name;
        const char* key;
        Json value;
        bool erase;
    };
    for (const Case& c : {Case{"no recompensa", "recompensa", nullptr, true},
                          Case{"null text", "gancho", nullptr, false},
                          Case{"text for a list", "cards", "a", false},
                          Case{"list for a text", "titulo", Json::array(), false},
                          Case{"number in a list", "solucao", {1, 2}, false}}) {
        Json bad = rascunhoJson();
        if (c.erase) bad.erase(c.key);
        else bad[c.key] = c.value;
        EXPECT_THROW(Rascunho::decode(bad), TovikError) << c.name;
    }
}

TEST(ExplainerDraft, CallWordCleanUp) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"quero!", "QUERO"}, Case{"guia pro-max", "GUIAPRO-MAX"}, Case{"", "QUERO"},
                          Case{"?!.", "QUERO"}, Case{"ação", "AÇÃO"}})
        EXPECT_EQ(Explicativo::palavraDaChamada(c.in), c.out) << c.in;
}

TEST(ExplainerDraft, BecomesAnEightSceneScriptTheEngineAccepts) {
    Rascunho r = Rascunho::decode(rascunhoJson());
    r.cards = {"um", "dois"};
    r.solucao = {"a", "b", "c", "d"};
    r.opcoes = {};
    Json s = Explicativo::roteiro(r, "guia!", 7, 4);
    ASSERT_EQ(s["cenas"].size(), 8u);
    EXPECT_TRUE(Explicativo::validar(s).empty());
    EXPECT_EQ(s["personagens"]["cliente"]["pele"], "#C68A62");
    EXPECT_EQ(s["personagens"]["cliente"]["cabelo"], "coque");
    EXPECT_EQ(s["personagens"]["dono"]["camisa"], "#3D5A80");
    EXPECT_EQ(s["personagens"]["dono"]["jaleco"], false);
    const Json& cards = s["cenas"][3]["itens"];
    EXPECT_EQ(cards[2]["texto"], "");
    EXPECT_EQ(cards[2]["icone"], "lupa");
    EXPECT_EQ(s["cenas"][6]["itens"].size(), 3u);
    const Json& res = s["cenas"][2]["resultados"];
    EXPECT_EQ(res[2]["nome"], "");
    EXPECT_EQ(res[2]["status"], "Fechado");
    EXPECT_EQ(res[2]["apagado"], true);
    EXPECT_EQ(s["cenas"][2]["tocar"], 0);
    EXPECT_EQ(s["cenas"][7]["fala"], "Comenta GUIA que eu te mando fala de recompensa.");
    EXPECT_EQ(s["cenas"][7]["subtitulo"], "que eu te mando fala de recompensa");
    EXPECT_FALSE(s.contains("legendas"));
}

TEST(ExplainerDraft, PlacesScreensAndMessages) {
    Rascunho r = Rascunho::decode(rascunhoJson());
    r.lugar = "consultorio";
    r.tela = "whatsapp";
    r.mensagens = {"m1", "m2", "m3", "m4", "m5"};
    Json s = Explicativo::roteiro(r, "x", 0, 0);
    EXPECT_EQ(s["personagens"]["dono"]["jaleco"], true);
    ASSERT_EQ(s["cenas"][2]["mensagens"].size(), 3u);
    EXPECT_EQ(s["cenas"][2]["mensagens"][2]["hora"], "22:10");

    r.lugar = "lua";
    r.tela = "WhatsApp";
    r.mensagens = {"só uma"};
    s = Explicativo::roteiro(r, "x", 0, 0);
    EXPECT_EQ(s["cenas"][1]["lugar"], "sala");
    EXPECT_EQ(s["cenas"][2]["tela"], "busca");

    r.tela = "direct";
    s = Explicativo::roteiro(r, "x", 0, 0);
    ASSERT_EQ(s["cenas"][2]["itens"].size(), 1u);
    EXPECT_EQ(s["cenas"][2]["itens"][0]["nome"], "ana.souza");
}

}  // namespace
}  // namespace tovik
