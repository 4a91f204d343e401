#pragma once
// The backend and the maker's site on 127.0.0.1 for the account and updater
// screens: sign-in, the account, the update manifest and a package whose
// digest never matches (so an installation always fails at its checks), an
// updater with a key, and a hand-over into a fake installation with a fake
// quit (the application never really quits in tests).
#include "online/atualizacao.h"
#include "online/conta.h"
#include "online/fake_hub.h"
#include "hub_account.h"
#include "platform/secrets/secrets.h"
#include "ui/shell/update_ui.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace tovik::testing {

struct OnlineScreens {
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    std::shared_ptr<online::Atualizacao> atualizacao;
    std::optional<std::string> nome = "Ana";
    int manifestStatus = 200;
    std::string notas = "Legendas mais rápidas e o DRAV Box no início.";
    int packageDelayMs = 0;
    int quits = 0;

    explicit OnlineScreens(const std::filesystem::path& folder) {
        conta = fake::contaNoHub(hub);
        online::Atualizacao::Opcoes u;
        u.site = hub.url();
        u.chavePublica = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";  // 32 bytes
        u.temporaria = folder / "tmp";
        std::filesystem::create_directories(u.temporaria);
        atualizacao = std::make_shared<online::Atualizacao>(u);
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta")
                return {200, R"({"usuario":{"id":"u-1","email":"ana@exemplo.com")" +
                                 (nome ? R"(,"nome":")" + *nome + "\"" : std::string()) + "}}"};
            if (r.target == "/downloads/tovik-mervex.json")
                return {manifestStatus, R"({"versao":"2.0","url":")" + hub.url() +
                                            R"(/pkg/mervex-2.0.zip","sha256":")" + std::string(64, 'a') +
                                            R"(","notas":")" + notas + "\"}"};
            if (r.target.starts_with("/pkg/")) return {200, "PK", {}, packageDelayMs};
            return {404, "{}"};
        });
        // An installation of ours in the test's folder; quitting only counts.
        auto install = folder / "instalacao";
        std::filesystem::create_directories(install / "bin");
        std::ofstream(install / "tovik-mervex.json") << R"({"identificador":"br.com.tovik.mervex","versao":"0.1"})";
        ui::setAppHandOver([this, install] {
            online::Entrega e;
            e.instalacao = install;
            e.pid = 1;
            e.sair = [this] { ++quits; };
            return e;
        });
    }
    ~OnlineScreens() {
        atualizacao->aguardar();
        ui::setAppHandOver({});
    }
};

}  // namespace tovik::testing
