/*
 * Drives the Instagram calls against the fake hub: scheduling, listing, connecting, cancelling and
 * uploading. Each test signs in, installs an answer that picks its reply by request target, and
 * then checks both the result and the requests recorded. Scheduling is a two-step path: a row is
 * written first, and its returned id goes to the publishing function only when no time was given.
 * Failures are compared by the sentence the user would read.
 */
#include "conta_fixture.h"
#include "online/instagram.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

namespace tovik::online {
namespace {

using fake::HubReply;
using fake::HubRequest;
using nlohmann::json;

// The connection shared by the scheduling tests; its first field comes back as "conexao_id" in the
// row.
const instagram::ContaIG kIg{"con-1", "loja", std::nullopt};

TEST_F(ContaTest, SchedulingWritesTheRowAndPublishingNowCallsTheFunction) {
    entrar();
    hub.answer([](const HubRequest& r) -> HubReply {
        // Two rows are returned on purpose: the id used is the first one, "abc".
        if (r.target == "/rest/v1/ig_publicacoes?select=id") return {201, R"([{"id":"abc"},{"id":"def"}])"};
        if (r.target == "/functions/v1/ig-publicar") return {200, "{}"};
        return {404, "{}"};
    });
    // 1740841200 is 2025-03-01T15:00:00Z, the text expected in the row below.
    EXPECT_EQ(instagram::agendar(*conta, kIg, "", "https://h/v.mp4", std::nullopt, 1740841200, std::nullopt, std::nullopt), "abc");
    auto rows = hub.requests("/rest/v1/ig_publicacoes");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].header("prefer"), "return=representation");
    // The whole body is compared, so an extra key would fail too: with no cover and no trial mode
    // their keys are absent, not null. The empty caption becomes null, and without a client the
    // row takes the account's own "u-1".
    EXPECT_EQ(json::parse(rows[0].body),
              json::parse(R"({"cliente_id":"u-1","conexao_id":"con-1","tipo":"reels","midias":["https://h/v.mp4"],
                              "legenda":null,"status":"agendado","agendado_para":"2025-03-01T15:00:00Z"})"));
    // A post with a time is left to its schedule; calling the function here would publish it at
    // once.
    EXPECT_TRUE(hub.requests("/functions/v1/ig-publicar").empty());

    // No time means publish now: the row goes in as a draft, then the function is called with its
    // id. A caption of two spaces is kept as it is; only the empty one above turned into null.
    instagram::agendar(*conta, kIg, "  ", "https://h/v.mp4", "https://h/c.jpg", std::nullopt, instagram::Teste::desempenho, "cli-9");
    auto row = json::parse(hub.requests("/rest/v1/ig_publicacoes").back().body);
    EXPECT_EQ(row["status"], "rascunho");
    EXPECT_TRUE(row["agendado_para"].is_null());
    EXPECT_EQ(row["legenda"], "  ");
    EXPECT_EQ(row["capa_url"], "https://h/c.jpg");
    EXPECT_EQ(row["reel_teste"], "desempenho");
    EXPECT_EQ(row["cliente_id"], "cli-9");
    // "abc" comes from the reply to the insert, and the client must be the same in the row and in
    // the call.
    EXPECT_EQ(json::parse(hub.requests("/functions/v1/ig-publicar").back().body),
              json::parse(R"({"cliente_id":"cli-9","publicacao_id":"abc"})"));
}

TEST_F(ContaTest, SchedulingFailures) {
    entrar();
    // The first three cases fail on the reply to the row: no row, an object instead of a list, an
    // id that is not text. In the last the row is fine and the function's own error is passed on.
    struct Case {
        std::string row, publish, sentence;
    } cases[] = {
        {"[]", "{}", "O TOVIK Hub não guardou a publicação."},
        {R"({"id":"x"})", "{}", "O TOVIK Hub não guardou a publicação."},
        {R"([{"id":5}])", "{}", "O TOVIK Hub não guardou a publicação."},
        {R"([{"id":"x"}])", R"({"error":"Conta desconectada"})", "Conta desconectada"},
    };
    for (const auto& c : cases) {
        hub.answer([&](const HubRequest& r) -> HubReply {
            return {200, r.target.starts_with("/functions/") ? c.publish : c.row};
        });
        EXPECT_EQ(sentenceOf([&] { instagram::agendar(*conta, kIg, "oi", "https://h/v", std::nullopt, std::nullopt, std::nullopt, std::nullopt); }),
                  c.sentence);
    }
    // An empty client and a signed-out account must both fail before anything is sent, so the
    // count may not move.
    auto before = hub.requests().size();
    EXPECT_EQ(sentenceOf([&] { instagram::agendados(*conta, std::string()); }), "O pedido não tem cliente.");
    conta->sair();
    EXPECT_EQ(sentenceOf([&] { instagram::contas(*conta, std::nullopt); }), "Entre com a sua conta TOVIK.");
    EXPECT_EQ(hub.requests().size(), before);
}

