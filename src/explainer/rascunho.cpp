/*
 * Turns a flat draft of texts into the nested script the engine plays. Decoding checks that the
 * fields are present and of the right kind, and roteiro then fits their contents to the fixed
 * story: unknown choices fall back to a default, and the lists behind fixed slots are cut or
 * padded to three. Two numbers decide how the characters look, so the same draft, call word and
 * numbers give the same script.
 */
#include "explainer/rascunho.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"

#include <array>
#include <tuple>
#include <type_traits>
#include <random>

namespace tovik::Explicativo {

namespace {

const std::array<const char*, 5> kLugares = {"sala", "escritorio", "loja", "consultorio", "rua"};
const std::array<const char*, 3> kTelas = {"busca", "whatsapp", "direct"};
const std::array<const char*, 5> kPeles = {"#8D5A3B", "#E2B48F", "#C68A62", "#5C3A26", "#F1C9A5"};
const std::array<const char*, 6> kCamisas = {"#E2B33C", "#3D5A80", "#7FB7A8", "#D9634B", "#2F7D6D", "#B9A6D9"};
const std::array<const char*, 5> kCabelos = {"curto", "longo", "coque", "cacheado", "careca"};
const std::array<const char*, 3> kHoras = {"21:04", "21:32", "22:10"};
const std::array<const char*, 3> kPerfis = {"ana.souza", "marcos_r", "bia.lima"};
const std::array<std::pair<const char*, const char*>, 3> kResultados = {
    {{"4,8", "Aberto"}, {"4,6", "Aberto"}, {"2,9", "Fechado"}}};

// The match is exact, case included: "Rua" is not "rua", so roteiro would fall back to "sala".
template <std::size_t N>
bool umDe(const std::string& v, const std::array<const char*, N>& table) {
    for (const char* x : table)
        if (v == x) return true;
    return false;
}

// Extra items are cut and missing ones become empty texts, so the callers can index 0 to 2
// whatever the draft holds.
std::vector<std::string> tresDe(std::vector<std::string> v) {
    v.resize(3);
    return v;
}

}  // namespace

// Built from Rascunho::fields(), so a field added there appears here with no second list to keep.
// The list flag comes from the member's type; the Rascunho inside decltype is never constructed.
const std::vector<CampoDoRascunho>& camposDoRascunho() {
    static const std::vector<CampoDoRascunho> table = std::apply(
        [](const auto&... f) {
            return std::vector<CampoDoRascunho>{
                {f.key, std::is_same_v<std::remove_cvref_t<decltype(Rascunho{}.*(f.member))>, std::vector<std::string>>}...};
        },
        Rascunho::fields());
    return table;
}

Rascunho Rascunho::decode(const Json& object) {
    if (!object.is_object()) throw TovikError("O rascunho não é um objeto JSON.", "rascunho");
    try {
        return fromJson<Rascunho>(object);
    } catch (const DecodeError& e) {
        // The path is a field ("cards") or an item of a list ("cards[1]").
        const std::string nome = e.path().substr(0, e.path().find('['));
        bool lista = false;
        for (const auto& c : camposDoRascunho())
            if (nome == c.nome) lista = c.lista;
        std::string sentence;
        if (object.find(nome) == object.end()) sentence = "Falta o campo " + nome + " no rascunho.";
        else if (nome != e.path()) sentence = "O campo " + nome + " do rascunho não é lista de textos.";
        else sentence = "O campo " + nome + " do rascunho não é " + (lista ? "lista." : "texto.");
        throw TovikError(sentence, nome);
    }
}

Json Rascunho::encode() const { return toJson(*this); }

// Upper-casing comes before the filter. "e-book 10%" gives "E-BOOK10": the space and the sign are
// dropped and the hyphen stays.
std::string palavraDaChamada(const std::string& palavra) {
    std::u32string kept;
    for (char32_t c : unicode::decode(unicode::uppercased(palavra)))
        if (unicode::isLetter(c) || unicode::isNumber(c) || c == U'-') kept.push_back(c);
    return kept.empty() ? std::string("QUERO") : unicode::encode(kept);
}

Json roteiro(const Rascunho& r, const std::string& palavra) {
    std::random_device source;
    // 30 is the least common multiple of 5 and 6, the table sizes the draws index, so each entry
    // of a table is equally likely.
    std::uniform_int_distribution<int> draw(0, 29);
    const int t = draw(source);
    const int w = draw(source);
    return roteiro(r, palavra, t, w);
}

// The looks come from remainders, so t and w must not be negative: a negative remainder would
// index before the table. With t = w = 7 the client takes skin 2, shirt 1 and hair 2, and the
// owner skin 4, shirt 4 and hair 3. The owner's offsets keep the two apart in all three even when
// the draws are equal.
Json roteiro(const Rascunho& r, const std::string& palavra, int t, int w) {
    const std::string lugar = umDe(r.lugar, kLugares) ? r.lugar : "sala";
    const std::string tela = umDe(r.tela, kTelas) ? r.tela : "busca";
    const std::string P = palavraDaChamada(palavra);

    Json personagens = {
        {"cliente", {{"pele", kPeles[t % 5]}, {"camisa", kCamisas[t % 6]}, {"cabelo", kCabelos[t % 5]}}},
        {"dono",
         {{"pele", kPeles[(w + 2) % 5]},
          {"camisa", kCamisas[(w + 3) % 6]},
          {"cabelo", kCabelos[(w + 1) % 5]},
          {"jaleco", lugar == "consultorio"}}}};

    Json celular = {{"tipo", "celular"}, {"quem", "cliente"}, {"tela", tela}, {"fala", r.falaCelular}};
    // Messages are cut to three but not padded, so a short list gives fewer bubbles rather than
    // empty ones. The limit also keeps k inside kHoras and kPerfis.
    const std::size_t n = std::min<std::size_t>(3, r.mensagens.size());
    if (tela == "whatsapp") {
        celular["contato"] = "Cliente";
        Json ms = Json::array();
        for (std::size_t k = 0; k < n; ++k) ms.push_back({{"de", "ele"}, {"texto", r.mensagens[k]}, {"hora", kHoras[k]}});
        celular["mensagens"] = ms;
    } else if (tela == "direct") {
        celular["titulo"] = "Direct";
        Json its = Json::array();
        for (std::size_t k = 0; k < n; ++k)
            its.push_back({{"nome", kPerfis[k]}, {"texto", r.mensagens[k]}, {"tempo", "2 d"}, {"nao_lida", true}});
        celular["itens"] = its;
    } else {
        celular["busca"] = r.busca;
        celular["sugestoes"] = {r.busca, r.busca + " aberto agora", r.busca + " avaliações"};
        Json res = Json::array();
        // Unlike the messages, the results are always three, because each is paired with a fixed
        // rating and status. The last one is the closed business, shown dimmed.
        const auto nomes = tresDe(r.opcoes);
        for (int k = 0; k < 3; ++k)
            res.push_back({{"nome", nomes[k]},
                           {"nota", kResultados[k].first},
                           {"status", kResultados[k].second},
                           {"apagado", k == 2}});
        celular["resultados"] = res;
        celular["tocar"] = 0;
    }

    const auto cards = tresDe(r.cards);
    // Pointers into the draft, which outlives this call, let the loop pair card k with its own
    // icon field.
    const std::array<const std::string*, 3> icones = {&r.icone1, &r.icone2, &r.icone3};
    Json itens = Json::array();
    for (int k = 0; k < 3; ++k) itens.push_back({{"texto", cards[k]}, {"icone", *icones[k]}});
    Json passos = Json::array();
    for (const auto& x : tresDe(r.solucao)) passos.push_back({{"texto", x}, {"icone", "check"}});

    // The scenes are copied in here, so celular, itens and passos must be complete by now. The
    // array's order is the order of the story.
    Json cenas = Json::array({
        {{"tipo", "frase"}, {"fala", r.gancho}, {"destaque", r.destaque}},
        {{"tipo", "pessoa"},
         {"lugar", lugar},
         {"atores", Json::array({{{"quem", "cliente"}, {"acao", r.acaoDor}}})},
         {"fala", r.falaDor}},
        celular,
        {{"tipo", "cards"}, {"titulo", r.tituloCards}, {"fala", r.falaCards}, {"itens", itens}},
        {{"tipo", "comparacao"},
         {"fala", r.falaComparacao},
         {"esquerda", {{"titulo", r.ruim}, {"tom", "ruim"}, {"itens", tresDe(r.itensRuins)}}},
         {"direita", {{"titulo", r.bom}, {"tom", "bom"}, {"itens", tresDe(r.itensBons)}}}},
        {{"tipo", "frase"}, {"fala", r.virada}, {"destaque", r.destaqueVirada}},
        {{"tipo", "cards"},
         {"titulo", r.tituloSolucao},
         {"fala", r.falaSolucao},
         {"quem", "dono"},
         {"acao", "apontando"},
         {"itens", passos}},
        {{"tipo", "cta"},
         {"palavra", P},
         {"subtitulo", "que eu te mando " + r.recompensa},
         {"fala", "Comenta " + P + " que eu te mando " + r.recompensa + "."}},
    });
    return {{"titulo", r.titulo}, {"personagens", personagens}, {"cenas", cenas}};
}

}  // namespace tovik::Explicativo
