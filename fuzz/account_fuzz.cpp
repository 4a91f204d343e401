// The account client against a backend that answers what the input says:
// sign-in and refresh, the account state, the cloud box (listing, limits,
// signed downloads, tus uploads), team requests and the assistant,
// Instagram, the AI functions and the updater's manifest. Each exchange
// takes the next answer of the input; the last one then answers every
// exchange after it, as a server stuck on one reply would:
//
//   201                        optional status line (200 when absent),
//   Location: /upload/abc      then headers up to a blank line,
//
//   {"body": …}                then the body
//   %%                         a line of "%%" starts the next answer
//
// A call fails only with TovikError, ends within a bounded number of
// exchanges, and writes only where it was told to.
#include "harnesses.h"

#include "document/pedido.h"
#include "document/tovik_error.h"
#include "online/atualizacao.h"
#include "online/box.h"
#include "online/conta.h"
#include "online/equipe.h"
#include "online/funcoes.h"
#include "online/instagram.h"
#include "platform/encoding/iso8601.h"
#include "platform/http/http.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::fuzz {

namespace {

namespace fs = std::filesystem;

// More exchanges than any call of one input needs: a call past it loops.
constexpr int kExchanges = 5000;

// Thrown by the fake transport past the budget; no std::exception, so no
// catch-all of a reader turns it into a quiet failure.
struct Endless {};

// A status line counts only when the piece opens with exactly three digits followed by a newline
// or the end. "201\nLocation: /upload/abc\n\n{}" gives status 201, header "location" with
// "/upload/abc", and body "{}". "2010" has a fourth character in the way, so it stays whole as the
// body of a 200.
http::Response answerOf(std::string_view piece) {
    http::Response r;
    r.status = 200;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (piece.size() >= 3 && digit(piece[0]) && digit(piece[1]) && digit(piece[2]) &&
        (piece.size() == 3 || piece[3] == '\n')) {
        r.status = std::atol(std::string(piece.substr(0, 3)).c_str());
        // A piece of just "204" has no newline to skip, and removing four characters from three
        // would be undefined.
        piece.remove_prefix(std::min<size_t>(4, piece.size()));
        while (!piece.empty()) {
            auto end = piece.find('\n');
            std::string_view line = piece.substr(0, end);
            // The last header line may lack a newline. It then takes the rest of the piece, and
            // the body is empty.
            piece.remove_prefix(end == std::string_view::npos ? piece.size() : end + 1);
            if (line.empty()) break;
            auto colon = line.find(':');
            // With no colon, the whole line becomes the name and the value stays empty.
            std::string name(line.substr(0, colon));
            // Names are stored in lower case. The cast is needed because tolower on a negative
            // char is undefined.
            for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            r.headers.emplace_back(std::move(name), std::string(value));
        }
    }
    r.body = std::string(piece);
    return r;
}

// Plays the answers in order and counts exchanges. The constructor stores an answer before it
// looks for a further separator, so even empty input leaves one, and the index of the last answer
// always exists.
struct Backend {
    std::vector<http::Response> answers;
    size_t next = 0;
    int exchanges = 0;
    // Set before the throw, so the verdict holds even if a catch-all on the way swallows Endless.
    bool endless = false;

    explicit Backend(std::string_view input) {
        // Both newlines belong to the separator, so "%%" on the very first line is body text. In
        // "a\n%%\n%%\nb" the first separator uses up the newline the second would need, which
        // leaves two answers: "a" and "%%\nb".
        constexpr std::string_view separator = "\n%%\n";
        while (true) {
            auto at = input.find(separator);
            answers.push_back(answerOf(input.substr(0, at)));
            if (at == std::string_view::npos) break;
            input.remove_prefix(at + separator.size());
        }
    }

