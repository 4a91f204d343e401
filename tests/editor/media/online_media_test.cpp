// What leaves the editor for the backend, end to end over the real media
// engine and a backend on 127.0.0.1: the Reel (a 9:16 export and its cover,
// uploaded, published now or scheduled, the request marked) and the light
// copy of the video sent with a question to the assistant.
#include "editor/account.h"
#include "editor/editor_fixture.h"
#include "online/fake_account.h"
#include "online/fake_hub.h"
#include "platform/media/media_fixture.h"

#include "online/conta.h"
#include "online/instagram.h"
#include "platform/http/http.h"
#include "platform/secrets/secrets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <mutex>
#include <cstdlib>
#include <set>

namespace tovik::testing {
namespace {

using nlohmann::json;

constexpr const char* kPedido = "0f8c2a6e-1b7d-4e3a-9c55-2d4b6a8e1f00";

// A fake hub answers over HTTP, the account signs in to it, and each editor made here shares that
// account. Tests set the reply fields below, start an action, wait for it to end, then read the
// requests the hub received along with the editor's messages. Temporary files are compared before
// and after, so a leftover export fails the test.
class OnlineMedia : public EditorTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // Held while a reply is built, so requests that arrive together are answered one at a time.
    std::mutex mutex;
    // The reply fields are read at each request, so a test can change them between two actions.
    int coverStatus = 200;
    int movieStatus = 200;
    int markStatus = 200;
    // Delays the answer to the publishing call alone, in milliseconds.
    int publishDelayMs = 0;
    double publishTimeout = 300;  // the client's own time-out for publishing now

    // Holds the former TMPDIR. No value means the variable was not set, which TearDown must tell
    // apart from an empty one.
    std::optional<std::string> tmpdir_;

    void SetUp() override {
        EditorTest::SetUp();
        // Each test its own temporary folder: other test processes running at
        // the same time make folders of the same kind.
        if (const char* t = std::getenv("TMPDIR")) tmpdir_ = t;
        // The folder has to exist before TMPDIR names it, because fs::temp_directory_path fails on
        // a path that is not a directory.
        fs::create_directories(folder_ / "tmp");
        ::setenv("TMPDIR", (folder_ / "tmp").c_str(), 1);
        online::Conta::Opcoes o = fake::accountOptions(hub);
        o.enviar = [this](const http::Request& r) {
            http::Request sent = r;
            // The minimum can shorten the client's time-out but not lengthen it, and other
            // requests keep theirs.
            if (sent.url.ends_with("/functions/v1/ig-publicar")) sent.timeout = std::min(sent.timeout, publishTimeout);
            return http::send(sent);
        };
        conta = std::make_shared<online::Conta>(o);
        // The checks run from top to bottom and the first match answers.
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            std::lock_guard lock(mutex);
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1","email":"a@b.c"}})"};
            if (r.target.starts_with("/storage/v1/object/ig-midias/")) {
                // Cover and movie go to the same storage path and differ by extension, so each can
                // be refused without the other.
                if (r.target.ends_with(".jpg") && coverStatus != 200) return {coverStatus, R"({"message":"capa recusada"})"};
                if (r.target.ends_with(".mp4") && movieStatus != 200)
                    return {movieStatus, R"({"message":"Arquivo grande demais"})"};
                return {200, R"({"Key":"ok"})"};
            }
            if (r.target == "/rest/v1/ig_publicacoes?select=id") return {201, R"([{"id":"pub-1"}])"};
            if (r.target == "/functions/v1/ig-publicar") return {200, "{}", {}, publishDelayMs};
            if (r.target == "/rest/v1/rpc/mervex_pedido_pronto") return {markStatus, R"({"message":"sem permissão"})"};
            if (r.target == "/functions/v1/drav-painel")
                return {200, R"({"conversa_id":"c-1","desde":"2025-01-01T10:00:00+00:00"})"};
            if (r.target.starts_with("/rest/v1/quennel_mensagens")) return {200, R"([{"conteudo":"Ficou ótimo"}])"};
            // A request that no rule knows gets 404, so a changed address shows up as a failure
            // and not as an empty success.
            return {404, "{}"};
        });
        // Signing in comes last because the handler above has to answer the password request and
        // the account lookup.
        conta->entrar("a@b.c", "x");
    }

    void TearDown() override {
        // The variable belongs to the whole process, so it is put back, or removed if it was not
        // there, before the next test runs.
        if (tmpdir_)
            ::setenv("TMPDIR", tmpdir_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EditorTest::TearDown();
    }

    // A half-second clip of the size a phone records, tiny in pixels.
    Project talking(std::optional<Format> format = std::nullopt) {
        // The name is fixed: a second call in the same test writes over the same path, which -y
        // allows.
        fs::path out = folder_ / "fala.mp4";
        run({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "testsrc2=size=180x320:rate=30:duration=0.5", "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast",
             "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", out.string()});
        Project p = withClips({0.5}, out.string());
        p.format = format;
        return p;
    }
    Editor& editor(Project p) {
        auto s = services();
        s.conta = conta;
        Editor& e = opened(std::move(p), s);
        // Connected after opening, so busy texts shown while the project opens are not part of
        // labels.
        watch(e);
        return e;
    }
    void watch(Editor& e) {
        // The editor is also the context object, which ends the connection when it is destroyed.
        // Two editors in one test add to the same list.
        QObject::connect(&e, &Editor::busyChanged, &e, [this, &e] {
            if (e.busy()) labels.push_back(*e.busy());
        });
    }
    // Called before and after an action; equal sets mean that the action removed the files it
    // made.
    static std::set<fs::path> temporaries(const std::string& prefix) {
        std::set<fs::path> out;
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
            if (entry.path().filename().string().starts_with(prefix)) out.insert(entry.path());
        return out;
    }
    // What a stream of an uploaded file is, read back with ffprobe.
    std::string probed(const std::string& bytes, const std::string& entries) {
        fs::path file = folder_ / "enviado.mp4";
        writeText(file, bytes);
        // ffprobe is given a file, so the uploaded bytes are written out first. This format prints
        // bare values such as 1080,1920, and the line ending is trimmed so tests can compare exact
        // text.
        std::string text = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=" + entries,
                                "-of", "csv=p=0", file.string()});
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    static json body(const fake::HubRequest& r) { return json::parse(r.body); }
    bool saw(const std::string& label) const { return std::find(labels.begin(), labels.end(), label) != labels.end(); }

    std::vector<std::string> labels;  // every busy text shown, in order
};

