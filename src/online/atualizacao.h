#pragma once
// The updater: reads the manifest on the maker's site, offers a newer
// version, and installs it only after the package's SHA-256 matches the
// manifest and its detached Ed25519 signature (the package's URL + ".sig")
// checks against the public key of this build's deployment settings. The
// package is unpacked into a private folder (absolute paths, "..", links and
// special files refused), must carry the identity file "tovik-mervex.json"
// naming this program and the offered version, and replaces the installation
// through a script that runs after the program quits. Blocking; throws
// TovikError. Nothing is left behind on failure.
//
// `instalar` runs the whole hand-over on a thread of its own: download with
// progress, the checks, the swap script started in its own session, and the
// application asked to quit. Its state (`nova`, `instalando`, `progresso`,
// `erro`) is safe to read from any thread; listeners hear every change.
#include "document/fields.h"
#include "platform/http/http.h"
#include "platform/listeners/listener_list.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tovik::online {

struct Versao {
    std::string versao;
    std::string url;
    std::string sha256;
    std::optional<std::string> notas;
    friend bool operator==(const Versao&, const Versao&) = default;

    static constexpr auto fields() {
        using R = Versao;
        using coding::field;
        return std::tuple{field("versao", &R::versao), field("url", &R::url), field("sha256", &R::sha256),
                          field("notas", &R::notas)};
    }
};

// Whether `a` is newer than `b` ("1.10" > "1.9"; "2.0" == "2"; pieces that
// are not numbers count as 0; empty pieces are dropped).
bool maisNova(std::string_view a, std::string_view b);
// The manifest of a JSON text, or nothing when a required key is missing or
// of the wrong kind.
std::optional<Versao> lerManifesto(std::string_view json);

// The identity of this program inside a package.
inline constexpr const char* kIdentidade = "br.com.tovik.mervex";

// How the running program hands over to the new version.
struct Entrega {
    // The installation: the folder that holds "bin/mervex" and the identity
    // file "tovik-mervex.json".
    std::filesystem::path instalacao;
    // The process the swap script waits for.
    long pid = 0;
    // Asks the application to quit; called on the installation's thread.
    std::function<void()> sair;
    // Start the new version once it is in place.
    bool abrir = true;

    // This process, installed where its executable (/proc/self/exe) says.
    static Entrega atual(std::function<void()> sair);
};

class Atualizacao {
public:
    struct Opcoes {
        std::string site;            // the maker's site origin (manifest "downloads/tovik-mervex.json")
        std::string chavePublica;    // base64 of the 32-byte Ed25519 public key; empty: no updates
        std::filesystem::path temporaria = std::filesystem::temp_directory_path();
        std::function<double()> agora;                                  // Unix seconds
        std::function<http::Response(const http::Request&)> enviar;  // http::send when empty
        // The largest package taken, in bytes; a larger one is refused as it
        // arrives, before it is checked.
        std::uintmax_t maiorPacote = std::uintmax_t(1) << 30;
    };

    explicit Atualizacao(Opcoes opcoes);
    // Stops a running installation's download and waits for it.
    ~Atualizacao();
    Atualizacao(const Atualizacao&) = delete;
    Atualizacao& operator=(const Atualizacao&) = delete;

    // The application's updater, over the deployment settings.
    static Atualizacao& shared();
    // The running version ("0.1"), "0" when the build has none.
    static std::string atual();

    // Reads the manifest unless one was read in the last 30 minutes (`agora`
    // forces it); a failure changes nothing. Returns what is on offer.
    std::optional<Versao> conferir(bool agora, const std::string& versaoAtual);
    std::optional<Versao> nova() const;
    // Why this build cannot update, or nothing.
    std::optional<std::string> indisponivel() const;

    // Starts installing what is on offer and returns at once: false when
    // nothing is on offer or an installation runs. A build without a key, or
    // an installation that cannot be replaced, only sets `erro`, before any
    // download. Otherwise `instalando` says "Baixando a versão …", then
    // "Conferindo a versão …";
    // once the checked version is ready the swap script is started and
    // `entrega.sair` called. A failure lands in `erro`; `instalando` ends
    // empty in every case and the offer stays.
    bool instalar(Entrega entrega);
    // Waits for a running installation to end.
    void aguardar();
    std::optional<std::string> instalando() const;
    // The share of the package downloaded, while downloading with a known size.
    std::optional<double> progresso() const;
    std::optional<std::string> erro() const;
    // `ouvinte` is called (on the thread that made the change) after any of
    // the above changed, until `esquecer` with the number returned.
    int aoMudar(std::function<void()> ouvinte);
    void esquecer(int ouvinte);

    // What a download reports.
    struct Andamento {
        std::function<void(double)> baixando;  // share of the package received
        std::function<void()> conferindo;      // received; the checks begin
    };
    // Downloads and checks the offered package and returns the folder that
    // holds the new installation (a private folder in the temporary one).
    std::filesystem::path baixarEConferir(const Versao& versao, const Andamento& andamento = {});
    // The checked package `zip` with its detached `assinatura`: the unpacked
    // installation folder.
    std::filesystem::path preparar(const std::filesystem::path& zip, const std::string& assinatura,
                                   const Versao& versao) const;

    // Whether `instalacao` may be replaced: not owned by a distribution
    // package (a system folder, or a path the lists in `pacotes` name), an
    // installation of this program (its identity file), writable by this
    // user. The reason when not.
    static std::optional<std::string> naoPodeTrocar(const std::filesystem::path& instalacao,
                                                    const std::filesystem::path& pacotes = "/var/lib/dpkg/info");
    // Writes the swap script (mode 0700, in a private folder of its own) that
    // waits for `pid` to end, puts `nova` in place of `instalacao` (the old
    // one set aside and restored on failure) and removes the unpacked folder
    // and itself. Returns the script's path.
    std::filesystem::path escreverTroca(const std::filesystem::path& instalacao, const std::filesystem::path& nova,
                                        long pid, bool abrir) const;

    // Starts `script` with /bin/sh in a session of its own, not waited for.
    static void iniciarTroca(const std::filesystem::path& script);

private:
    http::Response enviar(const http::Request& r) const;
    void instalarAgora(const Versao& versao, const Entrega& entrega);
    void mudar(const std::function<void()>& change);

    Opcoes opcoes_;
    double conferidoEm_ = -1e18;
    mutable std::mutex mutex_;
    std::optional<Versao> nova_;
    std::optional<std::string> instalando_;
    std::optional<double> progresso_;
    std::optional<std::string> erro_;
    ListenerList<> ouvintes_;
    std::atomic<bool> cancelar_{false};
    std::atomic<bool> ocupado_{false};  // an installation is starting or running
    std::thread trabalho_;
};

// A path quoted for the shell: in single quotes, each single quote written '\''.
std::string aspas(const std::string& text);

}  // namespace tovik::online
