/*
 * Reads request rows from the backend, moves them between statuses, fetches their media and relays
 * messages to the assistant, everything through the `Conta` passed in; no state is kept here
 * between calls. Row reads go through one decoder, and ids are checked as UUIDs before they reach
 * a query, a remote procedure or a file name. An assistant exchange takes two steps: `perguntar`
 * yields the conversation and start time that `resposta` then needs to look for the reply.
 */
#include "online/equipe.h"

#include "document/json_coding.h"
#include "document/progress.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "online/answers.h"
#include "online/conta.h"

#include <cctype>
#include <system_error>

namespace tovik::online::equipe {

namespace {

// Shared by `abertos` and `pedido`, so both decode the same shape of row; a field added to
// `Pedido` has to be asked for here too.
const char* const kColunas = "id,cliente_id,cliente_nome,titulo,briefing,midias,legenda,agendar_para,agente,status,created_at";

// A missing or null answer counts as no rows, which `pedido` then reports as not found.
std::vector<Pedido> lista(const std::optional<Json>& answer) {
    if (!answer || answer->is_null()) return {};
    return fromAnswer<std::vector<Pedido>>(*answer, "O TOVIK Hub mandou pedidos que não dá para ler.");
}

// An assistant message row.
struct Mensagem {
    std::string conteudo;
    static constexpr auto fields() { return std::tuple{coding::field("conteudo", &Mensagem::conteudo)}; }
};

// The path of an https URL on the backend's host, or nothing.
std::optional<std::string> caminhoNoHub(const Conta& conta, std::string_view url) {
    auto base = origem(conta.settings().hub);
    auto dono = origem(url);
    if (!base || !dono || *base != *dono) return std::nullopt;
    // Test backends on 127.0.0.1 speak plain http; real ones only https.
    if (!url.starts_with("https://") && !base->starts_with("http://127.0.0.1")) return std::nullopt;
    // What follows the origin is the path; cutting at the first "?" or "#" keeps a prefix placed
    // in the query from passing the test below.
    auto path = url.substr(dono->size());
    path = path.substr(0, path.find_first_of("?#"));
    if (!path.starts_with("/storage/v1/object/public/") || path.find("/../") != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

}  // namespace

std::string situacao(const Pedido& p) {
    if (p.status == "novo") return "Novo";
    if (p.status == "editando") return "Editando";
    if (p.status == "pronto") return "Pronto";
    if (p.status == "cancelado") return "Cancelado";
    return p.status;
}

// The hyphens sit at indexes 8, 13, 18 and 23, and the other 32 places must be hexadecimal digits.
// The version and variant digits are not examined, so any text of this shape passes.
bool ehUuid(std::string_view id) {
    if (id.size() != 36) return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? id[i] != '-' : !std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}

std::string nomeDeArquivo(std::string_view titulo) {
    std::u32string text = unicode::decode(titulo);
    for (auto& c : text)
        if (std::u32string_view(U"/\\:?*\"<>|\n\r\u2028\u2029\u0085\v\f").find(c) != std::u32string_view::npos) c = U' ';
    auto first = text.find_first_not_of(U" \t");
    if (first == std::u32string::npos) return "Pedido";
    text = text.substr(first, text.find_last_not_of(U" \t") - first + 1);
    auto pieces = unicode::graphemes(text);
    // The pieces are views into `text`, so the address of the 61st minus the start of `text` is
    // the length of the first 60. The offset has to be taken before `text` changes.
    if (pieces.size() > 60) text.resize(std::size_t(pieces[60].data() - text.data()));
    // A file name holds 255 bytes, and the request's id, the take's number,
    // the extension and a partial's suffix follow the stem: whole characters
    // up to kMaxBytes, at a grapheme's end where one fits.
    constexpr std::size_t kMaxBytes = 180;
    std::string out = unicode::encode(text);
    if (out.size() <= kMaxBytes) return out;
    std::size_t bytes = 0, keep = 0;
    // Adds whole graphemes while they fit. Sixty emoji of 4 bytes each make 240 bytes: 45 of them
    // reach exactly 180, the 46th would make 184, so 45 stay. `bytes` counts UTF-8 and `keep`
    // counts code points, the unit the final cut uses.
    for (std::u32string_view piece : unicode::graphemes(text)) {
        const std::size_t size = unicode::encode(piece).size();
        if (bytes + size > kMaxBytes) break;
        bytes += size;
        keep += piece.size();
    }
    // A letter under a long run of 2-byte combining marks can exceed the limit alone: 1 + 89 × 2 =
    // 179 bytes fit and one more mark would make 181, so 90 code points stay. Without this step
    // the stem would be empty.
    if (keep == 0)  // one grapheme longer than that: its first characters
        for (bytes = 0; keep < text.size(); ++keep) {
            const std::size_t size = unicode::encode(text.substr(keep, 1)).size();
            if (bytes + size > kMaxBytes) break;
            bytes += size;
        }
    return unicode::encode(std::u32string_view(text).substr(0, keep));
}

// "a/clip.MOV?x=1" gives "mov". A name with no dot, with its only dot in front (".mov"), ending in
// a dot, or with an extension over five characters gives "mp4".
std::string extensao(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    auto slash = url.rfind('/');
    auto name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "mp4";
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    bool ok = !ext.empty() && ext.size() <= 5 &&
              std::all_of(ext.begin(), ext.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'z'); });
    return ok ? ext : "mp4";
}

std::vector<Pedido> abertos(Conta& conta) {
    return lista(conta.hub("GET", std::string("rest/v1/mervex_pedidos?select=") + kColunas +
                                      "&status=in.(novo,editando)&order=created_at.desc&limit=30"));
}

// A malformed id is refused before any request goes out. No row means either an unknown id or one
// this account may not see; the two cannot be told apart here, hence the wording of the message.
Pedido pedido(Conta& conta, const std::string& id) {
    if (!ehUuid(id)) throw TovikError("Pedido inválido.", "o id do pedido não é um UUID");
    auto rows = lista(conta.hub("GET", std::string("rest/v1/mervex_pedidos?select=") + kColunas + "&id=eq." + codificado(id)));
    if (rows.empty()) throw TovikError("Pedido não encontrado (ou é de outra conta).", "nenhuma linha para o id");
    return rows.front();
}

// "pronto" without a publication falls through to the plain row update, as does any other status;
// the text of `status` is not checked here.
void marcar(Conta& conta, const std::string& id, const std::string& status, const std::optional<std::string>& publicacao) {
    if (!ehUuid(id)) throw TovikError("Pedido inválido.", "o id do pedido não é um UUID");
    if (status == "editando") {
        conta.pedir("rest/v1/rpc/mervex_pedido_editando", Json{{"_id", id}}, true);
    } else if (status == "pronto" && publicacao) {
        conta.pedir("rest/v1/rpc/mervex_pedido_pronto", Json{{"_id", id}, {"_ig_publicacao_id", *publicacao}}, true);
    } else {
        Json body = {{"status", status}};
        conta.hub("PATCH", "rest/v1/mervex_pedidos?id=eq." + codificado(id), &body);
    }
}

// Entries are handled one by one, so a refusal or failure at the third leaves the first two on
// disk, and a later call picks them up instead of downloading again.
std::vector<std::filesystem::path> baixar(Conta& conta, const Pedido& p, const std::filesystem::path& pasta,
                                          const std::atomic<bool>* cancelar) {
    if (p.midias.empty()) throw TovikError("O pedido não tem vídeo.", "pedido sem mídia");
    // The id reaches a file name: only a UUID's characters may.
    if (!ehUuid(p.id)) throw TovikError("Pedido inválido.", "o id do pedido não é um UUID");
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec) throw TovikError("Não consegui criar a pasta " + pasta.filename().string() + ".", ec.message());
    std::vector<std::filesystem::path> out;
    const auto n = p.midias.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& entry = p.midias[i];
        if (!caminhoNoHub(conta, entry))
            throw TovikError("O vídeo do pedido não está no TOVIK Hub: " + entry,
                             "mídia fora do armazenamento público");
        // The first eight characters of the id keep requests with equal titles apart. The title
        // "Café" with an id starting 1a2b3c4d and two entries gives "Café-1a2b3c4d-1.mp4" and
        // "Café-1a2b3c4d-2.mp4"; a single entry gets no number.
        std::string nome = nomeDeArquivo(p.titulo) + "-" + p.id.substr(0, 8);
        if (n > 1) nome += "-" + std::to_string(i + 1);
        auto local = pasta / (nome + "." + extensao(entry));
        if (cancelar && *cancelar) throw JobCancelled();
        // Existence alone counts as done. That holds because a failed or cancelled download leaves
        // the destination untouched, so no partial file carries this name.
        if (!std::filesystem::exists(local)) conta.baixar(entry, local, cancelar);
        out.push_back(local);
    }
    return out;
}

