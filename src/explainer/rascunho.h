#pragma once
// The draft an AI writes for an explainer: 28 texts and text lists that fill
// the fixed eight-scene story, and its conversion into the engine script.
// Transient: made by the script writer, converted at once, never stored.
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