TEST_F(OnlineMedia, AScheduledReelOfARequestIsExportedUploadedAndTheRequestMarked) {
    // The project is horizontal on purpose: a vertical upload can then only come from the export's
    // own choice of format.
    Project p = talking(Format::horizontal);
    p.pedido = Pedido{kPedido, "c-9", "Padaria Sol", "Reels de inverno", std::nullopt, {}, std::nullopt, std::nullopt,
                      std::nullopt, "editando", std::nullopt};
    Editor& e = editor(p);
    e.setTime(0.25);
    const auto before = temporaries("darivuvazar-reels-");
    // Tomorrow at a whole minute: a clock reading of 1000 is floored to 960, and a day more makes
    // 87360.
    const double quando = std::floor(double(std::time(nullptr)) / 60) * 60 + 86400;
    e.account().scheduleReels({"ig-1", "loja", std::nullopt}, "Pão quentinho às 7h", quando, online::instagram::Teste::desempenho);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    ASSERT_EQ(e.error(), std::nullopt) << *e.error();

    // The movie and its cover, owned by the request's client.
    auto uploads = hub.requests("/storage/v1/object/ig-midias/c-9/mervex/");
    // The order counts: the movie goes up first and the cover second, and the checks below index
    // them that way.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_TRUE(uploads[0].target.ends_with(".mp4"));
    EXPECT_EQ(uploads[0].header("content-type"), "video/mp4");
    // An upload must not replace an object that is already stored under the same name.
    EXPECT_EQ(uploads[0].header("x-upsert"), "false");
    EXPECT_EQ(probed(uploads[0].body, "width,height"), "1080,1920");
    EXPECT_TRUE(uploads[1].target.ends_with(".jpg"));
    EXPECT_EQ(uploads[1].header("content-type"), "image/jpeg");
    // These two bytes open every JPEG, so the content is checked and not just the declared type.
    EXPECT_TRUE(uploads[1].body.starts_with("\xFF\xD8"));

    auto rows = hub.requests("/rest/v1/ig_publicacoes");
    ASSERT_EQ(rows.size(), 1u);
    json row = body(rows[0]);
    EXPECT_EQ(row["cliente_id"], "c-9");
    EXPECT_EQ(row["conexao_id"], "ig-1");
    EXPECT_EQ(row["status"], "agendado");
    EXPECT_EQ(row["legenda"], "Pão quentinho às 7h");
    EXPECT_EQ(row["reel_teste"], "desempenho");
    // The public address is the upload path with public/ put in after object/:
    // object/ig-midias/x.mp4 becomes object/public/ig-midias/x.mp4.
    const auto publicAddress = [&](const fake::HubRequest& r) {
        return hub.url() + "/storage/v1/object/public/" + r.target.substr(std::string("/storage/v1/object/").size());
    };
    EXPECT_EQ(row["midias"], json::array({publicAddress(uploads[0])}));
    EXPECT_EQ(row["capa_url"], publicAddress(uploads[1]));
    // A scheduled post ends with its row; the publishing call belongs to posts that go out now.
    EXPECT_TRUE(hub.requests("/functions/v1/ig-publicar").empty());

    auto marks = hub.requests("/rest/v1/rpc/mervex_pedido_pronto");
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(body(marks[0]), (json{{"_id", kPedido}, {"_ig_publicacao_id", "pub-1"}}));
    EXPECT_EQ(e.project().pedido->status, "pronto");
    // The new status is in the committed project as well as the live one, with no undo step, so it
    // does not look like an edit waiting to be recorded.
    EXPECT_EQ(e.committed().pedido->status, "pronto");
    EXPECT_EQ(steps(e), 0);
    EXPECT_EQ(e.project().format, Format::horizontal);  // only the Reel is vertical

    EXPECT_EQ(e.account().agendadosVersao(), 1);
    ASSERT_TRUE(e.notice());
    EXPECT_TRUE(e.notice()->starts_with("Agendado para ")) << *e.notice();
    EXPECT_TRUE(e.notice()->ends_with(" no @loja")) << *e.notice();
    EXPECT_TRUE(saw("Preparando o Reels…"));
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const std::string& l) { return l.starts_with("Exportando o Reels… "); }));
    EXPECT_TRUE(saw("Subindo o Reels para o TOVIK Hub…"));
    EXPECT_EQ(labels.back(), "Agendando…");
    // The exported movie and its cover are gone from the temporary folder once the upload is done.
    EXPECT_EQ(temporaries("darivuvazar-reels-"), before);
}

