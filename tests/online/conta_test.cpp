/*
 * Drives a Conta through sign-in, token renewal, hub requests, downloads and uploads against the
 * fake hub, then checks the URL helpers on their own. gtest builds a new fixture for each test, so
 * the hub, keychain, cached string and clock start fresh. A typical test calls entrar() to get A1
 * and R1, replaces the hub's handler, and moves relogio when a token must age. The handler has to
 * be set before the call it should answer, since entrar() installs its own. Outcomes are read from
 * the recorded requests, the thrown sentence, the keychain and guardado.
 */
#include "conta_fixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace tovik::online {
namespace {

using fake::HubReply;
using fake::HubRequest;

// Sign-in makes two requests in order. The password grant carries the public key but no bearer, as
// there is no token yet; the account call then uses the A1 that the grant returned. An absent
// header reads as "" here.
TEST_F(ContaTest, SignInSendsTrimmedEmailAndKeepsTheSession) {
    entrar();
    auto sent = hub.requests("/auth/v1/token?grant_type=password");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("apikey"), kChavePublica);
    EXPECT_EQ(sent[0].header("authorization"), "");
    EXPECT_EQ(nlohmann::json::parse(sent[0].body)["email"], "ana@exemplo.com");
    auto account = hub.requests("/rest/v1/rpc/mervex_conta");
    ASSERT_EQ(account.size(), 1u);
    EXPECT_EQ(account[0].header("authorization"), "Bearer A1");

    ASSERT_TRUE(conta->entrou());
    EXPECT_EQ(conta->estado()->email, "ana@exemplo.com");
    EXPECT_TRUE(conta->estado()->admin);
    // The refresh token is filed in the keychain under this service and entry name; the other
    // tests look it up by the same pair.
    EXPECT_EQ(chaveiro->read("br.com.tovik.mervex.conta", "refresh"), "R1");
    // A relaunch shows the account from the cached state.
    auto again = nova();
    EXPECT_EQ(again->estado(), conta->estado());
}

TEST_F(ContaTest, EmailKeepsALineBreakButNotBlanks) {
    hub.answer([](const HubRequest&) { return HubReply{400, R"({"error_description":"Invalid login"})"}; });
    (void)sentenceOf([&] { conta->entrar("  ana@exemplo.com \n\t ", "x"); });
    EXPECT_EQ(nlohmann::json::parse(hub.requests()[0].body)["email"], "ana@exemplo.com \n");
}

// Maps replies to the password grant onto the sentence shown. 400 means wrong credentials and 401
// an ended session; a 200 lacking the refresh token, or not JSON at all, counts as no session.
// Other statuses show their code, followed by the body's "msg" when there is one.
TEST_F(ContaTest, SignInFailuresSayWhatHappened) {
    struct Case {
        HubReply reply;
        const char* sentence;
    } cases[] = {
        {{400, R"({"error_description":"Invalid login credentials"})"}, "E-mail ou senha não conferem."},
        {{401, "{}"}, "A sessão da conta TOVIK acabou: entre de novo."},
        {{200, R"({"access_token":"A1"})"}, "O TOVIK Hub não devolveu a sessão."},
        {{200, "not json"}, "O TOVIK Hub não devolveu a sessão."},
        {{500, R"({"msg":"db down"})"}, "O TOVIK Hub recusou (500): db down"},
        {{503, "<html>busy</html>"}, "O TOVIK Hub recusou (503)"},
    };
    // The same Conta goes through all the rows, so each failure must leave it signed out for the
    // next. writes() is checked after every row, so a keychain write during any failed attempt
    // would show.
    for (const auto& c : cases) {
        hub.answer([&](const HubRequest&) { return c.reply; });
        EXPECT_EQ(sentenceOf([&] { conta->entrar("ana@exemplo.com", "x"); }), c.sentence) << c.reply.body;
        EXPECT_FALSE(conta->entrou());
        EXPECT_EQ(chaveiro->writes(), 0);
    }
}

