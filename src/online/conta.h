#pragma once
// The one client of the maker's backend ("TOVIK Hub") and the signed-in
// account session it holds. Every call blocks (run it on a worker thread) and
// throws TovikError with the sentence the user sees; the class is safe to
// share between threads.
//
// What never leaves this class: the password, the tokens, the "apikey" and
// any signature header are sent only in requests, never logged or put in an
// error's detail. The refresh token is kept by the keychain; with no keychain
// it lives in memory for this run only (and `aviso()` says so), never in a
// plain file. The access token is kept in memory only.
#include "document/fields.h"
#include "document/json_fwd.h"
#include "platform/http/http.h"
#include "platform/listeners/listener_list.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tovik {
class Defaults;
namespace secrets {
class Store;
}
}  // namespace tovik

namespace tovik::online {

// Where the backend lives, from the deployment's settings. `hub` and `site`
// are https origins (no path); plain http is accepted only for 127.0.0.1,
// which tests use. `chave` is the public anonymous key, never a service key.
struct HubSettings {
    std::string hub;
    std::string site;
    std::string chave;
    // Base64 of the raw 32-byte Ed25519 key that signs update packages.
    std::string chaveAtualizacao;

    // Settings "hub/url", "hub/site", "hub/chave", "atualizacao/chavePublica",
    // each overridden by MERVEX_HUB_URL, MERVEX_SITE_URL, MERVEX_HUB_KEY,
    // MERVEX_UPDATE_KEY.
    static HubSettings from(const Defaults& defaults);
    bool configurado() const { return !hub.empty() && !chave.empty(); }
};

// Whether `url` may be requested: https, or http to 127.0.0.1 only.
bool urlPermitida(std::string_view url);
// The origin of an https (or loopback http) URL with no path, or nothing.
std::optional<std::string> origem(std::string_view url);
// `text` percent-encoded as one query value or path segment (RFC 3986
// unreserved characters kept).
std::string codificado(std::string_view text);

// Who is signed in, as the backend last confirmed it.
struct Estado {
    std::string id;
    std::string email;
    std::optional<std::string> nome;
    bool admin = false;
    double conferido = 0;  // seconds since 1 January 2001 UTC

    friend bool operator==(const Estado&, const Estado&) = default;
    static constexpr auto fields() {
        using R = Estado;
        using coding::field;
        return std::tuple{field("id", &R::id), field("email", &R::email), field("nome", &R::nome),
                          field("admin", &R::admin), field("conferido", &R::conferido)};
    }
};
std::string codificarEstado(const Estado& estado);
std::optional<Estado> decodificarEstado(std::string_view json);

class Conta {
public:
    using Headers = std::map<std::string, std::string>;

    struct Opcoes {
        HubSettings settings;
        std::shared_ptr<secrets::Store> chaveiro;
        // The keychain service of the refresh token.
        std::string chaves = "br.com.tovik.mervex.conta";
        // The cached account state ("contaTOVIK"): read, write, remove.
        std::function<std::optional<std::string>()> lerGuardado;
        std::function<void(const std::optional<std::string>&)> guardar;
        // Unix time in seconds; the system clock when empty.
        std::function<double()> agora;
        // Sends one exchange; http::send when empty (tests count requests).
        std::function<http::Response(const http::Request&)> enviar;
    };

    explicit Conta(Opcoes opcoes);
    ~Conta();
    Conta(const Conta&) = delete;
    Conta& operator=(const Conta&) = delete;

    // The application's instance over the user's settings and keychain.
    static Conta& shared();

    // --- Backend client ---
    // POST of a JSON object that answers a JSON object (sign-in, refresh,
    // remote procedures); an answer that is not an object is an empty one.
    Json pedir(const std::string& caminho, const Json& corpo, bool comToken);
    // Any authenticated request; the answer parsed as JSON (fragments too),
    // nothing when empty or not JSON. A file body wins over a JSON body.
    std::optional<Json> hub(const std::string& metodo, const std::string& caminho, const Json* json = nullptr,
                            const std::optional<std::filesystem::path>& arquivo = std::nullopt,
                            const std::optional<std::string>& tipo = std::nullopt, const Headers& cabecalhos = {},
                            double tempo = 60);
    // A valid access token, renewing it (one renewal at a time) when it
    // expires within a minute.
    std::string token();
    // One request of a tus upload; any status is returned. The parts of one
    // upload pass the same `sessao`, which keeps their connection open.
    http::Response tus(const std::string& metodo, const std::string& url, const Headers& cabecalhos,
                       const std::optional<std::string>& corpo, const std::atomic<bool>* cancelar = nullptr,
                       http::Session* sessao = nullptr);
    // A plain download of a public URL into `destino` (replaced on success,
    // untouched on failure or when `cancelar` is set meanwhile).
    void baixar(const std::string& url, const std::filesystem::path& destino, const std::atomic<bool>* cancelar = nullptr);
    // The backend path resolved against the base URL.
    std::string resolvido(const std::string& caminho) const;
    const HubSettings& settings() const { return opcoes_.settings; }

    // --- Account session ---
    bool entrou() const;
    std::optional<Estado> estado() const;
    bool conferindo() const;
    // A notice for the user about the session (the keychain is missing, so
    // the session lasts until the program closes), or nothing.
    std::optional<std::string> aviso() const;
    void entrar(const std::string& email, const std::string& senha);
    void atualizar();
    void sair();
    void guardarSessao(const Json& resposta);
    std::optional<std::string> lerRefresh() const;
    void guardarRefresh(const std::optional<std::string>& refresh);

    // `ouvinte` is called after the account state, `conferindo` or the
    // notice changed (on the thread that changed it), until `esquecer` with
    // the number returned here.
    int aoMudar(std::function<void()> ouvinte);
    void esquecer(int ouvinte);

private:
    struct Acesso {
        std::string token;
        double expira = 0;
    };
    double agora() const;
    http::Response enviar(const http::Request& request, http::Session* sessao = nullptr) const;
    void avisar();

    Opcoes opcoes_;
    mutable std::mutex mutex_;
    std::mutex renovando_;  // one refresh at a time; the others wait and reuse it
    std::optional<Estado> estado_;
    bool conferindo_ = false;
    std::optional<Acesso> acesso_;
    std::optional<std::string> refreshMemoria_;  // only when the keychain refused
    std::optional<std::string> aviso_;
    ListenerList<> ouvintes_;
};

}  // namespace tovik::online
