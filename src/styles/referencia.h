#pragma once
// An analysed reference video: what it cuts, shows, says and how it looks;
// and everything derived from that for the user's own video. The derived
// values are pure functions of the record, computed when asked.
#include "document/caption_style.h"
#include "document/enums.h"
#include "document/fields.h"
#include "document/medidas.h"
#include "document/url.h"
#include "document/uuid.h"
#include "document/word.h"
#include "styles/edicao_pronta.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

struct Project;

struct Referencia {
    // One piece of text read on one frame; `y` is the box's centre from the
    // bottom edge and `altura` its height, both fractions of the frame height.
    struct Texto {
        double t = 0;
        std::string texto;
        double y = 0;
        double altura = 0;

        static constexpr auto fields() {
            using R = Texto;
            using coding::field;
            return std::tuple{field("t", &R::t), field("texto", &R::texto), field("y", &R::y),
                              field("altura", &R::altura)};
        }
        friend bool operator==(const Texto& a, const Texto& b) { return coding::equal(a, b); }
    };

    Uuid id = Uuid::random();
    std::string nome;
    std::optional<Url> arquivo;
    double criada = 0;  // seconds since 1 January 2001, UTC
    double duracao = 0;
    Format formato = Format::vertical;
    std::vector<double> cortes;
    std::vector<Word> palavras;
    std::vector<Texto> textos;
    std::vector<double> zooms;
    std::optional<Medidas> medidas;
    std::optional<double> bpm;
    std::optional<std::string> porque;
    std::optional<std::vector<std::string>> partes;

    static constexpr auto fields() {
        using R = Referencia;
        using coding::field;
        return std::tuple{field("id", &R::id),           field("nome", &R::nome),         field("arquivo", &R::arquivo),
                          field("criada", &R::criada),   field("duracao", &R::duracao),   field("formato", &R::formato),
                          field("cortes", &R::cortes),   field("palavras", &R::palavras), field("textos", &R::textos),
                          field("zooms", &R::zooms),     field("medidas", &R::medidas),   field("bpm", &R::bpm),
                          field("porque", &R::porque),   field("partes", &R::partes)};
    }
    friend bool operator==(const Referencia& a, const Referencia& b) { return coding::equal(a, b); }

    // `duracao` / (cuts + 1).
    double tomada() const;
    // Words per minute, the length counted as at least 1 s.
    double palavrasPorMinuto() const;

    // (label, value) rows in Portuguese, in their fixed order.
    std::vector<std::pair<std::string, std::string>> resumo() const;
    // Texts on more than 60 % of the frames that show any text (logos,
    // handles), when at least 5 frames do.
    std::set<std::string> textosFixos() const;
    // Cuts in the first 3 s.
    int cortesNoGancho() const;
    // The texts that caption the speech.
    std::vector<Texto> linhasDeLegenda() const;
    // The caption style those lines imply; nothing with fewer than 3.
    std::optional<CaptionStyle> legenda() const;
    // How hard to cut the pauses: one of `EdicaoPronta::ritmos()`.
    const Ritmo& ritmo() const;
    // The headline of the first 3 s, when one stands out.
    std::optional<std::string> titulo() const;
    // The words joined by single spaces.
    std::string fala() const;

    // Sets `project` up like this reference: format, caption placement and
    // size, alternating zoom, colour matched to `own` and sound effects.
    void aplicar(Project& project, const std::optional<Medidas>& own) const;
};

}  // namespace tovik
