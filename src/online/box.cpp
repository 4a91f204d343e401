/*
 * Lists, downloads and uploads the files an account keeps in a storage bucket, with each request
 * going through Conta. An upload runs in a fixed order: the limits are read and checked, the
 * folder is listed to find a taken name, the backend grants a path and a token, and then the bytes
 * go out part by part, with the server asked for its offset after a failure. A download returns
 * the cached copy when its size matches, and otherwise asks for a signed link and lets Conta write
 * the file. Nothing is remembered here between calls.
 */
#include "online/box.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "online/answers.h"
#include "online/conta.h"
#include "platform/encoding/base64.h"
#include "platform/encoding/iso8601.h"
#include "platform/http/http.h"
#include "platform/log/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <system_error>
#include <thread>

namespace tovik::online::box {

namespace {

// Used in the upload metadata only; the list and sign paths below spell the same bucket out, so
// the three must change together.
const char* const kBucket = "drav-box";

std::string dono(const Conta& conta) {
    auto e = conta.estado();
    // An empty id counts as signed out, because Conta::atualizar stores one when the backend sends
    // none, and the prefix built from it would begin with a slash.
    if (!e || e->id.empty())
        throw TovikError("Entre com a sua conta TOVIK para usar o DRAV Box.", "sem id da conta");
    return e->id;
}

// Id "u1" and folder "Originais" give "u1/Mervex/Originais/". The closing slash lets listar append
// a file name directly.
std::string prefixo(const Conta& conta, const std::string& pasta) {
    return dono(conta) + "/Mervex/" + pasta + "/";
}

// The storage listing: entries without a name and id are folders; the rest
// of an entry is a bonus that a value of another shape leaves out.
struct Tamanho {
    coding::IfFits<std::int64_t> size;
    static constexpr auto fields() { return std::tuple{coding::field("size", &Tamanho::size)}; }
};
struct Entrada {
    std::string name;
    std::string id;
    coding::IfFits<Tamanho> metadata;
    coding::IfFits<std::string> updated_at;
    static constexpr auto fields() {
        using R = Entrada;
        using coding::field;
        return std::tuple{field("name", &R::name), field("id", &R::id), field("metadata", &R::metadata),
                          field("updated_at", &R::updated_at)};
    }
};

// The plan's limits; a value that is not a whole number keeps the default.
struct LimitesDoPlano {
    coding::IfFits<std::int64_t> uso, cota, max_arquivo;
    static constexpr auto fields() {
        using R = LimitesDoPlano;
        using coding::field;
        return std::tuple{field("uso", &R::uso), field("cota", &R::cota), field("max_arquivo", &R::max_arquivo)};
    }
};

// A signed download link, under either spelling the storage has used.
struct LinkAssinado {
    std::optional<std::string> signedURL, signedUrl;
    static constexpr auto fields() {
        return std::tuple{coding::field("signedURL", &LinkAssinado::signedURL),
                          coding::field("signedUrl", &LinkAssinado::signedUrl)};
    }
};

// Where and with which token an upload goes.
struct Vaga {
    std::string caminho;
    std::string token;
    static constexpr auto fields() {
        return std::tuple{coding::field("caminho", &Vaga::caminho), coding::field("token", &Vaga::token)};
    }
};

// Reads an offset header strictly: digits only, so "-5", "+5" and " 5" give nothing. Eighteen
// digits at most stay below the largest 64-bit value, so the multiplication cannot overflow.
std::optional<std::int64_t> decimal(const std::optional<std::string>& text) {
    if (!text || text->empty() || text->size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

double relogio() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// "dd-MM HH:mm" in local time, for a name already taken.
std::string carimbo(double now) {
    std::time_t t = std::time_t(now);
    std::tm local{};
    // The _r form fills the caller's struct, so threads do not share a result buffer.
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%d-%m %H:%M", &local);
    return text;
}

}  // namespace

// Division drops the remainder: 1572864 bytes read "1 MB", 1048575 read "0 MB", and 1073741823
// still read "1023 MB".
std::string textoTamanho(std::int64_t n) {
    if (n < 1073741824) return std::to_string(n / 1048576) + " MB";
    return std::to_string(n / 1073741824) + " GB";
}

// The limit per file comes first, so a file over it gets that sentence even when the box is full.
// For the quota, 1000 used of 1500 leaves 500: a file of 500 passes and one of 501 throws.
void caber(const Limites& l, std::int64_t t) {
    if (l.maxArquivo < t)
        throw TovikError("O DRAV Box do seu plano aceita arquivos de até " + textoTamanho(l.maxArquivo) + "; este tem " +
                             textoTamanho(t) + ".",
                         "arquivo acima do limite por arquivo");
    // Written so no sum can wrap around: usage past the quota never fits.
    if (l.uso > l.cota || t > l.cota - l.uso)
        throw TovikError("Não cabe no seu DRAV Box (" + textoTamanho(l.uso) + " de " + textoTamanho(l.cota) + " usados).",
                         "acima da cota");
}

// Splits before encoding because codificado would turn a slash into "%2F". "a b/c" becomes
// "a%20b/c", and a path ending in a slash keeps it, since the last segment is then empty.
std::string url(std::string_view caminho) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        auto slash = caminho.find('/', start);
        out += codificado(caminho.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

namespace {

// Used for the listing and again before a download, where the name is joined to the cache folder:
// a slash or ".." could lead out of it, and a zero byte would cut the name short in a system call.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

// An accepted answer that is not a list gives an empty result; a refused request throws from hub
// instead.
std::vector<Item> listar(Conta& conta, const std::string& pasta) {
    auto prefix = prefixo(conta, pasta);
    Json body = {{"prefix", prefix}, {"limit", 200}, {"offset", 0},
                 {"sortBy", {{"column", "updated_at"}, {"order", "desc"}}}};
    auto answer = conta.hub("POST", "storage/v1/object/list/drav-box", &body);
    std::vector<Item> items;
    // Entries are first taken as raw JSON and converted one at a time, so one malformed entry is
    // skipped without losing the rest.
    auto entries = answer ? maybeFromAnswer<std::vector<Json>>(*answer) : std::nullopt;
    if (!entries) return items;
    for (const auto& value : *entries) {
        auto entry = maybeFromAnswer<Entrada>(value);
        // Only what can be downloaded under its own name is listed.
        if (!entry || entry->name.starts_with('.') || !plainName(entry->name)) continue;
        Item item{prefix + entry->name, entry->name, 0, std::nullopt};
        // A missing or malformed size becomes 0 and a negative one is raised to 0. baixar compares
        // this number with the cached file.
        if (entry->metadata.value) item.tamanho = std::max<std::int64_t>(0, entry->metadata.value->size.value.value_or(0));
        if (entry->updated_at.value) item.atualizado = iso8601::seconds(*entry->updated_at.value);
        items.push_back(std::move(item));
    }
    return items;
}

// An answer of another shape gives the defaults of Limites, while a refusal still throws from
// pedir. Each field falls back separately, so a bad quota does not discard a good usage. Zero is
// accepted as a real value.
Limites limites(Conta& conta) {
    auto answer = maybeFromAnswer<LimitesDoPlano>(conta.pedir("rest/v1/rpc/drav_box_limites", Json::object(), true))
                      .value_or(LimitesDoPlano{});
    // A negative size from the server means nothing; the default stands.
    auto tamanho = [](const coding::IfFits<std::int64_t>& v, std::int64_t fallback) {
        return v.value && *v.value >= 0 ? *v.value : fallback;
    };
    Limites l;
    l.uso = tamanho(answer.uso, l.uso);
    l.cota = tamanho(answer.cota, l.cota);
    l.maxArquivo = tamanho(answer.max_arquivo, l.maxArquivo);
    return l;
}

std::filesystem::path baixar(Conta& conta, const Item& item, const std::filesystem::path& cache) {
    // The name comes from the listing: one plain file name, nothing else.
    if (!plainName(item.nome))
        throw TovikError("O DRAV Box deu um nome de arquivo inválido.", "nome de item inseguro");
    auto folder = cache / "DRAV Box";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw TovikError("Não consegui criar a pasta do DRAV Box.", ec.message());
    auto destino = folder / item.nome;
    auto size = std::filesystem::file_size(destino, ec);
    // A missing file sets the error code, so a first download goes on to the link. Size is the
    // whole test for reuse; dates and contents are not compared.
    if (!ec && std::int64_t(size) == item.tamanho) return destino;
    Json body = {{"expiresIn", 3600}};
    auto answer = conta.hub("POST", "storage/v1/object/sign/drav-box/" + url(item.caminho), &body);
    auto link = answer ? maybeFromAnswer<LinkAssinado>(*answer) : std::nullopt;
    auto signedUrl = link ? (link->signedURL ? link->signedURL : link->signedUrl) : std::nullopt;
    // The link is appended to "storage/v1" and resolved against the hub, so it has to be a path;
    // an absolute address is rejected here.
    if (!signedUrl || !signedUrl->starts_with('/'))
        throw TovikError("O DRAV Box não deu o link do arquivo.", "sem URL assinada na resposta");
    // The token is the secret; the path names the user's own item.
    const std::size_t query = signedUrl->find('?');
    diagnosis::keepSecret(query == std::string::npos ? std::string_view(*signedUrl)
                                                     : std::string_view(*signedUrl).substr(query + 1));
    // Conta::baixar renames the finished file into place, so an interrupted transfer leaves no
    // partial file under this name for the size test to find.
    conta.baixar(conta.resolvido("storage/v1" + *signedUrl), destino);
    return destino;
}

// Only the last suffix counts, in either case: "A.MP4" is "video/mp4", while "a.mov.zip" gets the
// general type. The cast matters because tolower is undefined for negative char values.
std::string tipoDe(const std::filesystem::path& arquivo) {
    auto ext = arquivo.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".mp4" || ext == ".m4v") return "video/mp4";
    if (ext == ".mov") return "video/quicktime";
    return "application/octet-stream";
}

std::string subir(Conta& conta, const std::filesystem::path& arquivo, const std::string& pasta,
                  const std::optional<std::string>& nome, const Envio& envio) {
    std::error_code ec;
    auto size = std::int64_t(std::filesystem::file_size(arquivo, ec));
    // On failure file_size returns its largest value, which would become -1 in the cast. With 0
    // the upload goes on, and a file that cannot be opened is reported by enviar.
    if (ec) size = 0;
    // Checked before the slot is requested, so a file that does not fit never takes one.
    caber(limites(conta), size);
    std::string name = nome && !nome->empty() ? *nome : arquivo.filename().string();
    auto items = listar(conta, pasta);
    if (std::any_of(items.begin(), items.end(), [&](const Item& i) { return i.nome == name; })) {
        std::filesystem::path p(name);
        std::string stamp = carimbo(envio.agora ? envio.agora() : relogio());
        // The stamp goes before the suffix so the file keeps its extension: "clip.mp4" becomes
        // "clip 05-03 14:07.mp4".
        name = p.stem().string() + " " + stamp + p.extension().string();
    }
    // The folder goes without the account id, unlike in prefixo; the full path is the one the
    // backend returns in the slot.
    Json body = {{"acao", "boxSubir"}, {"nome", name}, {"pasta", "Mervex/" + pasta}, {"tamanho", size}};
    auto answer = conta.hub("POST", "functions/v1/drav-mail", &body);
    Json slot = answer.value_or(Json::object());
    // hub has already thrown for a status outside 200 to 299, so this finds a refusal inside an
    // accepted answer. It comes before the slot is read so that its own sentence is shown.
    if (auto recusa = maybeFromAnswer<Recusa>(slot); recusa && recusa->error)
        throw TovikError(*recusa->error, "vaga recusada");
    auto vaga = fromAnswer<Vaga>(slot, "O DRAV Box não deu o link de envio.");
    enviar(conta, arquivo, size, vaga.caminho, vaga.token, tipoDe(arquivo), envio);
    return vaga.caminho;
}

// POST creates the upload, PATCH sends a part at the current offset, and HEAD asks for the offset
// after a failure. Only the loop retries: a transport error during creation goes straight to the
// caller. An empty file skips the loop and reports 0, then 1.
void enviar(Conta& conta, const std::filesystem::path& arquivo, std::int64_t tamanho, const std::string& caminho,
            const std::string& token, const std::string& tipo, const Envio& envio) {
    auto report = [&](std::optional<double> v) {
        if (envio.progresso) envio.progresso(v);
    };
    auto now = [&] { return envio.agora ? envio.agora() : relogio(); };
    const std::string endpoint =
        envio.endpoint.empty() ? conta.resolvido("storage/v1/upload/resumable/sign") : envio.endpoint;
    const Conta::Headers slot{{"x-signature", token}};
    // Every request of this upload goes over one kept-open connection.
    http::Session sessao;
    auto with = [&](Conta::Headers extra) {
        extra.insert(slot.begin(), slot.end());
        return extra;
    };

    // Metadata values are base64 so that spaces, commas or accents in a path cannot break the
    // header. The upsert header asks the server not to replace an existing object.
    auto created = conta.tus("POST", endpoint,
                             with({{"Upload-Length", std::to_string(tamanho)},
                                   {"x-upsert", "false"},
                                   {"Upload-Metadata", "bucketName " + base64::encoded(kBucket) + ",objectName " +
                                                           base64::encoded(caminho) + ",contentType " + base64::encoded(tipo) +
                                                           ",cacheControl " + base64::encoded("3600")}}),
                             std::nullopt, envio.cancelar, &sessao);
    // The id is the last segment of the location, with closing slashes dropped: "/files/abc/"
    // gives "abc".
    std::string id;
    if (auto location = created.header("location")) {
        std::string_view l = *location;
        while (!l.empty() && l.back() == '/') l.remove_suffix(1);
        auto slash = l.rfind('/');
        id = std::string(slash == std::string_view::npos ? l : l.substr(slash + 1));
    }
    // ".." is refused because codificado leaves dots alone, and the address built below would
    // climb out of the endpoint.
    if (created.status != 201 || id.empty() || id == "..")
        throw TovikError("O DRAV Box recusou o envio (" + std::to_string(created.status) + ").", "criação pelo tus");
    // Built on the endpoint already in use instead of following the location, so the token is not
    // sent to a host named in the answer.
    const std::string upload = endpoint + "/" + codificado(id);

    std::ifstream in(arquivo, std::ios::binary);
    if (!in) throw TovikError("Não consegui abrir " + arquivo.filename().string() + ".", arquivo.string());

    // Set once for the whole transfer and tested only after a failure, so an upload that keeps
    // advancing is not stopped by it.
    const double deadline = now() + envio.prazo;
    report(0.0);
    std::int64_t offset = 0;
    int failures = 0;
    std::string chunk;
    auto failed = [&] {
        // The negated form also ends the upload when the clock or the deadline is NaN, where a
        // plain "past the deadline" test would go on retrying.
        if (!(now() < deadline))
            throw TovikError("A internet ficou fora por muito tempo e o envio ao DRAV Box parou. Mande de novo.",
                             "o prazo do tus passou");
        ++failures;
        report(std::nullopt);
        // With the default of 2 seconds the waits are 2, 4, 8, 16 and then 30, since the fifth
        // would be 32.
        double wait = std::min(std::pow(2.0, std::min(failures - 1, 4)) * envio.espera, 30.0);
        if (envio.esperar) envio.esperar(wait);
        else std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        // Looked at after the wait, so a cancel during the sleep takes effect when the sleep ends.
        if (envio.cancelar && envio.cancelar->load()) throw TovikError("Cancelado.", "envio cancelado");
    };
    while (offset < tamanho) {
        try {
            // After a failure the server may hold none, some or all of the last part, so its
            // offset is asked for. A HEAD alone does not reset the count, so the waits keep
            // growing until a part is accepted.
            if (failures > 0) {
                auto head = conta.tus("HEAD", upload, slot, std::nullopt, envio.cancelar, &sessao);
                auto value = decimal(head.header("upload-offset"));
                if (head.status != 200 || !value) {
                    failed();
                    continue;
                }
                // More than the file holds is no upload of this file: taken as
                // complete, a file that was never whole would stand in the box.
                if (*value > tamanho)
                    throw TovikError("O DRAV Box diz ter recebido mais do que " + arquivo.filename().string() +
                                         " tem, então o envio parou. Mande de novo.",
                                     "Upload-Offset " + std::to_string(*value) + " além de " + std::to_string(tamanho));
                offset = *value;
                // The last part had arrived and only its answer was lost.
                if (offset >= tamanho) break;
            }
            // With the default part, 15000000 bytes go as 6291456, 6291456 and 2417088.
            chunk.resize(std::size_t(std::min<std::int64_t>(envio.parte, tamanho - offset)));
            in.clear();
            // Positioned on each round because a HEAD may have moved the offset either way.
            in.seekg(offset);
            in.read(chunk.data(), std::streamsize(chunk.size()));
            if (!in || in.gcount() != std::streamsize(chunk.size()))
                throw TovikError("Não consegui ler " + arquivo.filename().string() + ".",
                                 "leitura incompleta em " + std::to_string(offset));
            auto patch = conta.tus("PATCH", upload,
                                   with({{"Upload-Offset", std::to_string(offset)},
                                         {"Content-Type", "application/offset+octet-stream"}}),
                                   chunk, envio.cancelar, &sessao);
            auto value = decimal(patch.header("upload-offset"));
            // 409 is how tus reports an offset that does not match, so the next round's HEAD can
            // repair it. Other unexpected statuses end the upload below.
            if (patch.status >= 500 || patch.status == 409) {
                failed();
                continue;
            }
            if (patch.status != 204 || !value)
                throw TovikError("O DRAV Box parou de aceitar o envio (" + std::to_string(patch.status) + ").",
                                 "PATCH do tus");
            // An accepted part moves the offset forward, at most by its own
            // length; one that does not is a failed round, so a server that
            // keeps taking the same part runs into the deadline.
            if (*value <= offset || *value > offset + std::int64_t(chunk.size())) {
                failed();
                continue;
            }
            offset = *value;
            failures = 0;
            report(tamanho > 0 ? double(offset) / double(tamanho) : 1.0);
        } catch (const http::TransportError& e) {
            // A cancel or a refused address would not change on another try, so both go to the
            // caller; other transport errors wait and retry.
            if (e.kind() == http::TransportError::Kind::cancelled || e.kind() == http::TransportError::Kind::refused) throw;
            failed();
        }
    }
    // Needed when the loop ends through the HEAD, which reports nothing. After a normal last part
    // the listener hears 1 twice.
    report(1.0);
}

}  // namespace tovik::online::box