// The account state is built from whatever the answer holds: a missing "usuario" gives an empty id
// and no nome instead of an error.
TEST_F(ContaTest, AccountAnswerWithoutUserStillMakesAState) {
    entrar();
    hub.answer([](const HubRequest&) { return HubReply{200, R"({"admin":false,"x":{"admin":true}})"}; });
    conta->atualizar();
    EXPECT_EQ(conta->estado()->id, "");
    EXPECT_EQ(conta->estado()->nome, std::nullopt);
    // "admin" counts only at the top level of the answer. Here it sits inside "usuario", as it sat
    // inside "x" above, and the state stays non-admin.
    hub.answer([](const HubRequest&) { return HubReply{200, R"({"usuario":{"id":"u","email":"e","admin":true}})"}; });
    conta->atualizar();
    EXPECT_FALSE(conta->estado()->admin);
    // A missing nome is left out of the cached text altogether, and decoding that text must give
    // back an equal state.
    EXPECT_EQ(guardado->find("\"nome\""), std::string::npos);
    EXPECT_EQ(decodificarEstado(*guardado), conta->estado());
}

// A cached state without a refresh token in the keychain: the account still counts as signed in
// for display, atualizar() returns without a request, and token() throws because it has nothing to
// renew with.
TEST_F(ContaTest, RefreshWithNoSessionDoesNothing) {
    guardado = codificarEstado({"u", "e", std::nullopt, false, 1});
    // The fixture's conta was built while guardado was still empty, so a new one is made after the
    // state is in place.
    conta = nova();
    conta->atualizar();
    EXPECT_TRUE(hub.requests().empty());
    EXPECT_TRUE(conta->entrou());
    EXPECT_FALSE(conta->conferindo());
    EXPECT_EQ(sentenceOf([&] { conta->token(); }), "Entre com a sua conta TOVIK.");
}

// A token is reused while it has more than a minute left. Renewal sends the stored refresh token
// and replaces it with the one in the reply, so R2 must overwrite R1 in the keychain.
TEST_F(ContaTest, TokenIsRenewedInItsLastMinuteAndRotated) {
    entrar(3600);
    hub.answer([](const HubRequest& r) -> HubReply {
        if (r.target.find("refresh_token") != std::string::npos)
            return {200, R"({"access_token":"A2","refresh_token":"R2","expires_in":"soon"})"};
        return {200, "[]"};
    });
    // The clock lands 3539 s after sign-in, leaving 61 s of the 3600, so A1 is still handed out.
    // The two seconds added next cross the one-minute line.
    relogio = relogio + 3600 - 61;
    EXPECT_EQ(conta->token(), "A1");
    relogio = relogio + 2;  // 59 s left
    EXPECT_EQ(conta->token(), "A2");
    auto refreshes = hub.requests("/auth/v1/token?grant_type=refresh_token");
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(refreshes[0].body)["refresh_token"], "R1");
    EXPECT_EQ(chaveiro->read("br.com.tovik.mervex.conta", "refresh"), "R2");
    // "expires_in" as a text counts as an hour.
    relogio = relogio + 3600 - 61;
    EXPECT_EQ(conta->token(), "A2");
}

// Eight threads find the token due for renewal at once. One refresh must serve them all, because
// refresh tokens rotate and R1 is replaced by the first reply.
TEST_F(ContaTest, ConcurrentCallersShareOneRefresh) {
    entrar();
    relogio = relogio + 3570;  // inside its last minute
    std::atomic<int> n{0};
    hub.answer([&](const HubRequest& r) -> HubReply {
        if (r.target.find("refresh_token") != std::string::npos) {
            // Numbers the refreshes: the first yields A2 and R2, a second would yield A3 and R3
            // and so fail the comparisons below.
            int i = ++n;
            return {200, R"({"access_token":"A)" + std::to_string(i + 1) + R"(","refresh_token":"R)" +
                             std::to_string(i + 1) + R"("})",
                    {}, 150};
        }
        return {200, "[]"};
    });
    std::vector<std::thread> callers;
    // Sized before the threads start, so each one writes its own element without a lock; the
    // elements are read after the joins.
    std::vector<std::string> got(8);
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&, i] { conta->hub("GET", "rest/v1/t?select=id").has_value(), got[i] = conta->token(); });
    for (auto& t : callers) t.join();
    EXPECT_EQ(hub.requests("/auth/v1/token?grant_type=refresh_token").size(), 1u);
    for (const auto& g : got) EXPECT_EQ(g, "A2");
    // No data request may have gone out with the old A1, even from a thread that arrived while the
    // refresh was running.
    for (const auto& r : hub.requests("/rest/v1/t")) EXPECT_EQ(r.header("authorization"), "Bearer A2");
    EXPECT_EQ(chaveiro->read("br.com.tovik.mervex.conta", "refresh"), "R2");
}