    // Like the http layer: a body saved to a file when asked, a bound on its size.
    http::Response operator()(const http::Request& request) {
        if (++exchanges > kExchanges) {
            endless = true;
            throw Endless{};
        }
        require(!request.url.empty(), "a request has an address");
        // With two answers, the exchanges receive the first, the second, then the second again
        // each time.
        http::Response r = answers[std::min(next++, answers.size() - 1)];
        // Checked before the file is opened, so an oversized body leaves no trace on disk. A body
        // of exactly the bound passes.
        if (request.maxBytes && r.body.size() > request.maxBytes)
            throw http::TransportError(http::TransportError::Kind::tooLarge, "Grande demais.", "bound");
        if (request.saveTo) {
            std::ofstream out(*request.saveTo, std::ios::binary | std::ios::trunc);
            out << r.body;
            r.body.clear();
        }
        return r;
    }
};

// Any exception other than TovikError passes through. Endless therefore ends the whole session,
// and anything else leaves the fuzz function as a failure.
template <class F>
void survives(F&& f) {
    try {
        f();
    } catch (const TovikError&) {
    }
}

// A private folder for this process, emptied for each input.
const fs::path& sandbox() {
    static const fs::path folder = privateFolder("account");
    return folder;
}

// Compares the paths as text, without resolving links. Under /t/cache, "/t/cache/a/../b" becomes
// "b" and is inside, while "/t/cache/../x" becomes "../x" and is not. The folder itself gives "."
// and counts as inside.
bool inside(const fs::path& path, const fs::path& folder) {
    auto relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Nothing but plain files and folders inside `folder`.
void onlyPlain(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // symlink_status does not follow links, so a link is seen as a link and rejected even when
        // it points to a plain file.
        auto status = it->symlink_status();
        require(fs::is_regular_file(status) || fs::is_directory(status), "only plain files and folders are written");
    }
}

// Gives each body straight to the parsers, without the client in between. Nothing here catches
// exceptions, so these parsers must refuse bad text by returning empty.
void texts(const Backend& backend) {
    for (const auto& answer : backend.answers) {
        const std::string& body = answer.body;
        if (auto v = online::lerManifesto(body)) {
            require(!online::maisNova(v->versao, v->versao), "a version is not newer than itself");
            require(!(online::maisNova(v->versao, "0.1") && online::maisNova("0.1", v->versao)),
                    "of two versions at most one is newer");
        }
        if (auto e = online::decodificarEstado(body))
            require(online::decodificarEstado(online::codificarEstado(*e)) == e, "a cached state reads back the same");
        if (auto s = iso8601::seconds(body)) {
            require(std::isfinite(*s), "a date is a finite time");
            // floor, not truncation, because a time before 1970 rounds down: -0.5 must read back
            // as -1.
            require(iso8601::seconds(iso8601::text(*s)) == std::floor(*s), "a date written reads back to its second");
        }
    }
}

// The calls share one backend, so the answer a call receives depends on how many exchanges the
// earlier ones used. Reordering, adding or removing a step changes what an existing input
// exercises.
void session(Backend& backend) {
    const fs::path& folder = sandbox();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path(), ec);
    fs::create_directories(folder / "pedido", ec);
    const fs::path video = folder / "video.mp4";
    std::ofstream(video, std::ios::binary) << "0123456789";

    // One clock for the account, the uploads and the updater. Every reading moves it forward, so
    // time limits measured on it run out without real waiting, and the same input sees the same
    // times.
    double clock = 1'800'000'000.0;
    // The outer optional is empty until something is saved; the inner one is empty when the saved
    // state is itself "none".
    std::optional<std::optional<std::string>> stored;
    online::Conta::Opcoes o;
    o.settings.hub = "https://hub.invalid";
    o.settings.site = "https://site.invalid";
    o.settings.chave = "k";
    o.agora = [&] { return clock += 7; };
    o.guardar = [&](const std::optional<std::string>& state) { stored = state; };
    // Captured by reference: a copy would have its own position and exchange count.
    o.enviar = [&](const http::Request& r) { return backend(r); };
    online::Conta conta(std::move(o));

    survives([&] { conta.entrar("ana@exemplo.com", "segredo"); });
    if (stored && *stored) {
        auto read = online::decodificarEstado(**stored);
        require(read && read == conta.estado(), "the stored account state reads back as the session's");
    }
    survives([&] { (void)conta.token(); });

