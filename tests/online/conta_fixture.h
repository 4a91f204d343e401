#pragma once
// A Conta wired to a fake backend, an in-memory keychain, a cached state in a
// string and a clock the test moves.
#include "fake_hub.h"
#include "online/conta.h"
#include "platform/secrets/secrets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace tovik::online {

// A 169-character public key of the shape the backend hands out.
inline const std::string kChavePublica =
    std::string(36, 'a') + "." + std::string(88, 'b') + "." + std::string(43, 'c');

class ContaTest : public ::testing::Test {
protected:
    fake::Hub hub;
    std::shared_ptr<secrets::MemorySecrets> chaveiro = std::make_shared<secrets::MemorySecrets>();
    std::optional<std::string> guardado;
    std::atomic<double> relogio{1'800'000'000};
    std::unique_ptr<Conta> conta = nova();

    std::unique_ptr<Conta> nova() {
        Conta::Opcoes o;
        o.settings.hub = hub.url();
        o.settings.chave = kChavePublica;
        o.chaveiro = chaveiro;
        o.lerGuardado = [this] { return guardado; };
        o.guardar = [this](const std::optional<std::string>& s) { guardado = s; };
        o.agora = [this] { return relogio.load(); };
        return std::make_unique<Conta>(std::move(o));
    }

    // Signs in through the fake backend with tokens "A1"/"R1".
    void entrar(int expiresIn = 3600) {
        auto before = hub.requests().size();
        hub.answer([expiresIn](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A1","refresh_token":"R1","expires_in":)" + std::to_string(expiresIn) + "}"};
            if (r.target == "/rest/v1/rpc/mervex_conta")
                return {200, R"({"usuario":{"id":"u-1","email":"ana@exemplo.com","nome":"Ana"},"admin":true})"};
            return {404, "{}"};
        });
        conta->entrar("ana@exemplo.com", "segredo");
        ASSERT_EQ(hub.requests().size(), before + 2);
    }
};

// The sentence of the TovikError that `f` throws, or "" when it throws none.
template <class F>
std::string sentenceOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

}  // namespace tovik::online