// Where the refusal comes from decides what is lost. A 400 or 401 to the refresh itself clears the
// state, the cached text and the keychain entry; a 401 to a data request throws the same sentence
// but keeps the session.
TEST_F(ContaTest, RefusedRefreshSignsOutButA401ElsewhereDoesNot) {
    // Each round ends signed out, so entrar() signs the same Conta in again and puts back the
    // handler that accepts the password grant.
    for (int status : {400, 401}) {
        entrar();
        relogio = relogio + 3570;
        hub.answer([status](const HubRequest& r) -> HubReply {
            if (r.target.find("refresh_token") != std::string::npos) return {status, R"({"error":"invalid"})"};
            return {200, "[]"};
        });
        EXPECT_EQ(sentenceOf([&] { conta->hub("GET", "rest/v1/t"); }), "A sessão da conta TOVIK acabou: entre de novo.");
        EXPECT_FALSE(conta->entrou());
        EXPECT_EQ(guardado, std::nullopt);
        EXPECT_EQ(chaveiro->read("br.com.tovik.mervex.conta", "refresh"), std::nullopt);
        EXPECT_EQ(sentenceOf([&] { conta->token(); }), "Entre com a sua conta TOVIK.");
    }
    // The clock is not moved after this sign-in, so A1 is fresh and no refresh happens: the 401
    // below answers the data requests themselves.
    entrar();
    hub.answer([](const HubRequest&) { return HubReply{401, R"({"message":"JWT expired"})"}; });
    EXPECT_EQ(sentenceOf([&] { conta->hub("GET", "rest/v1/t"); }), "A sessão da conta TOVIK acabou: entre de novo.");
    EXPECT_EQ(sentenceOf([&] { conta->pedir("rest/v1/rpc/x", Json::object(), true); }),
              "A sessão da conta TOVIK acabou: entre de novo.");
    EXPECT_TRUE(conta->entrou());
}

// A 200 whose body is empty or not JSON is a success without a value, while JSON of any kind, even
// a bare string, comes back as it is. On failure a "message" becomes the whole sentence;
// "error_description" is not used here, so that row falls back to the status code.
TEST_F(ContaTest, HubAnswersAndErrors) {
    entrar();
    struct Case {
        HubReply reply;
        std::string sentence;  // empty: no failure
        std::optional<std::string> answer;
    } cases[] = {
        {{200, ""}, "", std::nullopt},
        {{200, "<html/>"}, "", std::nullopt},
        {{200, "[1,2]"}, "", "[1,2]"},
        {{200, "\"texto\""}, "", "\"texto\""},
        {{422, R"({"message":"bad column"})"}, "bad column", {}},
        {{422, R"({"error_description":"bad column"})"}, "O TOVIK Hub recusou (422)", {}},
        {{500, "oops"}, "O TOVIK Hub recusou (500)", {}},
    };
    for (const auto& c : cases) {
        hub.answer([&](const HubRequest&) { return c.reply; });
        std::optional<Json> got;
        EXPECT_EQ(sentenceOf([&] { got = conta->hub("GET", "rest/v1/t?select=id"); }), c.sentence) << c.reply.body;
        // After a throw got was never assigned, so the answer column matters just for the rows
        // that succeed.
        if (c.sentence.empty()) {
            EXPECT_EQ(got ? std::optional(got->dump()) : std::nullopt, c.answer);
        }
    }
    // pedir reads answers as objects only.
    hub.answer([](const HubRequest&) { return HubReply{200, "[1]"}; });
    EXPECT_EQ(conta->pedir("rest/v1/rpc/x", Json::object(), true), Json::object());
}

