/*
 * Publishes reels through the backend: a media file is uploaded to storage, its public URL goes
 * into a publication row, and the row is either left for its scheduled time or published at once
 * by a second request. Uploads, rows and lists are tied to an owner, settled by `dono`: the given
 * client or else the signed-in account. Nothing is cached here, so lists come from the backend on
 * each call.
 */
#include "online/instagram.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "document/uuid.h"
#include "online/answers.h"
#include "online/box.h"
#include "online/conta.h"
#include "platform/encoding/iso8601.h"
#include "platform/http/http.h"

namespace tovik::online::instagram {

namespace {

// An absent client means the signed-in account, but a present and empty one is an error and does
// not fall back to it.
std::string dono(const Conta& conta, const std::optional<std::string>& cliente) {
    if (cliente) {
        // An empty client would address every row the account may see.
        if (cliente->empty()) throw TovikError("O pedido não tem cliente.", "id do cliente vazio");
        return *cliente;
    }
    auto e = conta.estado();
    if (!e || e->id.empty()) throw TovikError("Entre com a sua conta TOVIK.", "sem estado da conta");
    return e->id;
}

const char* const kListaIlegivel = "O TOVIK Hub mandou uma lista que não dá para ler.";

// Finds a refusal inside an answer that arrived normally; nothing means there was no answer or it
// carried no error text.
std::optional<std::string> erroDe(const std::optional<Json>& answer) {
    if (!answer) return std::nullopt;
    auto recusa = maybeFromAnswer<Recusa>(*answer);
    return recusa ? recusa->error : std::nullopt;
}

// The rows of a REST answer; no answer is no rows.
template <class Row>
std::vector<Row> linhas(const std::optional<Json>& answer) {
    if (!answer || answer->is_null()) return {};
    return fromAnswer<std::vector<Row>>(*answer, kListaIlegivel);
}

// The login page the start function hands back.
struct Login {
    std::string url;
    static constexpr auto fields() { return std::tuple{coding::field("url", &Login::url)}; }
};

}  // namespace

// The publication time wins over the planned one. The choice depends on presence, so a publication
// time that cannot be parsed gives nothing instead of the planned time.
std::optional<double> Agendado::quando() const {
    const auto& text = publicado_em ? publicado_em : agendado_para;
    return text ? iso8601::seconds(*text) : std::nullopt;
}

std::string Agendado::situacao() const {
    static const std::pair<const char*, const char*> labels[] = {
        {"rascunho", "Rascunho"},   {"agendado", "Agendado"}, {"publicando", "Publicando…"},
        {"processando", "O Instagram está preparando"}, {"publicado", "Publicado"}, {"erro", "Deu erro"},
        {"cancelado", "Cancelado"}};
    for (auto [key, label] : labels)
        if (status == key) return label;
    // A status the table lacks is shown as the backend wrote it.
    return status;
}

std::string subir(Conta& conta, const std::filesystem::path& arquivo, const std::string& tipo,
                  const std::optional<std::string>& cliente, double agora) {
    std::string owner = dono(conta, cliente);
    std::string ext = arquivo.extension().string();
    // `extension()` includes the dot, which the object name adds itself: ".MP4" becomes "mp4"
    // after the next step.
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string id = Uuid::random().text().substr(0, 8);
    for (char& c : id) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The owner's id is the first folder, and eight random characters separate uploads whose time
    // text is the same.
    std::string objeto = owner + "/mervex/" + iso8601::compactText(agora) + "-" + id + "." + ext;
    // With "x-upsert" false, storage refuses a name already in use and does not replace the
    // object, so a URL handed out earlier keeps its content. The long limit, 600 against the usual
    // 60, leaves room for video.
    conta.hub("POST", "storage/v1/object/ig-midias/" + box::url(objeto), nullptr, arquivo, tipo, {{"x-upsert", "false"}}, 600);
    return conta.resolvido("storage/v1/object/public/ig-midias/" + box::url(objeto));
}

std::string conectar(Conta& conta) {
    Json body = {{"retorno", "/dashboard"}};
    auto answer = conta.hub("POST", "functions/v1/ig-oauth-start", &body);
    // A login address that is not https is treated like a missing one.
    if (auto login = answer ? maybeFromAnswer<Login>(*answer) : std::nullopt; login && login->url.starts_with("https://"))
        return login->url;
    throw TovikError("O TOVIK Hub não devolveu o login do Instagram.", "sem URL https na resposta");
}

// The row is always stored first. With `quando` it is "agendado" and the work ends there; without
// it the row starts as "rascunho" and a second request publishes it by id. If that request fails,
// the stored row is not removed here.
std::string agendar(Conta& conta, const ContaIG& ig, const std::string& legenda, const std::string& video,
                    const std::optional<std::string>& capa, std::optional<double> quando, std::optional<Teste> teste,
                    const std::optional<std::string>& cliente) {
    std::string owner = dono(conta, cliente);
    Json row = {{"cliente_id", owner},
                {"conexao_id", ig.id},
                {"tipo", "reels"},
                {"midias", Json::array({video})},
                {"legenda", legenda.empty() ? Json(nullptr) : Json(legenda)},
                {"status", quando ? "agendado" : "rascunho"},
                {"agendado_para", quando ? Json(iso8601::text(*quando)) : Json(nullptr)}};
    // These two columns are left out of the insert when not given, unlike the caption and time,
    // which are sent as null.
    if (capa) row["capa_url"] = *capa;
    if (teste) row["reel_teste"] = *teste == Teste::manual ? "manual" : "desempenho";
    // "return=representation" makes the insert answer with the new row, cut down to its id by the
    // `select`. Without it there would be no id to publish or return.
    auto answer = conta.hub("POST", "rest/v1/ig_publicacoes?select=id", &row, std::nullopt, std::nullopt,
                            {{"Prefer", "return=representation"}}, 60);
    const char* const naoGuardou = "O TOVIK Hub não guardou a publicação.";
    auto rows = answer ? maybeFromAnswer<std::vector<Json>>(*answer) : std::nullopt;
    if (!rows || rows->empty()) throw TovikError(naoGuardou, "resposta sem id");
    std::string id = fromAnswer<LinhaNova>(rows->front(), naoGuardou).id;
    if (quando) return id;
    Json now = {{"cliente_id", dono(conta, cliente)}, {"publicacao_id", id}};
    std::optional<Json> published;
    try {
        // Publishing waits up to 300 seconds, since a timeout leaves the outcome unknown.
        published = conta.hub("POST", "functions/v1/ig-publicar", &now, std::nullopt, std::nullopt, {}, 300);
    } catch (const http::TransportError& e) {
        // The post may still go out: a second try could publish it twice.
        if (e.kind() == http::TransportError::Kind::timeout)
            throw TovikError("O TOVIK Hub demorou demais para responder, mas o post pode sair mesmo assim: confira a "
                             "lista de publicações antes de tentar de novo.",
                             e.detail());
        throw;
    }
    // The function can answer normally and still refuse, so the absence of an exception does not
    // prove the post was accepted.
    if (auto error = erroDe(published)) throw TovikError(*error, "ig-publicar");
    return id;
}

std::vector<ContaIG> contas(Conta& conta, const std::optional<std::string>& cliente) {
    std::string owner = dono(conta, cliente);
    // Only connected accounts that have a username are listed, the latest updated first.
    return linhas<ContaIG>(conta.hub("GET", "rest/v1/ig_conexoes?select=id,username,nome_exibicao&cliente_id=eq." +
                                            codificado(owner) + "&status=eq.conectada&username=not.is.null&order=updated_at.desc"));
}

std::vector<Agendado> agendados(Conta& conta, const std::optional<std::string>& cliente) {
    std::string owner = dono(conta, cliente);
    // Takes the 12 reels created last; the order follows creation, not the planned time.
    return linhas<Agendado>(conta.hub("GET", "rest/v1/ig_publicacoes?select=id,legenda,agendado_para,publicado_em,status,erro,"
                                        "permalink&cliente_id=eq." +
                                            codificado(owner) + "&tipo=eq.reels&order=created_at.desc&limit=12"));
}

void cancelar(Conta& conta, const std::string& id, const std::optional<std::string>& cliente) {
    // "acao" is what sets this apart: without it the body would equal the one `agendar` sends to
    // the same function to publish.
    Json body = {{"acao", "cancelar"}, {"cliente_id", dono(conta, cliente)}, {"publicacao_id", id}};
    if (auto error = erroDe(conta.hub("POST", "functions/v1/ig-publicar", &body))) throw TovikError(*error, "ig-publicar");
}

}  // namespace tovik::online::instagram
