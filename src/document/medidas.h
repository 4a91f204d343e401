#pragma once
// The colour measures of a video, every value a fraction 0–1: mean luma
// (BT.709 weights), the luma at the 5th and 95th percentiles, the mean
// chroma (largest minus smallest channel), and the mean red and blue. The
// same record describes a reference video and the user's own project.
#include "document/fields.h"

namespace tovik {

struct Medidas {
    double media = 0;
    double p5 = 0;
    double p95 = 0;
    double croma = 0;
    double vermelho = 0;
    double azul = 0;

    static constexpr auto fields() {
        using R = Medidas;
        using coding::field;
        return std::tuple{field("media", &R::media), field("p5", &R::p5),           field("p95", &R::p95),
                          field("croma", &R::croma), field("vermelho", &R::vermelho), field("azul", &R::azul)};
    }
    friend bool operator==(const Medidas& a, const Medidas& b) { return coding::equal(a, b); }
};

}  // namespace tovik