// Requests are JSON by default, even a GET without a body. When both a JSON value and a file are
// passed, the file's bytes are sent, and the caller's headers win over the "video/mp4" argument
// and the configured apikey.
TEST_F(ContaTest, HubHeadersAndBodies) {
    entrar();
    hub.answer([](const HubRequest&) { return HubReply{200, "{}"}; });
    conta->hub("GET", "rest/v1/t");
    auto get = hub.requests("/rest/v1/t").back();
    EXPECT_EQ(get.header("content-type"), "application/json");
    EXPECT_EQ(get.header("apikey"), kChavePublica);

    auto file = std::filesystem::temp_directory_path() / "conta_test_body.bin";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the upload reads them.
    std::ofstream(file, std::ios::binary) << "FILEBYTES";
    Json json = {{"a", 1}};
    conta->hub("POST", "storage/v1/object/x", &json, file, "video/mp4", {{"Content-Type", "text/plain"}, {"apikey", "k2"}});
    auto post = hub.requests("/storage/v1/object/x").back();
    EXPECT_EQ(post.body, "FILEBYTES");
    EXPECT_EQ(post.header("content-type"), "text/plain");
    EXPECT_EQ(post.header("apikey"), "k2");
    std::filesystem::remove(file);
}

TEST_F(ContaTest, NoKeychainKeepsTheSessionInMemoryAndSaysSo) {
    // Must come before entrar(), since sign-in is what writes the refresh token to the keychain.
    chaveiro->failWrites({secrets::Outcome::Kind::noService, 0, "no secret service"});
    entrar();
    relogio = relogio + 3570;
    ASSERT_TRUE(conta->aviso().has_value());
    EXPECT_NE(conta->aviso()->find("chaveiro do sistema"), std::string::npos);
    hub.answer([](const HubRequest& r) -> HubReply {
        if (r.target.find("refresh_token") != std::string::npos)
            return {200, R"({"access_token":"A2","refresh_token":"R2"})"};
        return {200, "[]"};
    });
    // The keychain refused R1, so this renewal has to take it from memory.
    EXPECT_EQ(conta->token(), "A2");
    EXPECT_EQ(nlohmann::json::parse(hub.requests("/auth/v1/token?grant_type=refresh_token")[0].body)["refresh_token"], "R1");
    // Nothing of the session reached the cached state.
    EXPECT_EQ(guardado->find("R1"), std::string::npos);
    conta->sair();
    EXPECT_EQ(sentenceOf([&] { conta->token(); }), "Entre com a sua conta TOVIK.");
}

// A failed download keeps the old destination and leaves no ".partial" beside it. The sentence
// names the last path segment without its query: "falta.mp4?x=1" is reported as falta.mp4.
TEST_F(ContaTest, DownloadsReplaceOnSuccessAndLeaveTheFileOnFailure) {
    auto folder = std::filesystem::temp_directory_path() / "conta_test_dl";
    std::filesystem::create_directories(folder);
    auto dest = folder / "v.mp4";
    std::ofstream(dest) << "old";
    hub.answer([](const HubRequest& r) -> HubReply {
        if (r.target.ends_with("novo.mp4")) return {200, "NEW"};
        return {404, "{}"};
    });
    EXPECT_EQ(sentenceOf([&] { conta->baixar(hub.url() + "/storage/v1/object/public/b/falta.mp4?x=1", dest); }),
              "Não consegui baixar falta.mp4 do TOVIK Hub.");
    // Three bytes is the length of "old", so the 404 left the contents alone.
    EXPECT_EQ(std::filesystem::file_size(dest), 3u);
    EXPECT_FALSE(std::filesystem::exists(folder / "v.mp4.partial"));
    conta->baixar(hub.url() + "/storage/v1/object/public/b/novo.mp4", dest);
    std::ifstream in(dest);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "NEW");
    EXPECT_TRUE(hub.requests().back().header("apikey").empty());
    std::filesystem::remove_all(folder);
}