    namespace box = online::box;
    std::vector<box::Item> items;
    survives([&] {
        items = box::listar(conta, "Exportados");
        for (const auto& item : items) {
            require(item.tamanho >= 0, "a listed size is never negative");
            require(!item.nome.empty() && item.nome.front() != '.', "hidden entries are left out");
        }
    });
    // The download below is tried even when the listing failed or was empty.
    if (items.empty()) items.push_back({"u-1/Mervex/Exportados/a.mp4", "a.mp4", 3, std::nullopt});
    survives([&] {
        auto copy = box::baixar(conta, items.front(), folder / "cache");
        require(inside(copy, folder / "cache" / "DRAV Box"), "a download lands in the box cache");
    });
    survives([&] {
        auto limits = box::limites(conta);
        box::caber(limits, 10);
        (void)box::textoTamanho(limits.uso);
    });
    box::Envio envio;
    envio.parte = 4;
    // Checks the requested wait and returns at once, so no upload sleeps.
    envio.esperar = [](double wait) { require(std::isfinite(wait) && wait >= 0, "a wait is a finite time"); };
    envio.agora = [&] { return clock += 60; };
    survives([&] { (void)box::subir(conta, video, "Exportados", std::nullopt, envio); });

    namespace equipe = online::equipe;
    survives([&] {
        for (const auto& pedido : equipe::abertos(conta)) {
            (void)equipe::situacao(pedido);
            (void)equipe::nomeDeArquivo(pedido.titulo);
        }
    });
    const std::string id = "0b7e7b8e-3f4a-4c1d-9a2b-5c6d7e8f9a0b";
    survives([&] {
        auto pedido = equipe::pedido(conta, id);
        for (const auto& file : equipe::baixar(conta, pedido, folder / "pedido"))
            require(inside(file, folder / "pedido"), "a request's media lands in its folder");
    });
    survives([&] { equipe::marcar(conta, id, "pronto", "https://www.instagram.com/p/x"); });
    survives([&] {
        auto pergunta = equipe::perguntar(conta, "oi", std::nullopt);
        (void)equipe::resposta(conta, pergunta.conversa, pergunta.desde);
    });

    namespace ig = online::instagram;
    survives([&] {
        for (const auto& a : ig::agendados(conta, std::nullopt)) {
            (void)a.quando();
            (void)a.situacao();
        }
    });
    survives([&] {
        auto accounts = ig::contas(conta, std::nullopt);
        auto address = ig::subir(conta, video, "video/mp4", std::nullopt, clock);
        // A made-up account lets scheduling run when the list comes back empty.
        ig::ContaIG target = accounts.empty() ? ig::ContaIG{"c-1", {}, {}} : accounts.front();
        (void)ig::agendar(conta, target, "legenda", address, std::nullopt, 1.9e9, std::nullopt, std::nullopt);
    });
    survives([&] { require(ig::conectar(conta).starts_with("https://"), "the login page is https"); });
    survives([&] { ig::cancelar(conta, "p-1", std::nullopt); });

    survives([&] { (void)online::textoIA(conta, "s", "u", 10, 5); });
    survives([&] {
        auto mp3 = online::narrarIA(conta, "texto", "voz", folder / "narracao", 1'800'000'000);
        require(inside(mp3, folder / "narracao"), "a narration lands in its folder");
    });

    online::Atualizacao::Opcoes u;
    u.site = "https://site.invalid";
    u.chavePublica = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    u.temporaria = folder;
    u.agora = [&] { return clock += 1; };
    u.enviar = [&](const http::Request& r) { return backend(r); };
    online::Atualizacao updater(std::move(u));
    // Not wrapped in survives, so the check for updates must not throw even TovikError, whatever
    // the server answers.
    if (auto offer = updater.conferir(true, "0.1"))
        require(online::maisNova(offer->versao, "0.1"), "only a newer version is offered");

    survives([&] { conta.atualizar(); });
    conta.sair();
    // Must hold whatever the backend replied to the sign-out, if it was asked at all.
    require(!conta.entrou(), "signed out");
    // Comes last so that it covers what all the calls above wrote.
    onlyPlain(folder);
}

}  // namespace

int fuzzAccount(const uint8_t* data, size_t size) {
    Backend backend(text(data, size));
    texts(backend);
    try {
        session(backend);
    } catch (const Endless&) {
    }
    // Tests the flag, not the catch, so a swallowed Endless is reported too.
    require(!backend.endless, "every call ends within a bounded number of exchanges");
    return 0;
}

}  // namespace tovik::fuzz