TEST_F(OnlineMedia, PublishingNowWithoutACoverAndARefusedMark) {
    // Two refusals that must not stop the post: the cover is optional, and the mark comes after
    // the publication exists.
    coverStatus = 400;
    markStatus = 500;
    Project p = talking();
    p.pedido = Pedido{kPedido, "c-9", std::nullopt, "Reels", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt,
                      "editando", std::nullopt};
    Editor& e = editor(p);
    // The account has no user name, so messages have to fall back to its display name. An empty
    // caption and no time are also passed.
    e.account().scheduleReels({"ig-2", std::nullopt, "Studio Ana"}, "", std::nullopt, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    ASSERT_EQ(e.error(), std::nullopt) << *e.error();

    ASSERT_FALSE(hub.requests("/rest/v1/ig_publicacoes").empty());
    json row = body(hub.requests("/rest/v1/ig_publicacoes")[0]);
    // Publishing now first stores the row as a draft; the function called next receives that row's
    // id.
    EXPECT_EQ(row["status"], "rascunho");
    // Reading an absent key of a non-const json object inserts null, so this holds for a null and
    // for a missing field. Where absence itself matters, contains() is used below.
    EXPECT_TRUE(row["agendado_para"].is_null());
    EXPECT_TRUE(row["legenda"].is_null());
    EXPECT_FALSE(row.contains("capa_url"));  // the refused cover is left out
    EXPECT_FALSE(row.contains("reel_teste"));
    auto published = hub.requests("/functions/v1/ig-publicar");
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(body(published[0]), (json{{"cliente_id", "c-9"}, {"publicacao_id", "pub-1"}}));
    EXPECT_EQ(labels.back(), "Mandando para o Instagram…");

    // The backend kept the request open: the project says "pronto" and the
    // notice says the backend was not told.
    EXPECT_EQ(hub.requests("/rest/v1/rpc/mervex_pedido_pronto").size(), 1u);
    EXPECT_EQ(e.project().pedido->status, "pronto");
    EXPECT_EQ(e.notice(), "Publicação criada, mas o pedido não foi marcado como pronto no TOVIK Hub.");
    EXPECT_EQ(e.account().agendadosVersao(), 1);

    // Without a request, nothing is marked and the notice names the account.
    markStatus = 200;
    Editor& own = editor(talking());
    own.account().scheduleReels({"ig-2", std::nullopt, "Studio Ana"}, "oi", std::nullopt, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !own.busy(); }, 120000));
    ASSERT_EQ(own.error(), std::nullopt) << *own.error();
    EXPECT_EQ(own.notice(), "Enviado ao Instagram: em alguns minutos aparece no Studio Ana");
    // Without a request the post belongs to the signed-in user, whose id the hub gave as u-1. This
    // is the second row, after the one from the first editor.
    EXPECT_EQ(body(hub.requests("/rest/v1/ig_publicacoes")[1])["cliente_id"], "u-1");
    // Still the single mark from the first part of the test.
    EXPECT_EQ(hub.requests("/rest/v1/rpc/mervex_pedido_pronto").size(), 1u);
}