// Unlike the hub calls, tus hands a 409 back instead of throwing, so the caller can act on the
// status. It adds the protocol version header itself, and with nobody signed in it sends no
// authorization.
TEST_F(ContaTest, TusAnswersAnyStatus) {
    hub.answer([](const HubRequest&) { return HubReply{409, "", {{"Upload-Offset", "5"}}}; });
    auto r = conta->tus("PATCH", hub.url() + "/up/1", {{"Upload-Offset", "0"}}, std::string("abc"));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(hub.requests().back().header("tus-resumable"), "1.0.0");
    EXPECT_EQ(hub.requests().back().header("authorization"), "");
}

TEST(UrlRules, OnlyHttpsOrLoopbackHttp) {
    EXPECT_TRUE(urlPermitida("https://hub.exemplo.com/x"));
    EXPECT_TRUE(urlPermitida("http://127.0.0.1:5000/x"));
    EXPECT_TRUE(urlPermitida("http://127.0.0.1"));
    EXPECT_FALSE(urlPermitida("http://hub.exemplo.com/x"));
    // The host must match as a whole: this one merely begins with the loopback address.
    EXPECT_FALSE(urlPermitida("http://127.0.0.1.exemplo.com/x"));
    EXPECT_FALSE(urlPermitida("ftp://127.0.0.1/x"));
    // User info before the host: the request would go to the host after "@".
    EXPECT_FALSE(urlPermitida("http://127.0.0.1:1@host"));
    EXPECT_FALSE(urlPermitida("http://127.0.0.1:1@host/rest/v1"));
    EXPECT_FALSE(urlPermitida("http://127.0.0.1@hub.exemplo.com:80/"));
    // origem keeps scheme and host and drops path and query. It gives nothing when user info is
    // present, even under https.
    EXPECT_EQ(origem("http://127.0.0.1:1@host"), std::nullopt);
    EXPECT_EQ(origem("https://a.b/c?d"), "https://a.b");
    EXPECT_EQ(origem("https://user@a.b/c"), std::nullopt);
    // Each UTF-8 byte is escaped on its own, so "ç" becomes %C3%A7. The slash is escaped too,
    // which keeps the text within one path segment or query value.
    EXPECT_EQ(codificado("a b/ç?&#"), "a%20b%2F%C3%A7%3F%26%23");
}

TEST(UrlRules, AnUnconfiguredBackendIsSaidSoAndPlainHttpIsRefused) {
    Conta::Opcoes o;
    Conta conta(o);
    EXPECT_EQ(sentenceOf([&] { conta.pedir("x", Json::object(), false); }),
              "O TOVIK Hub não está configurado nesta versão.");
    o.settings.hub = "http://hub.exemplo.com";
    Conta plain(o);
    EXPECT_EQ(sentenceOf([&] { plain.pedir("x", Json::object(), false); }), "O endereço do TOVIK Hub precisa ser https.");
}

TEST_F(ContaTest, AUserInfoAddressSendsNothingInTheClear) {
    // "localhost" reaches the fake backend too, so only the rule stops it.
    auto port = hub.url().substr(hub.url().rfind(':'));
    Conta::Opcoes o;
    o.settings.hub = "http://127.0.0.1:1@localhost" + port;
    o.settings.chave = kChavePublica;
    Conta disguised(o);
    EXPECT_EQ(sentenceOf([&] { disguised.entrar("ana@exemplo.com", "segredo"); }),
              "O endereço do TOVIK Hub precisa ser https.");
    // The refusal has to come before the connection, because the request would carry the e-mail
    // and password.
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
}  // namespace tovik::online
