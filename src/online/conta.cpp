/*
 * Keeps the account's session and carries its requests to the backend. Signing in trades a
 * password for two tokens, stores them, and then reads the account with them; later calls take the
 * access token from memory, renewed with the refresh token when it is about to end. JSON calls,
 * upload steps and downloads all pass through one send method that checks the address first.
 * mutex_ guards the session fields and is released before a request, a keychain call or a
 * listener; renovando_ is taken before it and admits one refresh at a time.
 */
#include "online/conta.h"

#include "document/json_coding.h"
#include "document/json_limits.h"
#include "document/tovik_error.h"
#include "platform/defaults/defaults.h"
#include "platform/log/log.h"
#include "platform/secrets/secrets.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tovik::online {

namespace {

constexpr double kDesde2001 = 978307200;  // Unix seconds at 2001-01-01 UTC
const char* const kSessaoAcabou = "A sessão da conta TOVIK acabou: entre de novo.";
const char* const kEntre = "Entre com a sua conta TOVIK.";
const char* const kIlegivel = "O TOVIK Hub mandou uma resposta que não dá para ler.";

bool contem(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Bases are kept without a closing slash because resolvido puts one between base and path.
std::string semBarraFinal(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

// What a refusal of the backend may say, under the names its parts use.
struct Explicacao {
    coding::IfFits<std::string> error_description, msg, message, error;
    static constexpr auto fields() {
        using R = Explicacao;
        using coding::field;
        return std::tuple{field("error_description", &R::error_description), field("msg", &R::msg),
                          field("message", &R::message), field("error", &R::error)};
    }
};
using Chave = coding::IfFits<std::string> Explicacao::*;

// The first of `keys` whose value is a string, cleaned of secrets and cut
// to what a sentence can hold.
std::optional<std::string> mensagem(const Json& answer, std::initializer_list<Chave> keys) {
    // The order of the keys is the priority, and callers differ: pedir looks at
    // "error_description" first and hub at "error". An answer that does not fit gives nothing, and
    // the caller falls back to the status.
    auto e = maybeFromAnswer<Explicacao>(answer);
    if (!e) return std::nullopt;
    for (Chave key : keys)
        if (((*e).*key).value) return diagnosis::redactedStart(*((*e).*key).value, 300);
    return std::nullopt;
}

// A new session; an "expires_in" that is not a whole number is an hour.
struct Sessao {
    std::string access_token;
    std::string refresh_token;
    coding::IfFits<std::int64_t> expires_in;
    static constexpr auto fields() {
        using R = Sessao;
        using coding::field;
        return std::tuple{field("access_token", &R::access_token), field("refresh_token", &R::refresh_token),
                          field("expires_in", &R::expires_in)};
    }
};

// The signed-in account as the backend describes it.
struct UsuarioDoHub {
    std::optional<std::string> id, email, nome;
    static constexpr auto fields() {
        using R = UsuarioDoHub;
        using coding::field;
        return std::tuple{field("id", &R::id), field("email", &R::email), field("nome", &R::nome)};
    }
};
struct ContaDoHub {
    std::optional<UsuarioDoHub> usuario;
    std::optional<bool> admin;
    static constexpr auto fields() {
        return std::tuple{coding::field("usuario", &ContaDoHub::usuario), coding::field("admin", &ContaDoHub::admin)};
    }
};

std::string recusou(long status) { return "O TOVIK Hub recusou (" + std::to_string(status) + ")"; }

// dump throws on text that is not valid UTF-8, as a file name may be; it is turned into the error
// type callers expect.
std::string compacto(const Json& value) {
    try {
        return value.dump();
    } catch (const Json::exception& e) {
        throw TovikError("O pedido ao TOVIK Hub não pôde ser montado.", e.what());
    }
}

// Holds the whole file in memory, which hub needs for its request body. Uploads through tus pass
// one part at a time instead.
std::string lido(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TovikError("Não consegui ler o arquivo " + file.filename().string() + ".", file.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The path of a URL without its query, for names in messages.
std::string ultimoComponente(std::string_view url) {
    // "/a/clip.mp4?token=x" gives "clip.mp4". Cutting the query keeps a signed link's token out of
    // the message.
    url = url.substr(0, url.find_first_of("?#"));
    auto slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace

// --- Settings and URLs ---

HubSettings HubSettings::from(const Defaults& defaults) {
    // A missing setting becomes an empty string. An empty hub is not reported here but by
    // resolvido, when the first path is resolved.
    HubSettings s;
    s.hub = semBarraFinal(defaults.text("hub/url", "MERVEX_HUB_URL").value_or(""));
    s.site = semBarraFinal(defaults.text("hub/site", "MERVEX_SITE_URL").value_or(""));
    s.chave = defaults.text("hub/chave", "MERVEX_HUB_KEY").value_or("");
    s.chaveAtualizacao = defaults.text("atualizacao/chavePublica", "MERVEX_UPDATE_KEY").value_or("");
    return s;
}

bool urlPermitida(std::string_view url) {
    // The http layer's own parser decides, so the host checked here is the
    // host the request goes to ("http://127.0.0.1:1@host" goes to host).
    return http::secureAddress(std::string(url));
}

// Returns scheme, host and port, ending at the first "/", "?" or "#" after "://".
std::optional<std::string> origem(std::string_view url) {
    if (!urlPermitida(url)) return std::nullopt;
    auto start = url.find("://") + 3;
    auto end = url.find_first_of("/?#", start);
    auto host = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Text before an "@" is user information and not the host, so such an address has no origin
    // here.
    if (host.empty() || contem(host, "@")) return std::nullopt;
    return std::string(url.substr(0, start)) + std::string(host);
}

// Works byte by byte, so a UTF-8 "é" becomes "%C3%A9" and a space "%20". A slash is encoded too,
// so whole paths must be split first. The unsigned type keeps both table indexes between 0 and 15.
std::string codificado(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string codificarEstado(const Estado& e) {
    Json j = Json::object();
    j["id"] = e.id;
    j["email"] = e.email;
    // Left out when absent, so that no name and an empty name stay distinct in the saved text.
    if (e.nome) j["nome"] = *e.nome;
    j["admin"] = e.admin;
    j["conferido"] = e.conferido;
    return j.dump();
}

// Text that is not JSON or does not fit gives nothing, which the constructor treats as signed out.
std::optional<Estado> decodificarEstado(std::string_view text) {
    auto j = answerJson(text);
    return j ? maybeFromAnswer<Estado>(*j) : std::nullopt;
}

// --- The client ---

Conta::Conta(Opcoes opcoes) : opcoes_(std::move(opcoes)) {
    // Restores the last known account without a request, so estado can answer at once. The tokens
    // are not read here; token fetches them when first needed.
    if (opcoes_.lerGuardado)
        if (auto text = opcoes_.lerGuardado()) estado_ = decodificarEstado(*text);
}

Conta::~Conta() = default;

Conta& Conta::shared() {
    // A local static is built once, on the first call, even when several threads arrive together.
    static Conta conta([] {
        Opcoes o;
        o.settings = HubSettings::from(Defaults());
        o.chaveiro = secrets::keychain();
        o.lerGuardado = [] { return Defaults().text("contaTOVIK"); };
        // An empty optional, as sair passes, removes the saved account instead of storing an empty
        // text.
        o.guardar = [](const std::optional<std::string>& text) {
            Defaults d;
            if (text) d.setText("contaTOVIK", *text);
            else d.remove("contaTOVIK");
            d.sync();
        };
        return o;
    }());
    return conta;
}

double Conta::agora() const {
    if (opcoes_.agora) return opcoes_.agora();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

http::Response Conta::enviar(const http::Request& request, http::Session* sessao) const {
    // Comes before the replaceable sender, so a substitute is held to the same rule. The refused
    // kind tells the upload loop in box not to retry.
    if (!urlPermitida(request.url))
        throw http::TransportError(http::TransportError::Kind::refused, "O endereço do TOVIK Hub precisa ser https.",
                                   "endereço do servidor sem https recusado");
    // A replaced sender takes the place of the session too, which is then unused.
    if (opcoes_.enviar) return opcoes_.enviar(request);
    return sessao ? sessao->send(request) : http::send(request);
}

// Exactly one slash is placed at the join, whether or not the path begins with one.
std::string Conta::resolvido(const std::string& caminho) const {
    if (opcoes_.settings.hub.empty())
        throw TovikError("O TOVIK Hub não está configurado nesta versão.",
                         "sem endereço base do servidor nas configurações");
    return opcoes_.settings.hub + (caminho.starts_with('/') ? "" : "/") + caminho;
}

// An accepted answer is returned as an object: a list or an unreadable body becomes an empty one.
// Callers that expect a list use hub, which keeps the shape.
Json Conta::pedir(const std::string& caminho, const Json& corpo, bool comToken) {
    http::Request r;
    r.method = "POST";
    r.url = resolvido(caminho);
    r.timeout = 30;
    r.headers = {{"Content-Type", "application/json"}, {"apikey", opcoes_.settings.chave}};
    // Sign-in and refresh pass false. For the refresh this is required: token calls this method
    // while holding renovando_, and asking for a token here would enter token again.
    if (comToken) r.headers.emplace_back("Authorization", "Bearer " + token());
    r.body = compacto(corpo);
    auto response = enviar(r);
    // An accepted answer too large or too deep to read is an error, not an
    // empty answer; a refusal says its status whatever its body.
    const bool aceito = response.status >= 200 && response.status <= 299;
    if (aceito) checkPeerJson(response.body, kIlegivel);
    Json answer = answerJson(response.body).value_or(Json::object());
    if (!answer.is_object()) answer = Json::object();
    if (aceito) return answer;

    auto message = mensagem(answer, {&Explicacao::error_description, &Explicacao::msg, &Explicacao::message,
                                     &Explicacao::error});
    bool refresh = contem(caminho, "refresh_token");
    // A 400 on a refresh means the refresh token is no longer accepted, so the session is cleared.
    // A 401 on another path throws the same sentence but leaves the stored session as it is.
    if (response.status == 401 || (response.status == 400 && refresh)) {
        if (refresh) sair();
        throw TovikError(kSessaoAcabou, "HTTP " + std::to_string(response.status));
    }
    // On the password path a 400 gets a fixed sentence, and the backend's own explanation is not
    // shown.
    if (response.status == 400 && contem(caminho, "grant_type=password"))
        throw TovikError("E-mail ou senha não conferem.", "HTTP 400");
    throw TovikError(recusou(response.status) + (message ? ": " + *message : ""), caminho.substr(0, caminho.find('?')));
}

// Returns the accepted answer in whatever JSON shape it has, or nothing when the body is not JSON,
// so callers must handle both. A file takes precedence over the JSON body when both are given.
std::optional<Json> Conta::hub(const std::string& metodo, const std::string& caminho, const Json* json,
                               const std::optional<std::filesystem::path>& arquivo,
                               const std::optional<std::string>& tipo, const Headers& cabecalhos, double tempo) {
    http::Request r;
    r.method = metodo;
    r.url = resolvido(caminho);
    r.timeout = tempo;
    r.stallTimeout = http::peerStall();  // a silent hub is ended within the stall time
    std::map<std::string, std::string> lower;  // lower-cased name → header, so extras replace
    std::vector<std::pair<std::string, std::string>> headers = {{"apikey", opcoes_.settings.chave}};
    // The body is made before the token is asked for, so a body that cannot
    // be sent sends nothing.
    if (arquivo) r.body = lido(*arquivo);
    else if (json) r.body = compacto(*json);
    headers.emplace_back("Authorization", "Bearer " + token());
    headers.emplace_back("Content-Type", tipo.value_or("application/json"));
    auto lowered = [](std::string s) {
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    for (const auto& [name, value] : cabecalhos) {
        // Header names ignore case, so an extra "content-type" removes the default "Content-Type"
        // before it is added. Without this the request would carry both.
        std::erase_if(headers, [&, key = lowered(name)](const auto& h) { return lowered(h.first) == key; });
        headers.emplace_back(name, value);
    }
    r.headers = std::move(headers);
    auto response = enviar(r);
    const bool aceito = response.status >= 200 && response.status <= 299;
    if (aceito) checkPeerJson(response.body, kIlegivel);
    std::optional<Json> answer = answerJson(response.body);
    if (aceito) return answer;
    // Unlike a refused refresh, this does not sign out: the refresh token stays stored.
    if (response.status == 401) throw TovikError(kSessaoAcabou, "HTTP 401");
    if (answer)
        if (auto message = mensagem(*answer, {&Explicacao::error, &Explicacao::message, &Explicacao::msg})) throw TovikError(*message, "HTTP " + std::to_string(response.status));
    throw TovikError(recusou(response.status), caminho.substr(0, caminho.find('?')));
}

// Returns a copy of a token with more than a minute left, refreshing first if needed. It can
// therefore block on a request, and it throws when nobody is signed in or the refresh fails.
std::string Conta::token() {
    auto valido = [this]() -> std::optional<std::string> {
        std::lock_guard lock(mutex_);
        // The margin keeps a token from ending on its way to the server: one that expires at 1000
        // is still given out at 939 but not at 940.
        if (acesso_ && acesso_->expira - agora() > 60) return acesso_->token;
        return std::nullopt;
    };
    if (auto t = valido()) return *t;
    // Callers that find the token stale together wait here for one refresh
    // and then take its token.
    std::lock_guard renewing(renovando_);
    // Asked again because the thread that held the lock may have just renewed; without this each
    // waiter would send its own refresh.
    if (auto t = valido()) return *t;
    auto refresh = lerRefresh();
    if (!refresh) throw TovikError(kEntre, "nenhum token de renovação guardado");
    Json corpo = Json::object();
    corpo["refresh_token"] = *refresh;
    // Stores the new access token before returning, which is what the last line reads. mutex_ is
    // free during the request, so estado and the other readers do not wait for the network.
    guardarSessao(pedir("auth/v1/token?grant_type=refresh_token", corpo, false));
    std::lock_guard lock(mutex_);
    return acesso_->token;
}

// Returns the response whatever its status, since the upload loop decides which ones to retry. No
// bearer token is sent; the slot's signature comes in the caller's headers.
http::Response Conta::tus(const std::string& metodo, const std::string& url, const Headers& cabecalhos,
                          const std::optional<std::string>& corpo, const std::atomic<bool>* cancelar,
                          http::Session* sessao) {
    http::Request r;
    r.method = metodo;
    r.url = url;
    r.timeout = 120;
    r.connectTimeout = 20;
    r.stallTimeout = http::peerStall();
    r.cancel = cancelar;
    std::map<std::string, std::string> headers{{"apikey", opcoes_.settings.chave}, {"Tus-Resumable", "1.0.0"}};
    // The map compares names exactly, so a caller replaces a default only by spelling it the same
    // way, unlike in hub.
    for (const auto& [name, value] : cabecalhos) headers[name] = value;
    r.headers.assign(headers.begin(), headers.end());
    if (corpo) r.body = *corpo;
    else if (metodo != "GET" && metodo != "HEAD") r.body.clear();
    return enviar(r, sessao);
}

void Conta::baixar(const std::string& url, const std::filesystem::path& destino, const std::atomic<bool>* cancelar) {
    // The partial file sits beside the target, so the final rename stays within one folder and an
    // existing target is untouched until the new file is complete.
    auto partial = destino;
    partial += ".partial";
    const std::string semGravar = "Não consegui gravar " + destino.filename().string() + ".";
    // The body streams into the partial file, so memory stays the same
    // whatever the size of the file.
    http::Request r;
    // No key or token is added to this request, so the address must carry its own permission, as a
    // signed link does.
    r.url = url;
    r.timeout = 600;
    r.saveTo = partial;
    r.cancel = cancelar;
    r.stallTimeout = http::peerStall();
    std::error_code ec;
    http::Response response;
    try {
        response = enviar(r);
    } catch (...) {
        // The cleanup happens before the same exception goes on, so callers still see its original
        // kind.
        std::filesystem::remove(partial, ec);
        throw;
    }
    if (response.status < 200 || response.status > 299) {
        std::filesystem::remove(partial, ec);
        throw TovikError("Não consegui baixar " + ultimoComponente(url) + " do TOVIK Hub.",
                         "HTTP " + std::to_string(response.status));
    }
    // A success can still leave no file, for instance when a replaced sender ignores saveTo.
    if (!std::filesystem::is_regular_file(partial, ec)) throw TovikError(semGravar, partial.string());
    std::filesystem::rename(partial, destino, ec);
    if (ec) {
        // A second error code, so that the cleanup does not overwrite the rename's reason, which
        // is reported next.
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw TovikError(semGravar, ec.message());
    }
}

// --- The session ---

bool Conta::entrou() const {
    std::lock_guard lock(mutex_);
    return estado_.has_value();
}

// Returns a copy, so a caller can keep reading it while another thread signs out.
std::optional<Estado> Conta::estado() const {
    std::lock_guard lock(mutex_);
    return estado_;
}

bool Conta::conferindo() const {
    std::lock_guard lock(mutex_);
    return conferindo_;
}

std::optional<std::string> Conta::aviso() const {
    std::lock_guard lock(mutex_);
    return aviso_;
}

// The returned number is what esquecer takes to remove the listener.
int Conta::aoMudar(std::function<void()> ouvinte) { return ouvintes_.add(std::move(ouvinte)); }

void Conta::esquecer(int ouvinte) { ouvintes_.remove(ouvinte); }

// Must be called without mutex_ held, because a listener may well call estado or aviso, and both
// lock it.
void Conta::avisar() { ouvintes_.notify(); }

void Conta::entrar(const std::string& email, const std::string& senha) {
    auto first = email.find_first_not_of(" \t");
    auto last = email.find_last_not_of(" \t");
    // Spaces and tabs around the address are dropped: in " ab " the first kept index is 1 and the
    // last 2, so two characters are copied. A blank address becomes empty. The password is sent
    // exactly as typed.
    std::string limpo = first == std::string::npos ? std::string() : email.substr(first, last - first + 1);
    Json corpo = Json::object();
    corpo["email"] = limpo;
    corpo["password"] = senha;
    guardarSessao(pedir("auth/v1/token?grant_type=password", corpo, false));
    // Needs the tokens stored just above. If it throws, they remain stored, so a later atualizar
    // can finish without the password.
    atualizar();
}

void Conta::guardarSessao(const Json& resposta) {
    auto sessao = fromAnswer<Sessao>(resposta, "O TOVIK Hub não devolveu a sessão.");
    // Both tokens are registered as secrets before they are stored or used in a request.
    diagnosis::keepSecret(sessao.access_token);
    diagnosis::keepSecret(sessao.refresh_token);
    double expiresIn = sessao.expires_in.value ? double(*sessao.expires_in.value) : 3600;
    {
        // The inner block releases the lock before guardarRefresh, which takes the same mutex.
        std::lock_guard lock(mutex_);
        acesso_ = Acesso{sessao.access_token, agora() + expiresIn};
    }
    guardarRefresh(sessao.refresh_token);
}

std::optional<std::string> Conta::lerRefresh() const {
    {
        std::lock_guard lock(mutex_);
        // Memory comes first: it is filled only when the keychain did not take the newest token,
        // so the keychain may still hold an older one.
        if (refreshMemoria_) return refreshMemoria_;
    }
    if (!opcoes_.chaveiro) return std::nullopt;
    auto value = opcoes_.chaveiro->read(opcoes_.chaves, "refresh");
    if (value && value->empty()) return std::nullopt;
    if (value) diagnosis::keepSecret(*value);
    return value;
}

// Writes or removes the keychain entry before locking, so a slow keychain does not hold up
// readers. With no keychain the outcome counts as a failed write, and the token stays in memory.
void Conta::guardarRefresh(const std::optional<std::string>& refresh) {
    secrets::Outcome outcome;
    if (opcoes_.chaveiro) {
        if (refresh) outcome = opcoes_.chaveiro->write(opcoes_.chaves, "refresh", *refresh);
        else outcome = opcoes_.chaveiro->remove(opcoes_.chaves, "refresh");
    } else {
        outcome.kind = secrets::Outcome::Kind::noService;
    }
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        if (!refresh) {
            refreshMemoria_.reset();
        } else if (outcome.ok()) {
            // Now in the keychain, so a copy left from an earlier failed write must not hide it
            // from lerRefresh.
            refreshMemoria_.reset();
        } else {
            // Kept for this run only: never written anywhere in the clear.
            refreshMemoria_ = refresh;
            // The warning is set and announced once; later failures find it present and stay
            // silent.
            if (!aviso_) {
                aviso_ = "O chaveiro do sistema não guardou a sessão: ela vale até você fechar o TOVIK Mervex.";
                changed = true;
            }
        }
    }
    if (changed) avisar();
}

void Conta::atualizar() {
    // Read before the lock below because lerRefresh takes mutex_ itself.
    bool semSessao = !lerRefresh();
    {
        std::lock_guard lock(mutex_);
        // With neither token there is nothing to check, so it returns without notifying anyone.
        if (semSessao && !acesso_) return;
        conferindo_ = true;
    }
    avisar();
    ContaDoHub answer;
    // Request and parsing share one handler, which clears the checking flag on either failure so
    // that listeners do not see a check without end. The previous account stays, unless a refused
    // refresh has signed out.
    try {
        answer = fromAnswer<ContaDoHub>(pedir("rest/v1/rpc/mervex_conta", Json::object(), true),
                                        "O TOVIK Hub mandou uma conta que não dá para ler.");
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            conferindo_ = false;
        }
        avisar();
        throw;
    }
    UsuarioDoHub usuario = answer.usuario.value_or(UsuarioDoHub{});
    Estado e;
    // A missing id is stored as empty: the account counts as signed in, but box refuses to work
    // with it.
    e.id = usuario.id.value_or("");
    e.email = usuario.email.value_or("");
    e.nome = usuario.nome;
    e.admin = answer.admin.value_or(false);
    // Stored as seconds since 2001, so Unix time 978307260 is saved as 60.
    e.conferido = agora() - kDesde2001;
    {
        std::lock_guard lock(mutex_);
        estado_ = e;
        conferindo_ = false;
    }
    // Saved before the notice goes out, so a listener finds memory and the saved copy in
    // agreement.
    if (opcoes_.guardar) opcoes_.guardar(codificarEstado(e));
    avisar();
}

// Clears the keychain, then memory, then the saved account, and notifies last; no request is sent.
// It must not ask for a token, because a refused refresh calls it while renovando_ is held.
void Conta::sair() {
    if (opcoes_.chaveiro) (void)opcoes_.chaveiro->remove(opcoes_.chaves, "refresh");
    {
        std::lock_guard lock(mutex_);
        refreshMemoria_.reset();
        acesso_.reset();
        estado_.reset();
    }
    if (opcoes_.guardar) opcoes_.guardar(std::nullopt);
    avisar();
}

}  // namespace tovik::online
