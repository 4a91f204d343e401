#pragma once
// A ready-made edit ("edição pronta"): a named set of look choices (caption
// preset, rhythm, colour preset, zoom, bar, sounds, effect, fade, highlight)
// that turns a talking-head video into a finished style in one step. Only
// the record and its JSON form live here so far; the user's edits are kept
// as a JSON array of these in "modelos.json" under the application data.
#include "document/enums.h"
#include "document/fields.h"
#include "document/uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik {

struct EdicaoPronta {
    Uuid id = Uuid::random();
    std::string nome;
    std::string descricao;
    std::string legenda;  // name of a caption preset
    std::string ritmo;    // "Natural", "Dinâmico" or "Intenso"
    bool zoom = false;
    std::string filtro;  // name of a colour preset; "Normal" is none
    bool barra = false;
    bool sons = false;
    std::optional<VideoEffect> efeito;
    bool fade = false;
    std::optional<std::string> destaque;  // "#RRGGBB"
    std::string icone;
    std::vector<std::string> cores;

    static constexpr auto fields() {
        using R = EdicaoPronta;
        using coding::field;
        return std::tuple{field("id", &R::id),         field("nome", &R::nome),       field("descricao", &R::descricao),
                          field("legenda", &R::legenda), field("ritmo", &R::ritmo),   field("zoom", &R::zoom),
                          field("filtro", &R::filtro), field("barra", &R::barra),     field("sons", &R::sons),
                          field("efeito", &R::efeito), field("fade", &R::fade),       field("destaque", &R::destaque),
                          field("icone", &R::icone),   field("cores", &R::cores)};
    }
    friend bool operator==(const EdicaoPronta& a, const EdicaoPronta& b) { return coding::equal(a, b); }
};

}  // namespace tovik
