#pragma once
// A request from a client of the work group, kept whole in the project it
// was made for. Keys keep the backend's snake_case names.
#include "document/fields.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik {

struct Pedido {
    std::string id;
    std::string cliente_id;
    std::optional<std::string> cliente_nome;
    std::string titulo;
    std::optional<std::string> briefing;
    std::vector<std::string> midias;
    std::optional<std::string> legenda;
    std::optional<std::string> agendar_para;
    std::optional<std::string> agente;
    std::string status;
    std::optional<std::string> created_at;

    static constexpr auto fields() {
        using R = Pedido;
        using coding::field;
        return std::tuple{field("id", &R::id),           field("cliente_id", &R::cliente_id),
                          field("cliente_nome", &R::cliente_nome), field("titulo", &R::titulo),
                          field("briefing", &R::briefing), field("midias", &R::midias),
                          field("legenda", &R::legenda), field("agendar_para", &R::agendar_para),
                          field("agente", &R::agente),   field("status", &R::status),
                          field("created_at", &R::created_at)};
    }
    friend bool operator==(const Pedido& a, const Pedido& b) { return coding::equal(a, b); }
};

}  // namespace tovik
