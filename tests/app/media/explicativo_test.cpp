#include "app/media/mervex_run.h"

#include <nlohmann/json.hpp>

namespace tovik::testing {
namespace {

using Explicativo = MervexRun;

nlohmann::json draft() {
    nlohmann::json d = {
        {"titulo", "Agenda cheia"}, {"gancho", "Cliente some quando você demora?"}, {"destaque", "demora"},
        {"lugar", "loja"}, {"acaoDor", "preocupado"}, {"falaDor", "A Ana mandou mensagem e ninguém respondeu."},
        {"tela", "whatsapp"}, {"busca", "bolo de pote"},
        {"mensagens", {"Oi, tem horário?", "Alguém aí?", "Vou procurar outro", "quarta"}},
        {"opcoes", {"Doce Lar", "Bolo Bom", "Casa da Ana"}}, {"falaCelular", "Ela esperou uma hora e desistiu."},
        {"tituloCards", "Por que perde"}, {"cards", {"Resposta lenta", "Sem preço"}}, {"icone1", "relogio"},
        {"icone2", "dinheiro"}, {"icone3", "x"}, {"falaCards", "Demora e falta de preço afastam quem quer comprar."},
        {"ruim", "Demorado"}, {"itensRuins", {"Responde amanhã", "Sem preço", "Some"}}, {"bom", "Rápido"},
        {"itensBons", {"Responde já", "Preço claro", "Agenda"}}, {"falaComparacao", "Quem responde primeiro vende."},
        {"virada", "Rapidez vende mais que desconto."}, {"destaqueVirada", "Rapidez"}, {"tituloSolucao", "Faça hoje"},
        {"solucao", {"Resposta pronta", "Preço fixado", "Horários"}}, {"falaSolucao", "Deixe respostas prontas."},
        {"recompensa", "o modelo de respostas"}};
    return d;
}

void answerWith(fake::HttpServer& local, const nlohmann::json& content) {
    local.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
    nlohmann::json reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content.dump()}}}}}}};
    local.always("/v1/chat/completions", {200, reply.dump()});
}

TEST_F(Explicativo, roteiroPrintsTheEngineScriptAndItsErrors) {
    answerWith(peer, draft());
    Finished run = mervex({"--explicativo-roteiro", "responder rápido", "", "guia!"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto newline = run.out.find('\n');
    ASSERT_NE(newline, std::string::npos);
    nlohmann::json script = nlohmann::json::parse(run.out.substr(0, newline));
    EXPECT_EQ(script["titulo"], "Agenda cheia");
    ASSERT_EQ(script["cenas"].size(), 8u);
    EXPECT_EQ(script["cenas"][2]["mensagens"].size(), 3u);
    EXPECT_EQ(script["cenas"][7]["palavra"], "GUIA");
    EXPECT_EQ(run.out.substr(newline + 1), "erros: []\n");
    const std::string body = peer.requests("/v1/chat/completions").at(0).body;
    EXPECT_NE(body.find("pequenas empresas"), std::string::npos);
    EXPECT_NE(body.find("recompensa"), std::string::npos);  // the schema travels with the prompt
}

TEST_F(Explicativo, roteiroListsTheEngineProblemsOfTheDraft) {
    nlohmann::json d = draft();
    d["acaoDor"] = "voando";
    answerWith(peer, d);
    Finished run = mervex({"--explicativo-roteiro", "responder rápido"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\nerros: [\"Cena 2: ação \\\"voando\\\" não existe"), std::string::npos) << run.out;
}

TEST_F(Explicativo, roteiroOffTheSchemaOrWithoutAIFails) {
    Finished none = mervex({"--explicativo-roteiro", "responder rápido"});  // no model at the peer
    EXPECT_EQ(none.out,
              "ERRO: Ligue a IA (entre na conta TOVIK, o Claude nos Ajustes ou o modelo local do computador) ou cole "
              "um roteiro pronto.\n");
    nlohmann::json d = draft();
    d.erase("recompensa");
    answerWith(peer, d);
    Finished off = mervex({"--explicativo-roteiro", "responder rápido"});
    EXPECT_TRUE(off.out.starts_with("ERRO: ")) << off.out;
    EXPECT_EQ(off.status, 1);
}

}  // namespace
}  // namespace tovik::testing
