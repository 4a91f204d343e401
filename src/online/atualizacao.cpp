/*
 * Checks a site's manifest for a newer version, then downloads, verifies and swaps it in.
 * `conferir` stores the offer in `nova_`, and `instalar` takes it from there to a worker thread
 * running `instalarAgora`. That thread goes through `baixarEConferir` and `preparar` to an
 * unpacked folder, then `escreverTroca` and `iniciarTroca` hand the replacement to a shell script
 * that waits for this process to end. State shown to callers is guarded by `mutex_` and changed
 * through `mudar`, which notifies listeners after unlocking. Steps report failure by throwing
 * TovikError, which `instalarAgora` turns into `erro_`.
 */
#include "online/atualizacao.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "online/conta.h"
#include "online/digest.h"
#include "platform/archive/archive.h"
#include "platform/encoding/base64.h"
#include "platform/temporary/private_folder.h"

#include "platform/defaults/defaults.h"

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

// POSIX leaves this declaration to the program. `iniciarTroca` passes it on, so the script, and
// the new version it opens, inherit this process's environment.
extern char** environ;

namespace tovik::online {

namespace {

const char* const kNaoConfere = "O arquivo baixado não confere. Tente de novo.";

// A key or signature file may end its base64 with a line break.
std::optional<std::string> base64Decodificado(std::string_view text) {
    // Line breaks are dropped wherever they stand, so base64 wrapped over several lines decodes
    // too.
    std::string oneLine;
    for (char c : text)
        if (c != '\n' && c != '\r') oneLine += c;
    return base64::decoded(oneLine);
}

// The cast to unsigned char is required: std::tolower is undefined for negative values other than
// EOF, which a plain char above 127 can be.
std::string lowered(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Gives what follows "://" in the URL's origin, in lower case so that two spellings of a host
// compare equal. A URL without an origin gives an empty text, and two such URLs would compare
// equal, so callers must test `origem` themselves.
std::string hostDe(std::string_view url) {
    auto o = origem(url);
    return o ? lowered(o->substr(o->find("://") + 3)) : std::string();
}

bool assinado(const std::string& pacote, const std::string& assinatura, const std::string& chave) {
    // The sizes are checked first because the calls below read exactly 32 and 64 bytes from these
    // buffers, whatever the strings hold.
    if (chave.size() != 32 || assinatura.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(chave.data()), 32),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so OpenSSL wants a null digest here and the whole message in a
    // single EVP_DigestVerify call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match; OpenSSL returns 0 for a wrong signature and may return a negative
    // number for other errors, so a plain truth test would accept those.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(assinatura.data()), 64,
                            reinterpret_cast<const unsigned char*>(pacote.data()), pacote.size()) == 1;
}

// The file a package of this program carries at its top: who it is and
// which version; the installed one is checked by its name alone.
struct IdentidadeDoPacote {
    std::string identificador;
    std::string versao;
    static constexpr auto fields() {
        return std::tuple{coding::field("identificador", &IdentidadeDoPacote::identificador),
                          coding::field("versao", &IdentidadeDoPacote::versao)};
    }
};
struct MarcaDoPacote {
    std::string identificador;
    static constexpr auto fields() { return std::tuple{coding::field("identificador", &MarcaDoPacote::identificador)}; }
};

std::string lerTudo(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TovikError("Não consegui ler a versão nova.", file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder only this user can enter, made fresh under `parent`.
PrivateFolder pastaPrivada(const std::filesystem::path& parent, const std::string& prefix) {
    // Keeps the technical detail but replaces the message with one that fits an update, since
    // `instalarAgora` shows the message to the user.
    try {
        return PrivateFolder(parent, prefix);
    } catch (const TovikError& e) {
        throw TovikError("Não consegui preparar a versão nova.", e.detail());
    }
}

// Far more than the application takes unpacked; a package that would
// unpack past it is not one of ours.
constexpr std::uintmax_t kMaiorPacoteAberto = std::uintmax_t(2) << 30;
// A package's signature: 64 bytes, or their base64 with room for a line break.
constexpr std::uintmax_t kMaiorAssinatura = 1024;

// Turns each kind of unpacking failure into a message of the updater. `unwritable` leaves the
// switch and shares the general message after it. The size limit applies to the unpacked bytes,
// which a small zip can exceed many times over.
void desempacotar(const std::filesystem::path& zip, const std::filesystem::path& folder) {
    try {
        archive::unpackZip(zip, folder, kMaiorPacoteAberto);
    } catch (const archive::UnpackError& e) {
        switch (e.kind()) {
        case archive::UnpackError::Kind::unreadable:
            throw TovikError("O pacote da versão nova não abre.", e.detail());
        case archive::UnpackError::Kind::refused:
            throw TovikError("O pacote da versão nova tem um caminho recusado.", e.detail());
        case archive::UnpackError::Kind::unwritable:
            break;
        }
        throw TovikError("Não consegui preparar a versão nova.", e.detail());
    }
}

// Removes what it holds unless released.
struct Limpeza {
    std::vector<std::filesystem::path> paths;
    ~Limpeza() {
        // The error_code form keeps remove_all from throwing on file system errors; an exception
        // leaving a destructor would end the program.
        std::error_code ec;
        for (const auto& p : paths) std::filesystem::remove_all(p, ec);
    }
};

}  // namespace

// Splits both versions at the dots and lets the first differing piece decide. For "1.10" and "1.9"
// the first pieces match, then "10" is longer than "9", so the result is true. For "2.0" and "2"
// the "0" shrinks to an empty piece, equal to the missing one, so neither is newer.
bool maisNova(std::string_view a, std::string_view b) {
    // Pieces stay digit texts without leading zeros, compared by length and
    // then by digit, so a piece of any length compares exactly and none is
    // ever converted to a machine integer.
    auto pieces = [](std::string_view v) {
        std::vector<std::string_view> out;
        std::size_t start = 0;
        // `<=` lets a text ending in a dot take one more turn with an empty piece, which is
        // dropped; substr accepts a start equal to the size.
        while (start <= v.size()) {
            auto dot = v.find('.', start);
            auto piece = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
            if (!piece.empty()) {
                bool digits = std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
                // One foreign character voids the whole piece: "1.2-beta" becomes "1" and an empty
                // piece, and so compares equal to "1.0".
                if (!digits) piece = {};  // not a number: 0
                while (!piece.empty() && piece.front() == '0') piece.remove_prefix(1);
                // A zero is kept as an empty piece to hold its position: "1.0.3" gives three
                // pieces, while "1..3" gives two.
                out.push_back(piece);
            }
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
        return out;
    };
    auto x = pieces(a), y = pieces(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        std::string_view p = i < x.size() ? x[i] : std::string_view(), q = i < y.size() ? y[i] : std::string_view();
        // Without leading zeros the longer piece is the larger number; at equal length, text order
        // is numeric order.
        if (p.size() != q.size()) return p.size() > q.size();
        if (p != q) return p > q;
    }
    return false;
}

std::optional<Versao> lerManifesto(std::string_view text) {
    auto j = answerJson(text);
    return j ? maybeFromAnswer<Versao>(*j) : std::nullopt;
}

// Inside single quotes the shell expands nothing, so spaces, `$` and backslashes pass unchanged. A
// single quote must close the quoting, add an escaped quote and open it again: it's becomes
// 'it'\''s'.
std::string aspas(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

Atualizacao::Atualizacao(Opcoes opcoes) : opcoes_(std::move(opcoes)) {}

// Every request of the updater goes through here. The address is checked before the sender is
// chosen, so a sender given in the options gets no refused address either.
http::Response Atualizacao::enviar(const http::Request& r) const {
    if (!urlPermitida(r.url))
        throw TovikError("O endereço da versão nova não é do TOVIK Hub.", "endereço de atualização sem https recusado");
    return opcoes_.enviar ? opcoes_.enviar(r) : http::send(r);
}

std::optional<std::string> Atualizacao::indisponivel() const {
    // Decoding and measuring the key here is what lets `preparar` use the decoded key without
    // testing it again.
    auto key = base64Decodificado(opcoes_.chavePublica);
    if (opcoes_.site.empty() || !key || key->size() != 32) return "As atualizações não estão disponíveis nesta versão.";
    return std::nullopt;
}

// Asks the site at most once per half hour unless `agora` is set, and answers from `nova_`
// otherwise. Failures of any kind, including a status other than 200 or an unreadable manifest,
// keep the earlier offer.
std::optional<Versao> Atualizacao::conferir(bool agora, const std::string& versaoAtual) {
    double now = opcoes_.agora ? opcoes_.agora()
                               : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    {
        std::lock_guard lock(mutex_);
        // Returns the field directly: `nova()` would lock `mutex_` a second time on this thread,
        // which a std::mutex does not allow.
        if (!agora && now - conferidoEm_ <= 1800) return nova_;
        // The time is noted before the request, so attempts count even when they fail, and a
        // second caller arriving during the request does not send another. The starting value of
        // -1e18 lets the first call through.
        conferidoEm_ = now;
    }
    if (opcoes_.site.empty()) return nova();
    try {
        http::Request r;
        r.url = opcoes_.site + "/downloads/tovik-mervex.json";
        r.timeout = 60;
        auto response = enviar(r);
        if (response.status != 200) return nova();
        auto v = lerManifesto(response.body);
        if (!v) return nova();
        // Stays empty when the manifest's version is not newer than the running one, so a
        // successful check also withdraws an earlier offer.
        std::optional<Versao> offer;
        if (maisNova(v->versao, versaoAtual)) offer = *v;
        mudar([&] { nova_ = offer; });
    } catch (const std::exception&) {
        // A check that fails changes nothing and says nothing.
    }
    return nova();
}

// Takes the lock and returns a copy, like the three readers below; none of them may be called from
// inside a change passed to `mudar`.
std::optional<Versao> Atualizacao::nova() const {
    std::lock_guard lock(mutex_);
    return nova_;
}

std::optional<std::string> Atualizacao::instalando() const {
    std::lock_guard lock(mutex_);
    return instalando_;
}

std::optional<double> Atualizacao::progresso() const {
    std::lock_guard lock(mutex_);
    return progresso_;
}

std::optional<std::string> Atualizacao::erro() const {
    std::lock_guard lock(mutex_);
    return erro_;
}

int Atualizacao::aoMudar(std::function<void()> ouvinte) { return ouvintes_.add(std::move(ouvinte)); }

void Atualizacao::esquecer(int ouvinte) { ouvintes_.remove(ouvinte); }

// Applies a change under the lock and notifies after releasing it. Listeners usually read the
// state back, and those readers lock the same mutex, so notifying inside the block would deadlock.
// `change` itself must stay short and touch the fields directly.
void Atualizacao::mudar(const std::function<void()>& change) {
    {
        std::lock_guard lock(mutex_);
        change();
    }
    ouvintes_.notify();
}

Atualizacao::~Atualizacao() {
    // The flag comes before the join so that a running download can stop early instead of being
    // waited out. The join must happen here, while the members the thread uses still exist;
    // destroying a joinable std::thread would end the program.
    cancelar_ = true;
    if (trabalho_.joinable()) trabalho_.join();
}

Atualizacao& Atualizacao::shared() {
    // Built on the first call, once even with several threads calling, so settings changed later
    // do not reach this instance.
    static Atualizacao atualizacao([] {
        HubSettings settings = HubSettings::from(Defaults());
        Opcoes o;
        o.site = settings.site;
        o.chavePublica = settings.chaveAtualizacao;
        return o;
    }());
    return atualizacao;
}

std::string Atualizacao::atual() {
#ifdef MERVEX_VERSION
    return MERVEX_VERSION;
#else
    // With "0" as the running version, an offer with any piece above zero counts as newer.
    return "0";
#endif
}

Entrega Entrega::atual(std::function<void()> sair) {
    Entrega e;
    std::error_code ec;
    // The kernel's link gives the real path of the executable. "/opt/mervex/bin/mervex" leads to
    // "/opt/mervex". If it cannot be read, `instalacao` stays empty and `naoPodeTrocar` refuses
    // it.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // "<installation>/bin/mervex"; anything else fails the installation checks.
    if (!ec) e.instalacao = exe.parent_path().filename() == "bin" ? exe.parent_path().parent_path() : exe.parent_path();
    e.pid = long(getpid());
    e.sair = std::move(sair);
    return e;
}

bool Atualizacao::instalar(Entrega entrega) {
    std::optional<Versao> versao = nova();
    // The order matters: with nothing on offer, `ocupado_` is left untouched. The exchange sets
    // and tests the flag in one step, so of several simultaneous callers only one goes on.
    if (!versao || ocupado_.exchange(true)) return false;
    // A finished thread stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    if (trabalho_.joinable()) trabalho_.join();  // the last one has ended
    // The thread gets its own copies of the version and the hand-over, because the caller's may be
    // gone, and `nova_` replaced, while it works.
    trabalho_ = std::thread([this, v = *versao, e = std::move(entrega)] { instalarAgora(v, e); });
    return true;
}

void Atualizacao::aguardar() {
    if (trabalho_.joinable()) trabalho_.join();
}

void Atualizacao::instalarAgora(const Versao& versao, const Entrega& entrega) {
    // Refused before anything is downloaded or shown as running (reading the
    // package lists takes a moment, hence here and not in `instalar`).
    std::optional<std::string> why = indisponivel();
    if (!why) why = naoPodeTrocar(entrega.instalacao);
    if (why) {
        mudar([&] { erro_ = why; });
        // Cleared after the notification: listeners run on this thread, and an `instalar` called
        // from one must be turned away rather than try to join the thread it runs on.
        ocupado_ = false;
        return;
    }
    mudar([&] {
        erro_.reset();
        progresso_.reset();
        instalando_ = "Baixando a versão " + versao.versao + "…";
    });
    try {
        Andamento andamento;
        // Limits notifications to one per whole percent: shares 0.421 and 0.429 both give 42, so
        // the second is skipped. Starting at -1 lets 0 percent through.
        int shown = -1;
        andamento.baixando = [&](double share) {
            int percent = int(share * 100);
            if (percent == shown) return;
            shown = percent;
            mudar([&] { progresso_ = share; });
        };
        andamento.conferindo = [&] {
            mudar([&] {
                // The checks have no measurable share, so the download's last value is removed
                // instead of standing still.
                progresso_.reset();
                instalando_ = "Conferindo a versão " + versao.versao + "…";
            });
        };
        auto pasta = baixarEConferir(versao, andamento);
        // From here until the script has started, an exception removes the unpacked folder, and
        // the script's folder once it is added below.
        Limpeza limpeza{{pasta}};
        auto script = escreverTroca(entrega.instalacao, pasta, entrega.pid, entrega.abrir);
        limpeza.paths.push_back(script.parent_path());
        iniciarTroca(script);
        // Must follow a successful start and come before this scope ends: the script still copies
        // from these folders after the process quits, and the cleanup would delete them first.
        limpeza.paths.clear();  // the script owns them now
        if (entrega.sair) entrega.sair();
    } catch (const std::exception& e) {
        std::string text = e.what();
        mudar([&] { erro_ = text; });
    }
    mudar([&] {
        instalando_.reset();
        progresso_.reset();
    });
    // Falls last, after the closing notification, for the same reason as in the refusal above.
    ocupado_ = false;
}

// Returns once the launching shell has ended. Its exit status tells that the background start went
// through, not how the script itself fares.
void Atualizacao::iniciarTroca(const std::filesystem::path& script) {
    // A shell in a session of its own starts the script in the background and
    // ends at once: the script outlives this process and is nobody's zombie.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    std::string path = script.string();
    // The script's path travels as an argument and reaches the command as "$0", so the shell never
    // parses it and needs no quoting for it. The redirections detach the script from this
    // program's input and output.
    std::vector<char*> argv{const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                            const_cast<char*>("/bin/sh \"$0\" </dev/null >/dev/null 2>&1 &"), path.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    // posix_spawn returns its error number instead of setting errno, hence strerror on `rc`.
    if (rc != 0) throw TovikError("Não consegui começar a troca de versão.", std::string("posix_spawn: ") + std::strerror(rc));
    int status = 0;
    // Collects the launching shell so that it leaves no zombie; a signal that interrupts the wait
    // only repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw TovikError("Não consegui começar a troca de versão.", "o shell de início falhou");
}

std::filesystem::path Atualizacao::baixarEConferir(const Versao& versao, const Andamento& andamento) {
    if (auto why = indisponivel()) throw TovikError(*why, "esta versão não tem a chave de atualização");
    // The package must come from the host that serves the manifest. Testing `origem` first keeps a
    // URL without an origin from passing as an empty host equal to another empty one.
    if (!origem(versao.url) || hostDe(versao.url) != hostDe(opcoes_.site) ||
        (!versao.url.starts_with("https://") && !opcoes_.site.starts_with("http://127.0.0.1")))
        throw TovikError("O endereço da versão nova não é do TOVIK Hub.",
                         "endereço do pacote fora do servidor do manifesto");
    // The package goes straight into a file of a private folder, never whole
    // into memory on the way, and no larger than an app's package can be; the
    // signature is 64 bytes or their base64.
    auto folder = pastaPrivada(opcoes_.temporaria, "darivuvazar-pacote-");
    auto zip = folder.path() / "pacote.zip";
    // Fetches one address with its own size limit: into `file` when one is given, otherwise into
    // the returned body. The package uses the first way and the signature the second.
    auto get = [&](const std::string& url, std::uintmax_t largest, std::optional<std::filesystem::path> file) {
        http::Request r;
        r.url = url;
        r.timeout = 1800;
        // A whole package may take long; a silence may not.
        r.stallTimeout = http::peerStall();
        // Points at the flag the destructor sets, which is how closing the program interrupts a
        // download.
        r.cancel = &cancelar_;
        r.maxBytes = largest;
        r.saveTo = std::move(file);
        if (r.saveTo && andamento.baixando)
            r.progress = [&](std::int64_t received, std::int64_t total) {
                // A server may leave the size out; without a positive total there is no share to
                // report and the division would be meaningless.
                if (total > 0) andamento.baixando(double(received) / double(total));
            };
        http::Response response;
        try {
            response = enviar(r);
        } catch (const http::TransportError& error) {
            // Only the size limit gets a message of its own; other transport errors travel on
            // unchanged.
            if (error.kind() != http::TransportError::Kind::tooLarge) throw;
            throw TovikError("A versão nova oferecida é maior do que um pacote do app pode ser.", error.detail());
        }
        // Redirects are never followed: the package comes from this address or not at all.
        if (response.status != 200) throw TovikError("Não consegui baixar a versão nova.", "HTTP " + std::to_string(response.status));
        return response.body;
    };
    get(versao.url, opcoes_.maiorPacote, zip);
    std::string assinatura = get(versao.url + ".sig", kMaiorAssinatura, std::nullopt);
    if (andamento.conferindo) andamento.conferindo();
    // `preparar` reads the zip while `folder` is still in scope and returns a different folder, so
    // the result does not depend on the download's.
    return preparar(zip, assinatura, versao);
}

// The checks run from the raw bytes inward: digest, signature, unpacking, identity. Unpacking
// waits until the signature has matched, so the archive reader does not see bytes the key has not
// vouched for. The whole package is held in memory for the first two checks.
std::filesystem::path Atualizacao::preparar(const std::filesystem::path& zip, const std::string& assinaturaDada,
                                            const Versao& versao) const {
    if (auto why = indisponivel()) throw TovikError(*why, "esta versão não tem a chave de atualização");
    std::string pacote = lerTudo(zip);
    // The manifest may write its digest in capitals, so its side is lowered before comparing.
    if (sha256(std::string_view(pacote)) != lowered(versao.sha256))
        throw TovikError("O arquivo baixado não confere (sha256). Tente de novo.", "o resumo não confere");
    // The signature file holds the 64 bytes, or their base64.
    std::string assinatura = assinaturaDada;
    // The base64 of 64 bytes takes 88 characters, so a length of 64 is read as the raw form. A
    // text that does not decode becomes empty, which `assinado` refuses by its size.
    if (assinatura.size() != 64) assinatura = base64Decodificado(assinaturaDada).value_or("");
    if (!assinado(pacote, assinatura, *base64Decodificado(opcoes_.chavePublica)))
        throw TovikError(kNaoConfere, "a assinatura Ed25519 não confere");

    auto folder = pastaPrivada(opcoes_.temporaria, "darivuvazar-atualizacao-");
    desempacotar(zip, folder.path());
    auto identity = folder.path() / "tovik-mervex.json";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(identity, ec))
        throw TovikError("O pacote da versão nova veio sem o app.", "sem arquivo de identidade");
    auto j = answerJson(lerTudo(identity));
    auto dada = j ? maybeFromAnswer<IdentidadeDoPacote>(*j) : std::nullopt;
    // The version must be the offered one exactly, so a correctly signed package of another
    // version is refused as well.
    if (!dada || dada->identificador != kIdentidade || dada->versao != versao.versao)
        throw TovikError("O pacote baixado não é o TOVIK Mervex " + versao.versao + ".", "a identidade não confere");
    // Passes the folder to the caller, which must remove it; in `instalarAgora` that falls to
    // `Limpeza` and then to the script.
    return folder.release();
}

// Gives the first reason found against replacing the folder, going from system locations and
// package lists to the identity file and the write permissions.
std::optional<std::string> Atualizacao::naoPodeTrocar(const std::filesystem::path& instalacao,
                                                      const std::filesystem::path& pacotes) {
    const char* const kDoSistema = "Esta instalação é de um pacote do sistema: atualize pelo gerenciador de pacotes.";
    const char* const kNaoENossa =
        "Esta cópia do TOVIK Mervex não veio do pacote do site e não se atualiza sozinha: baixe a versão nova no site.";
    if (instalacao.empty() || !instalacao.is_absolute()) return kNaoENossa;
    std::error_code ec;
    // Follows symbolic links first, so a link elsewhere that leads into /usr is judged by where it
    // points.
    auto real = std::filesystem::weakly_canonical(instalacao, ec);
    if (ec) real = instalacao;
    const std::string text = real.string();
    // The closing slash in each root keeps a folder such as "/usrlocal" from matching "/usr/".
    for (const char* root : {"/usr/", "/bin/", "/sbin/", "/lib/", "/lib64/", "/etc/", "/snap/", "/app/", "/nix/store/"})
        if (text.starts_with(root)) return kDoSistema;
    // A package installed elsewhere (/opt) still names its files in its list.
    if (!text.empty())
        for (const auto& entry : std::filesystem::directory_iterator(pacotes, ec)) {
            if (entry.path().extension() != ".list") continue;
            std::ifstream list(entry.path());
            // A line counts when it names the folder or something below it. For "/opt/mervex" the
            // line "/opt/mervex/bin/mervex" matches, but "/opt/mervex2" does not, because the next
            // character must be a slash.
            for (std::string line; std::getline(list, line);)
                if (line == text || (line.starts_with(text) && line.size() > text.size() && line[text.size()] == '/'))
                    return kDoSistema;
        }
    // Only a folder this program's package made is ever moved aside.
    std::ifstream marca(real / "tovik-mervex.json", std::ios::binary);
    auto identity = answerJson(std::string(std::istreambuf_iterator<char>(marca), {}));
    auto dono = identity ? maybeFromAnswer<MarcaDoPacote>(*identity) : std::nullopt;
    if (!dono || dono->identificador != kIdentidade) return kNaoENossa;
    // The parent must be writable too: the script renames the installation and creates its
    // replacement there.
    if (access(real.c_str(), W_OK) != 0 || access(real.parent_path().c_str(), W_OK) != 0)
        return "Sem permissão para gravar na pasta do TOVIK Mervex (" + text +
               "): atualize com o usuário que a instalou.";
    return std::nullopt;
}

// The script polls with `kill -0`, which only tests whether the process exists, and gives up after
// about 600 waits of 0.2 seconds, two minutes, with the installation untouched. Then it moves the
// old folder aside and copies the new one in. A failed copy is deleted and the old folder moved
// back, so the start that follows opens whichever version is in place.
std::filesystem::path Atualizacao::escreverTroca(const std::filesystem::path& instalacao,
                                                 const std::filesystem::path& nova, long pid, bool abrir) const {
    auto pasta = pastaPrivada(opcoes_.temporaria, "darivuvazar-trocar-");
    const auto& folder = pasta.path();
    auto script = folder / "trocar.sh";
    // "/opt/mervex" is set aside as "/opt/mervex.antigo", beside the original. The script deletes
    // a leftover of that name first, since `mv` onto an existing folder would move the
    // installation inside it.
    const std::string A = aspas(instalacao.string()), B = aspas(nova.string()), D = aspas(nova.string()),
                      F = aspas(folder.string()), old = aspas(instalacao.string() + ".antigo");
    // The copy comes from a private 0700 folder: the installation keeps its
    // own folder's mode.
    std::string text = "#!/bin/sh\n"
                       "n=0\n"
                       "while kill -0 " + std::to_string(pid) + " 2>/dev/null; do n=$((n+1)); [ $n -gt 600 ] && exit 1; sleep 0.2; done\n"
                       "rm -rf " + old + "\n"
                       "mv " + A + " " + old + " || exit 1\n"
                       "if cp -a " + B + " " + A + "; then chmod --reference=" + old + " " + A + "; rm -rf " + old + "; else rm -rf " + A + "; mv " + old + " " + A + "; fi\n" +
                       (abrir ? "setsid " + aspas((instalacao / "bin" / "mervex").string()) + " >/dev/null 2>&1 &" : std::string()) + "\n"
                       "rm -rf " + D + " " + F;
    {
        // The block closes the file before the script is handed on; the flush brings a full disk
        // to light here rather than leaving a script cut short.
        std::ofstream out(script, std::ios::binary);
        out << text;
        if (!out.flush()) throw TovikError("Não consegui preparar a troca de versão.", script.string());
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    pasta.release();  // the caller's cleanup, then the script, remove it
    return script;
}

}  // namespace tovik::online