Pergunta perguntar(Conta& conta, const std::string& mensagem, const std::optional<std::string>& conversa) {
    // The null is sent explicitly: it is how a new conversation is asked for.
    Json body = {{"mensagem", mensagem}, {"conversa_id", conversa ? Json(*conversa) : Json(nullptr)}};
    auto answer = conta.hub("POST", "functions/v1/drav-painel", &body);
    const char* const semResposta = "O TOVIK Hub não passou a mensagem ao DRAV.";
    if (!answer) throw TovikError(semResposta, "sem resposta");
    // Looked at before the normal decoding, so the user sees the backend's own sentence and not
    // the generic one.
    if (auto recusa = maybeFromAnswer<Recusa>(*answer); recusa && recusa->error) throw TovikError(*recusa->error, "drav-painel");
    return fromAnswer<Pergunta>(*answer, semResposta);
}

// Meant to be asked repeatedly with the values `perguntar` returned. The comparison is strict, so
// a message stamped exactly `desde` is not returned. Encoding matters for the time as well: the
// "+" of an offset like "+00:00" would otherwise read as a blank in the query.
std::optional<std::string> resposta(Conta& conta, const std::string& conversa, const std::string& desde) {
    // The id goes into the query encoded, so it can only ever be one value.
    auto answer = conta.hub("GET", "rest/v1/quennel_mensagens?select=conteudo&conversa_id=eq." + codificado(conversa) +
                                       "&role=eq.assistant&created_at=gt." + codificado(desde) +
                                       "&order=created_at.desc&limit=1");
    auto rows = answer ? maybeFromAnswer<std::vector<Json>>(*answer) : std::nullopt;
    if (!rows || rows->empty()) return std::nullopt;
    auto mensagem = maybeFromAnswer<Mensagem>(rows->front());
    return mensagem ? std::optional(mensagem->conteudo) : std::nullopt;
}

}  // namespace tovik::online::equipe
