/*
 * Turns a person's description of a video into a ready-made edit by asking one AI provider.
 * criarModelo trims and caps the request, chooses the provider and reduces its reply to one
 * string, which modeloDaIA then reads the same way whatever its source. The system text and the
 * reader take the caption, filter and effect names from the same tables, so a name offered to the
 * model is one the reader can match. An unknown choice falls back to a default, while unreadable
 * JSON or a member of the wrong type rejects the whole answer.
 */
#include "ai/edit_templates.h"

#include "ai/answer_json.h"
#include "ai/text_tools.h"
#include "document/caption_style.h"
#include "document/color_adjust.h"
#include "document/enums.h"
#include "document/json_coding.h"
#include "document/unicode_text.h"

#include <algorithm>
#include <cctype>

namespace tovik::AI {

namespace {

using Json = nlohmann::ordered_json;

// Applied after trimming, so blanks around the request do not use up the allowance.
constexpr size_t pedidoLimite = 600;
constexpr const char* semProvedor =
    "Ligue a IA para criar modelos: entre na conta TOVIK, cole a chave do Claude nas configurações ou ligue o modelo "
    "local do computador.";
constexpr const char* foraDoFormato = "A IA respondeu fora do formato. Tente de novo.";

// The eleven choices, in the order every provider is asked for them.
constexpr const char* textos[] = {"nome", "descricao", "legenda", "ritmo", "filtro", "efeito", "destaque"};
// An option is spelled out in several places that must change together: these arrays, Bruto, Lido,
// the descriptions in localSchema, the unpacking in modeloDaIA and the field list in the backend's
// prompt.
constexpr const char* chaves[] = {"zoom", "barra", "sons", "fade"};

// Claude's strict answer: every key present with its type.
struct Bruto {
    // These names must equal those in Lido, because criarModelo encodes this record back to JSON
    // text and modeloDaIA reads that text again.
    std::string nome, descricao, legenda, ritmo, filtro, efeito, destaque;
    bool zoom = true, barra = false, sons = false, fade = false;
    static constexpr auto fields() {
        using R = Bruto;
        using coding::field;
        return std::tuple{field("nome", &R::nome),         field("descricao", &R::descricao), field("legenda", &R::legenda),
                          field("ritmo", &R::ritmo),       field("filtro", &R::filtro),       field("efeito", &R::efeito),
                          field("destaque", &R::destaque), field("zoom", &R::zoom),           field("barra", &R::barra),
                          field("sons", &R::sons),         field("fade", &R::fade)};
    }
};

// Any provider's answer as read: an absent or null member is nothing; a
// member of another type makes the whole answer unreadable.
struct Lido {
    // Declaration order matters here and on the next line: modeloDaIA unpacks the record by
    // position, so swapping two members of the same type would still compile and silently cross
    // their values.
    std::optional<std::string> nome, descricao, legenda, ritmo, filtro, efeito, destaque;
    std::optional<bool> zoom, barra, sons, fade;
    static constexpr auto fields() {
        using R = Lido;
        using coding::field;
        return std::tuple{field("nome", &R::nome),         field("descricao", &R::descricao), field("legenda", &R::legenda),
                          field("ritmo", &R::ritmo),       field("filtro", &R::filtro),       field("efeito", &R::efeito),
                          field("destaque", &R::destaque), field("zoom", &R::zoom),           field("barra", &R::barra),
                          field("sons", &R::sons),         field("fade", &R::fade)};
    }
};

// The backend's AI function's text.
struct TextoDoHub {
    std::string texto;
    static constexpr auto fields() { return std::tuple{coding::field("texto", &TextoDoHub::texto)}; }
};

// The local model's guided answer.
Json localSchema() {
    // The lists are not enforced as enums: a description only says that the value is one of the
    // names, which the model sees in the system text. A name outside the list therefore can
    // arrive, and modeloDaIA settles it with a default.
    const std::pair<const char*, const char*> described[] = {
        {"nome", "Nome do modelo, até 3 palavras"},
        {"descricao", "Uma frase curta dizendo como o vídeo fica"},
        {"legenda", "Estilo da legenda, um dos nomes da lista"},
        {"ritmo", "Natural, Dinâmico ou Intenso"},
        {"filtro", "Filtro de cor, um dos nomes da lista"},
        {"efeito", "Efeito do vídeo todo, um dos nomes da lista, ou nenhum"},
        {"destaque", "Cor do destaque da legenda em #RRGGBB"},
    };
    Json properties = Json::object();
    Json required = Json::array();
    // Each key goes into both the properties and the required list, so the schema asks the local
    // model for every choice, although the reader would accept an answer without some of them.
    for (const auto& [k, d] : described) {
        properties[k] = answer::textSchema(d);
        required.push_back(k);
    }
    for (const char* k : chaves) {
        properties[k] = {{"type", "boolean"}};
        required.push_back(k);
    }
    return {{"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}};
}

bool espaco(char32_t c) { return text::isWhiteSpace(c); }

// Equal with case and accents ignored.
std::string dobrado(std::string_view s) { return unicode::lowercased(text::folded(s)); }
bool igual(std::string_view a, std::string_view b) { return dobrado(a) == dobrado(b); }

// Entries need a std::string `name`, since the separator added in front of it is a plain C string.
// The first entry gets an empty separator, so names A and B give "A, B", and an empty table gives
// an empty text.
template <class T>
std::string nomes(const std::vector<T>& table) {
    std::string out;
    for (const T& entry : table) out += (out.empty() ? "" : ", ") + entry.name;
    return out;
}

}  // namespace

std::string regrasDeModelo() {
    std::string efeitos;
    // Every effect brings its own leading comma because the prompt already starts that list with
    // "nenhum": effects X and Y read as "nenhum, X, Y".
    for (const auto& c : kVideoEffectCases) efeitos += std::string(", ") + std::string(c.name);
    return "Você monta modelos de edição para vídeos curtos (Reels, TikTok, Shorts) num editor. A pessoa descreve o "
           "vídeo que quer e você escolhe as opções do editor que dão esse resultado. Use só as opções das listas.\n"
           "legenda: " +
           nomes(CaptionStyle::presets()) +
           ".\n"
           "ritmo (o quanto as pausas da fala são cortadas): Natural, Dinâmico, Intenso.\n"
           "filtro (cor do vídeo): " +
           nomes(ColorAdjust::presets()) +
           ".\n"
           "efeito (imagem do vídeo todo; quase sempre \"nenhum\"): nenhum" +
           efeitos +
           ".\n"
           "zoom: zoom alternado nos cortes (dá energia; desligue em vídeo calmo). barra: barra de progresso. sons: "
           "sons automáticos. fade: entra e sai do preto. destaque: cor da palavra falada na legenda, em #RRGGBB.\n"
           "nome: até 3 palavras. descricao: uma frase curta dizendo como fica.";
}

// Strict about shape and lenient about values: the result is empty only when the text cannot be
// read as the expected record, never because a choice was unknown.
std::optional<EdicaoPronta> modeloDaIA(std::string_view answerText) {
    std::string_view body = answerText;
    // Models may wrap the object in prose or a code fence, so the text from the first "{" to the
    // last "}" is kept: `Pronto: {"nome":"A"} ok` becomes `{"nome":"A"}`. Without such a pair the
    // whole text goes to the parser.
    size_t open = body.find('{');
    size_t close = body.rfind('}');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
        body = body.substr(open, close - open + 1);
    EdicaoPronta e;
    try {
        auto j = answerJson(body);
        auto lido = j ? maybeFromAnswer<Lido>(*j) : std::nullopt;
        if (!lido) return std::nullopt;
        const auto& [nome, descricao, legenda, ritmo, filtro, efeito, destaque, zoom, barra, sons, fade] = *lido;

        // A fresh id per reading means that two identical answers still become two separate edits.
        e.id = Uuid::random();
        // Trimming comes before the emptiness test below, so a name made only of blanks also gets
        // the fallback name.
        e.nome = nome ? text::prefix(text::trimmed(*nome, espaco), 24) : "";
        if (e.nome.empty()) e.nome = "Modelo da IA";
        e.descricao = descricao ? text::prefix(*descricao, 80) : "";
        // The default is set first and a match overwrites it, so an absent or unknown name needs
        // no branch of its own; rhythm and filter work the same way. What gets stored is the
        // table's spelling, not the model's, so later lookups by name still find the entry.
        e.legenda = "Destaque";
        if (legenda)
            for (const CaptionPreset& p : CaptionStyle::presets())
                if (igual(p.name, *legenda)) {
                    e.legenda = p.name;
                    break;
                }
        e.ritmo = "Dinâmico";
        if (ritmo)
            for (const Ritmo& r : EdicaoPronta::ritmos())
                if (igual(r.nome, *ritmo)) {
                    e.ritmo = std::string(r.nome);
                    break;
                }
        e.filtro = "Normal";
        if (filtro)
            for (const ColorPreset& p : ColorAdjust::presets())
                if (igual(p.name, *filtro)) {
                    e.filtro = p.name;
                    break;
                }
        // Effects match on either the display name or the raw name. With no match, "nenhum" in the
        // prompt's sense, the field keeps the initial value that EdicaoPronta gives it.
        if (efeito)
            for (const auto& c : kVideoEffectCases)
                if (igual(c.name, *efeito) || igual(c.raw, *efeito)) {
                    e.efeito = c.value;
                    break;
                }
        // The length is tested before front(), which must not be called on an empty string, and
        // the cast keeps isxdigit away from negative char values. "#e9b865" passes and is stored
        // as "#E9B865"; "#fff" and "e9b865" are ignored and leave the record's initial colour.
        const bool hex = destaque && destaque->size() == 7 && destaque->front() == '#' &&
                         std::all_of(destaque->begin() + 1, destaque->end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (hex) e.destaque = unicode::uppercased(*destaque);
        // These fallbacks repeat the initial values in Bruto; keep the two in step.
        e.zoom = zoom.value_or(true);
        e.barra = barra.value_or(false);
        e.sons = sons.value_or(false);
        e.fade = fade.value_or(false);
        e.icone = "sparkles";
        e.cores = {"#E9B865", "#B5582A"};
    } catch (const std::exception&) {
        // Reading errors end up as the same empty result as unparsable text, so the caller has one
        // failure to test.
        return std::nullopt;
    }
    return e;
}

EdicaoPronta criarModelo(std::string_view pedidoDado, const Providers& providers, const HubText* hub) {
    const std::string pedido = text::prefix(text::trimmed(pedidoDado, espaco), pedidoLimite);
    // Refused before any provider is contacted, so a blank request costs no call.
    if (pedido.empty()) throw TovikError("Descreva o vídeo que você quer.", "pedido de modelo vazio");
    const std::string regras = regrasDeModelo();
    std::string resposta;
    if (providers.claude().enabled()) {
        Json schema = Json::object();
        for (const char* k : textos) schema[k] = Claude::string();
        for (const char* k : chaves) schema[k] = {{"type", "boolean"}};
        // The typed answer is turned back into JSON text so that Claude's route passes through the
        // same name matching and defaults as the others.
        resposta = encode(providers.claude().json<Bruto>(regras, pedido, Claude::object(schema), "low", 1000,
                                                         providers.cancel()));
    } else if (hub && hub->signedIn && hub->signedIn()) {
        // No schema travels in this body, so the system message itself has to name the fields and
        // forbid fences and surrounding text.
        Json body = {{"mensagens",
                      Json::array({{{"role", "system"},
                                    {"content", regras + " Responda só com um objeto JSON, sem crases e sem texto fora "
                                                         "dele, com os campos: nome, descricao, legenda, ritmo, "
                                                         "filtro, efeito, destaque, zoom, barra, sons, fade."}},
                                   {{"role", "user"}, {"content", pedido}}})},
                     {"max_tokens", 600}};
        // A reply that does not read as TextoDoHub leaves `resposta` empty and still goes on to
        // the common reader below.
        if (auto lida = maybeFromAnswer<TextoDoHub>(tovik::Json(hub->call(body, 60)))) resposta = lida->texto;
    } else if (providers.localAvailable()) {
        Session session = Session::open(regras, providers);
        // The guided answer arrives as JSON and is dumped to text for the common reader.
        resposta = session.generate(pedido, "DaApple", localSchema()).dump();
    } else {
        throw TovikError(semProvedor, "sem provedor de IA para o modelo");
    }
    std::optional<EdicaoPronta> made = modeloDaIA(resposta);
    // Only the start of the reply goes into the error detail, which keeps a long answer from
    // filling it.
    if (!made) throw TovikError(foraDoFormato, "resposta do modelo: " + text::prefix(resposta, 200));
    return *made;
}

}  // namespace tovik::AI
