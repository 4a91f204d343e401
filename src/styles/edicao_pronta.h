#pragma once
// A ready-made edit ("edição pronta"): a named set of look choices (caption
// preset, rhythm, colour preset, zoom, bar, sounds, effect, fade, highlight)
// that turns a talking-head video into a finished style in one step. The
// eight built-in ones never leave the program; the user's own are kept by
// `Modelos` (styles/modelos.h).
#include "document/enums.h"
#include "document/fields.h"
#include "document/uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct Project;

// How hard the pauses of speech are cut: the silence cut's minimum pause and
// the time kept around speech, in seconds.
struct Ritmo {
    std::string_view nome;
    double minSilence = 0;
    double pad = 0;
};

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

    // "Natural", "Dinâmico" and "Intenso", in that order.
    static const std::vector<Ritmo>& ritmos();
    // The rhythm named exactly `nome` (case and accents count); "Dinâmico"
    // for any other name.
    static const Ritmo& ritmoDe(std::string_view nome);

    // The eight built-in edits, made once; their ids are new on each run.
    static const std::vector<EdicaoPronta>& prontas();

    // Writes the caption preset (with its font when `fonts` offers it), the
    // highlight colour, the colour look, the alternating zoom, the three
    // switches and the effect of every non-card clip into `project`. Never
    // reads `ritmo`; words, overlays, music and format stay as they were.
    void aplicar(Project& project, const std::vector<std::string>& fonts) const;
};

}  // namespace tovik
