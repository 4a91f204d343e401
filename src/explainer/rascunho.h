#pragma once
// The draft an AI writes for an explainer: 28 texts and text lists that fill
// the fixed eight-scene story, and its conversion into the engine script.
// Transient: made by the script writer, converted at once, never stored.
#include "document/fields.h"
#include "document/json_fwd.h"

#include <string>
#include <vector>

namespace tovik::Explicativo {

struct Rascunho {
    std::string titulo, gancho, destaque, lugar, acaoDor, falaDor, tela, busca;
    std::vector<std::string> mensagens, opcoes;
    std::string falaCelular, tituloCards;
    std::vector<std::string> cards;
    std::string icone1, icone2, icone3, falaCards, ruim;
    std::vector<std::string> itensRuins;
    std::string bom;
    std::vector<std::string> itensBons;
    std::string falaComparacao, virada, destaqueVirada, tituloSolucao;
    std::vector<std::string> solucao;
    std::string falaSolucao, recompensa;

    // All 28 keys are required with their kinds (extra keys are ignored);
    // throws TovikError naming the first field that fails.
    static Rascunho decode(const Json& object);
    Json encode() const;

    static constexpr auto fields() {
        using R = Rascunho;
        using coding::field;
        return std::tuple{field("titulo", &R::titulo),
                          field("gancho", &R::gancho),
                          field("destaque", &R::destaque),
                          field("lugar", &R::lugar),
                          field("acaoDor", &R::acaoDor),
                          field("falaDor", &R::falaDor),
                          field("tela", &R::tela),
                          field("busca", &R::busca),
                          field("mensagens", &R::mensagens),
                          field("opcoes", &R::opcoes),
                          field("falaCelular", &R::falaCelular),
                          field("tituloCards", &R::tituloCards),
                          field("cards", &R::cards),
                          field("icone1", &R::icone1),
                          field("icone2", &R::icone2),
                          field("icone3", &R::icone3),
                          field("falaCards", &R::falaCards),
                          field("ruim", &R::ruim),
                          field("itensRuins", &R::itensRuins),
                          field("bom", &R::bom),
                          field("itensBons", &R::itensBons),
                          field("falaComparacao", &R::falaComparacao),
                          field("virada", &R::virada),
                          field("destaqueVirada", &R::destaqueVirada),
                          field("tituloSolucao", &R::tituloSolucao),
                          field("solucao", &R::solucao),
                          field("falaSolucao", &R::falaSolucao),
                          field("recompensa", &R::recompensa)};
    }
};

// The field names in declaration order, and which of them are lists.
struct CampoDoRascunho {
    const char* nome;
    bool lista;
};
const std::vector<CampoDoRascunho>& camposDoRascunho();

// The engine script of a draft: title, two characters and the eight scenes.
// `t` and `w` are the two look draws (0..29); the first form takes them from
// the system's random source.
Json roteiro(const Rascunho& r, const std::string& palavra);
Json roteiro(const Rascunho& r, const std::string& palavra, int t, int w);
// The call word as the closing scene shows it: upper-cased, letters, digits
// and hyphens only; "QUERO" when nothing is left.
std::string palavraDaChamada(const std::string& palavra);

}  // namespace tovik::Explicativo
