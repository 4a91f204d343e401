// An answer of the backend as each of its clients reads it: the account, the
// cloud box, the client requests and the assistant, Reels, the AI function,
// plus the update manifest and the cached account state read from text. A
// reader fails only with TovikError, whatever the status and the body.
#include "harnesses.h"

#include "document/tovik_error.h"
#include "online/atualizacao.h"
#include "online/box.h"
#include "online/conta.h"
#include "online/equipe.h"
#include "online/funcoes.h"
#include "online/instagram.h"
#include "platform/http/http.h"

#include <string>

namespace tovik::fuzz {

namespace {

template <class F>
void tolerated(F&& f) {
    try {
        f();
    } catch (const TovikError&) {
    }
}

// Signed in with a session and an account, then every request answered
// with `status` and `body`.
void readAll(const std::string& body, long status) {
    bool signedIn = false;
    online::Conta::Opcoes o;
    o.settings.hub = "https://hub.invalid";
    o.settings.chave = "k";
    o.agora = [] { return 1'800'000'000.0; };
    o.enviar = [&](const http::Request& r) {
        http::Response response;
        response.status = 200;
        if (signedIn) {
            response.status = status;
            response.body = body;
        } else if (r.url.find("grant_type=password") != std::string::npos) {
            response.body = R"({"access_token":"A","refresh_token":"R","expires_in":3600})";
        } else {
            response.body = R"({"usuario":{"id":"u-1","email":"ana@exemplo.com"}})";
        }
        return response;
    };
    online::Conta conta(std::move(o));
    conta.entrar("ana@exemplo.com", "segredo");
    require(conta.entrou(), "the fixture signs in");
    signedIn = true;

    namespace ig = online::instagram;
    tolerated([&] { (void)ig::contas(conta, std::nullopt); });
    tolerated([&] { (void)ig::agendados(conta, std::nullopt); });
    tolerated([&] { require(ig::conectar(conta).starts_with("https://"), "the login page is https"); });
    tolerated([&] { (void)ig::agendar(conta, {"c-1", {}, {}}, "legenda", "https://v", std::nullopt, 1.9e9, std::nullopt, std::nullopt); });
    tolerated([&] { ig::cancelar(conta, "p-1", std::nullopt); });
    tolerated([&] {
        for (const auto& item : online::box::listar(conta, "Exportados")) {
            require(item.tamanho >= 0, "a listed size is never negative");
            require(!item.nome.empty() && item.nome.front() != '.', "hidden entries are left out");
        }
    });
    tolerated([&] { (void)online::box::limites(conta); });
    tolerated([&] { (void)online::equipe::abertos(conta); });
    tolerated([&] { (void)online::equipe::perguntar(conta, "oi", std::nullopt); });
    tolerated([&] { (void)online::equipe::resposta(conta, "c-1", "2025-01-01"); });
    tolerated([&] { (void)online::textoIA(conta, "s", "u", 10, 5); });
    tolerated([&] { conta.atualizar(); });
}

}  // namespace

int fuzzHubAnswer(const uint8_t* data, size_t size) {
    const std::string body(text(data, size));
    (void)online::lerManifesto(body);
    if (auto e = online::decodificarEstado(body))
        require(online::decodificarEstado(online::codificarEstado(*e)) == e, "a cached state reads back the same");
    readAll(body, 200);
    readAll(body, 400);
    return 0;
}

}  // namespace tovik::fuzz
