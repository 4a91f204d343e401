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
#include "platform/http/http.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::online {

struct Versao {
    std::string versao;
    std::string url;
    std::string sha256;
    std::optional<std::string> notas;
    friend bool operator==(const Versao&, const Versao&) = default;
};

// Whether `a` is newer than `b` ("1.10" > "1.9"; "2.0" == "2"; pieces that
// are not numbers count as 0; empty pieces are dropped).
bool maisNova(std::string_view a, std::string_view b);
// The manifest of a JSON text, or nothing when a required key is missing or
// of the wrong kind.
std::optional<Versao> lerManifesto(std::string_view json);

// The identity of this program inside a package.
inline constexpr const char* kIdentidade = "br.com.tovik.mervex";

class Atualizacao {
public:
    struct Opcoes {
        std::string site;            // the maker's site origin (manifest "downloads/tovik-mervex.json")
        std::string chavePublica;    // base64 of the 32-byte Ed25519 public key; empty: no updates
        std::filesystem::path temporaria = std::filesystem::temp_directory_path();
        std::function<double()> agora;                                  // Unix seconds
        std::function<http::Response(const http::Request&)> enviar;  // http::send when empty
    };

    explicit Atualizacao(Opcoes opcoes);

    // Reads the manifest unless one was read in the last 30 minutes (`agora`
    // forces it); a failure changes nothing. Returns what is on offer.
    std::optional<Versao> conferir(bool agora, const std::string& versaoAtual);
    const std::optional<Versao>& nova() const { return nova_; }
    // Why this build cannot update, or nothing.
    std::optional<std::string> indisponivel() const;

    // Downloads and checks the offered package and returns the folder that
    // holds the new installation (a private folder in the temporary one).
    std::filesystem::path baixarEConferir(const Versao& versao);
    // The checked package `zip` with its detached `assinatura`: the unpacked
    // installation folder.
    std::filesystem::path preparar(const std::filesystem::path& zip, const std::string& assinatura,
                                   const Versao& versao) const;

    // Whether `instalacao` may be replaced: writable by this user and not
    // owned by a distribution package. The reason when not.
    static std::optional<std::string> naoPodeTrocar(const std::filesystem::path& instalacao);
    // Writes the swap script (mode 0700, in a private folder of its own) that
    // waits for `pid` to end, puts `nova` in place of `instalacao` (the old
    // one set aside and restored on failure) and removes the unpacked folder
    // and itself. Returns the script's path.
    std::filesystem::path escreverTroca(const std::filesystem::path& instalacao, const std::filesystem::path& nova,
                                        long pid, bool abrir) const;

private:
    http::Response enviar(const http::Request& r) const;
    Opcoes opcoes_;
    double conferidoEm_ = -1e18;
    std::optional<Versao> nova_;
};

// A path quoted for the shell: in single quotes, each single quote written '\''.
std::string aspas(const std::string& text);

}  // namespace tovik::online
