// The modes besides the batch, run as the built program: the script writer
// over a local model on 127.0.0.1, the start-screen picture, and the modes
// this build lacks.
#include "app/media/mervex_run.h"
#include "document/project.h"
#include "document/project_file.h"
#include "fake_http_server.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <utility>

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
    EXPECT_NE(text.find("nenhum modelo local em " + peer.url()), std::string::npos) << text;
    EXPECT_NE(text.find(run.out.substr(0, run.out.size() - 1)), std::string::npos) << text;
}

TEST_F(Modes, aModeOnAMissingFileSaysSoAndFails) {
    Finished run = mervex({"--referencia", "video.mov"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.starts_with("ERRO: ")) << run.out;
    EXPECT_NE(run.out.find("video.mov"), std::string::npos) << run.out;

    // With no display, the window's launch says so and lists the modes.
    Finished none = mervex({"aula.mp4"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(none.out.starts_with("ERRO: Não há uma tela")) << none.out;
    EXPECT_NE(none.out.find("mervex --lote"), std::string::npos);
}
// Width and height from a PNG's header; zeros when it is not one.
std::pair<int, int> pngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != 24 || head[1] != 'P' || head[2] != 'N' || head[3] != 'G') return {0, 0};
    auto be = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    return {be(16), be(20)};
}

TEST_F(Modes, amostraInicioDrawsTheStartScreenWithItsProjectsAsPng) {
    // One project whose thumbnail the screen waits for before it is drawn.
    fs::path video = make("cor.mp4", {"testsrc2=size=320x568:rate=25:duration=2"});
    Project p;
    p.source = Url::file(video.string());
    Clip clip;
    clip.start = 0, clip.end = 2;
    p.clips.push_back(clip);
    fs::path projects = home() / "Videos" / "TOVIK Mervex";
    fs::create_directories(projects);
    std::ofstream(projects / "Aula.darivuvazar") << projectFileText(p);

    fs::path picture = folder_ / "inicio.png";
    Finished run = mervex({"--amostra-inicio", picture.string(), "800", "--escuro"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(pngSize(picture), std::make_pair(800, 1000));
    fs::path thumbs = home() / ".cache" / "TOVIK Mervex" / "miniaturas-projetos";
    EXPECT_TRUE(fs::exists(thumbs) && !fs::is_empty(thumbs));

    // Without a width: 1100; a picture that cannot be written still ends with 0.
    fs::path wide = folder_ / "largo.png";
    EXPECT_EQ(mervex({"--amostra-inicio", wide.string()}).status, 0);
    EXPECT_EQ(pngSize(wide), std::make_pair(1100, 1000));
    EXPECT_EQ(mervex({"--amostra-inicio", (folder_ / "nao-existe" / "x.png").string()}).status, 0);
}

// Help and unknown options are answered by the launch itself: no window
// (a display that is not there would end the run otherwise) and nothing
// handed to a window already running, whose socket would take a hand-over.
TEST_F(Modes, helpAndUnknownOptionsAnswerWithoutAWindow) {
    const fs::path runtime = folder_ / "run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    extraEnvironment = {"XDG_RUNTIME_DIR=" + runtime.string()};
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* help : {"--help", "-h"}) {
            Finished run = mervex({help});
            EXPECT_EQ(run.status, 0) << help;
            EXPECT_TRUE(run.out.starts_with("Uso: mervex")) << run.out;
            EXPECT_NE(run.out.find("mervex --lote <pasta>"), std::string::npos) << run.out;
        }
        Finished unknown = mervex({"--naoexiste"});
        EXPECT_EQ(unknown.status, 1);
        EXPECT_TRUE(unknown.out.starts_with("ERRO: A opção --naoexiste não existe.\nUso: mervex")) << unknown.out;
        Finished short_ = mervex({"--idioma", "en-US", "--teste", "entrada.mp4"});
        EXPECT_EQ(short_.status, 1);
        EXPECT_TRUE(short_.out.starts_with("ERRO: Falta o argumento <saída> de --teste.")) << short_.out;
    };

    extraEnvironment.push_back("DISPLAY=:97");  // no X server there
    check("no window running");

    // A window serving the hand-over socket, drawn offscreen.
    extraEnvironment.back() = "QT_QPA_PLATFORM=offscreen";
    pid_t window = startInBackground({});
    auto socketThere = [&] {
        for (const auto& entry : fs::directory_iterator(runtime))
            if (entry.path().extension() == ".socket") return true;
        return false;
    };
    for (int i = 0; i < 300 && !socketThere(); ++i) ::usleep(50'000);
    ASSERT_TRUE(socketThere());
    // A file is handed over: the launch ends at once with status 0.
    fs::path video = folder_ / "v.mp4";
    std::ofstream(video) << "x";
    EXPECT_EQ(mervex({video.string()}).status, 0);
    check("a window running");
    stop(window);
}

}  // namespace
}  // namespace tovik::testing