TEST_F(OnlineMedia, APublishNowTimeOutSaysToCheckTheListBeforeTryingAgain) {
    // The client gives up after 1 s and the hub answers after 2.5 s, so the request has arrived
    // but its outcome is unknown.
    publishTimeout = 1;
    publishDelayMs = 2500;
    Project p = talking();
    p.pedido = Pedido{kPedido, "c-9", std::nullopt, "Reels", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt,
                      "editando", std::nullopt};
    Editor& e = editor(p);
    const auto before = temporaries("darivuvazar-reels-");
    e.account().scheduleReels({"ig-1", "loja", std::nullopt}, "oi", std::nullopt, std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    EXPECT_EQ(e.error(), "O TOVIK Hub demorou demais para responder, mas o post pode sair mesmo assim: confira a lista "
                         "de publicações antes de tentar de novo.");
    EXPECT_EQ(e.notice(), std::nullopt);
    // With the outcome unknown, nothing is recorded as done: the list's version stays, the request
    // remains open and the hub is not asked to mark it.
    EXPECT_EQ(e.account().agendadosVersao(), 0);
    EXPECT_EQ(e.project().pedido->status, "editando");
    EXPECT_TRUE(hub.requests("/rest/v1/rpc/mervex_pedido_pronto").empty());
    EXPECT_EQ(temporaries("darivuvazar-reels-"), before);
}

TEST_F(OnlineMedia, TheVideoGoesWithTheQuestionAsALightUpload) {
    Editor& e = editor(talking());
    const auto before = temporaries("darivuvazar-drav-");
    e.account().askDrav("Como ficou?", true);
    // Ends when the question reaches the hub, or when the exchange stops early, so a failed export
    // does not use up the whole time-out.
    ASSERT_TRUE(spinUntil([&] { return !hub.requests("/functions/v1/drav-painel").empty() || !e.account().dravPensando(); }, 120000));
    // The wait for the answer runs on the test's clock. Each round lets pending work settle, moves
    // the clock by 3000 and then looks for the reply; five rounds are the limit.
    for (int i = 0; i < 5 && e.account().dravPensando(); ++i) {
        settle(20);
        clock->advance(3000);
        spinUntil([&] { return !e.account().dravPensando(); }, 2000);
    }
    ASSERT_FALSE(e.account().dravPensando());
    ASSERT_EQ(e.account().dravLog().size(), 2u);
    EXPECT_EQ(e.account().dravLog()[1], (ChatLine{"DRAV", "Ficou ótimo"}));

    auto uploads = hub.requests("/storage/v1/object/ig-midias/u-1/mervex/");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].header("content-type"), "video/mp4");
    EXPECT_EQ(probed(uploads[0].body, "codec_name"), "hevc");  // the small export
    const std::string address =
        hub.url() + "/storage/v1/object/public/" + uploads[0].target.substr(std::string("/storage/v1/object/").size());
    // The length 0:00,5 is the half-second clip with a decimal comma. The project sets no format,
    // so 9:16 follows from the 180x320 picture.
    EXPECT_EQ(body(hub.requests("/functions/v1/drav-painel")[0])["mensagem"],
              "[TOVIK Mervex] Projeto \"sem nome\", 0:00,5, 9:16.\nVídeo exportado: " + address + "\n\nComo ficou?");

    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front(), "Exportando o vídeo para o DRAV…");
    EXPECT_EQ(labels.back(), "Subindo o vídeo para o TOVIK Hub…");
    // The first and last texts are checked above, so the loop covers those between. Writing i + 1
    // < size avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < labels.size(); ++i) EXPECT_TRUE(labels[i].starts_with("Exportando o vídeo para o DRAV… "));
    EXPECT_EQ(e.busy(), std::nullopt);
    EXPECT_EQ(temporaries("darivuvazar-drav-"), before);

    // A refused upload is the exchange's error line; no question is sent.
    movieStatus = 413;
    labels.clear();
    e.account().askDrav("E agora?", true);
    // No clock rounds are needed here: the refused upload ends the exchange before there is an
    // answer to wait for.
    ASSERT_TRUE(spinUntil([&] { return !e.account().dravPensando(); }, 120000));
    EXPECT_EQ(e.account().dravLog().back().who, "Erro");
    EXPECT_EQ(e.account().dravLog().back().text, "Arquivo grande demais");
    // The count is still one, from the first question, so the second was not sent without its
    // video.
    EXPECT_EQ(hub.requests("/functions/v1/drav-painel").size(), 1u);
    EXPECT_EQ(e.busy(), std::nullopt);
    EXPECT_EQ(temporaries("darivuvazar-drav-"), before);
}

}  // namespace
}  // namespace tovik::testing
