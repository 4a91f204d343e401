// The modes besides the batch, run as the built program: the script writer
// over a local model on 127.0.0.1, and the modes this build lacks.
#include "app/media/mervex_run.h"
#include "fake_http_server.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace tovik::testing {
namespace {

class Modes : public MervexRun {};

TEST_F(Modes, roteiroPrintsTheScriptOfTheLocalModel) {
    fake::HttpServer& local = peer;  // the run's local model address
    local.always("/v1/models", {200, R"({"data":[{"id":"modelo"}]})"});
    nlohmann::json script = {{"hook", "Você erra o café."},
                             {"body", {"Moa na hora.", "Use água a 92 graus.", "Pese o pó."}},
                             {"cta", "Comente QUERO."}};
    nlohmann::json reply = {{"choices", {{{"message", {{"role", "assistant"}, {"content", script.dump()}}}}}}};
    local.always("/v1/chat/completions", {200, reply.dump()});

    Finished run = mervex({"--roteiro", "café em casa"});
    EXPECT_EQ(run.out, "Você erra o café.\n\nMoa na hora.\n\nUse água a 92 graus.\n\nPese o pó.\n\nComente QUERO.\n");
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(local.requests("/v1/chat/completions").size(), 1u);
    EXPECT_NE(local.requests("/v1/chat/completions")[0].body.find("café em casa"), std::string::npos);
}

TEST_F(Modes, roteiroWithoutAProviderFailsWithAnErrorLineKeptInTheLog) {
    Finished run = mervex({"--roteiro", "café em casa"});  // the peer has no model
    EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
    EXPECT_EQ(run.status, 1);
    std::ifstream log(logFile());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("no local model at " + peer.url()), std::string::npos) << text;
    EXPECT_NE(text.find(run.out.substr(0, run.out.size() - 1)), std::string::npos) << text;
}

TEST_F(Modes, aModeThisBuildLacksSaysSoAndFails) {
    Finished run = mervex({"--referencia", "video.mov"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
    EXPECT_NE(run.out.find("não está disponível nesta versão"), std::string::npos);

    Finished none = mervex({"--lote", "so-a-pasta"});
    EXPECT_EQ(none.status, 2);
}
}  // namespace
}  // namespace tovik::testing