TEST_F(ContaTest, ListsUploadsAndCancelling) {
    entrar();
    // Targets with a query are matched by prefix, the functions by their full target. The last
    // line answers the uploads with an empty body.
    hub.answer([](const HubRequest& r) -> HubReply {
        if (r.target.starts_with("/rest/v1/ig_conexoes")) return {200, R"([{"id":"c1","username":"loja","nome_exibicao":null}])"};
        if (r.target.starts_with("/rest/v1/ig_publicacoes"))
            return {200, R"([{"id":"p1","status":"processando","agendado_para":"2025-03-01T15:00:00Z","publicado_em":"x"},
                             {"id":"p2","status":"arquivado","agendado_para":"2025-03-01T15:00:00.500Z"}])"};
        if (r.target == "/functions/v1/ig-oauth-start") return {200, R"({"url":"https://login.exemplo.com/x"})"};
        // The status is 200, yet the "error" field alone must make the cancelling fail.
        if (r.target == "/functions/v1/ig-publicar") return {200, R"({"error":"Já publicado"})"};
        return {200, ""};
    });
    // The space and the "&" must be escaped, to %20 and %26; a bare "&" would end the filter and
    // start another parameter.
    auto accounts = instagram::contas(*conta, "cli 1&x");
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].nome_exibicao, std::nullopt);
    EXPECT_EQ(hub.requests("/rest/v1/ig_conexoes").back().target,
              "/rest/v1/ig_conexoes?select=id,username,nome_exibicao&cliente_id=eq.cli%201%26x&status=eq.conectada"
              "&username=not.is.null&order=updated_at.desc");
    auto posts = instagram::agendados(*conta, std::nullopt);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].situacao(), "O Instagram está preparando");
    EXPECT_EQ(posts[0].quando(), std::nullopt);  // an unreadable publication date does not fall back
    // A status without a sentence of its own is shown as it came.
    EXPECT_EQ(posts[1].situacao(), "arquivado");
    // The half second in the row's time survives, hence the .5.
    EXPECT_DOUBLE_EQ(*posts[1].quando(), 1740841200.5);
    EXPECT_EQ(instagram::conectar(*conta), "https://login.exemplo.com/x");
    EXPECT_EQ(sentenceOf([&] { instagram::cancelar(*conta, "p1", std::nullopt); }), "Já publicado");

    // The upper-case extension is deliberate: the address must end in ".jpg".
    auto file = std::filesystem::temp_directory_path() / "Capa.JPG";
    std::ofstream(file) << "jpg";
    auto a = instagram::subir(*conta, file, "image/jpeg", std::nullopt, 1740841200);
    // Same file and same time, but the name must differ: x-upsert is "false", which asks the
    // storage not to replace an existing object.
    auto b = instagram::subir(*conta, file, "image/jpeg", std::nullopt, 1740841200);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.starts_with(hub.url() + "/storage/v1/object/public/ig-midias/u-1/mervex/2025-03-01T150000Z-")) << a;
    EXPECT_TRUE(a.ends_with(".jpg"));
    // The upload goes to the path without "public"; the address returned to the caller is the
    // public one.
    auto upload = hub.requests("/storage/v1/object/ig-midias/").back();
    EXPECT_EQ(upload.body, "jpg");
    EXPECT_EQ(upload.header("content-type"), "image/jpeg");
    EXPECT_EQ(upload.header("x-upsert"), "false");
    std::filesystem::remove(file);

    // An empty body counts as no accounts, not as an error.
    hub.answer([](const HubRequest&) { return HubReply{200, ""}; });
    EXPECT_TRUE(instagram::contas(*conta, std::nullopt).empty());
    // A row with only an id is refused by throwing instead of being listed half filled.
    hub.answer([](const HubRequest&) { return HubReply{200, R"([{"id":"p"}])"}; });
    EXPECT_THROW(instagram::agendados(*conta, std::nullopt), TovikError);
}

}  // namespace
}  // namespace tovik::online
