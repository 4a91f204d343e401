#pragma once
// Reels on the Instagram accounts connected to the backend: media uploaded
// into its storage, publication rows written, published now or at a moment
// by the backend. Blocking; throws TovikError. `cliente` is the owner when
// given (the client of a team request), else the signed-in account.
#include "document/fields.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::online {

class Conta;

namespace instagram {

struct ContaIG {
    std::string id;
    std::optional<std::string> username;
    std::optional<std::string> nome_exibicao;
    friend bool operator==(const ContaIG&, const ContaIG&) = default;

    static constexpr auto fields() {
        using R = ContaIG;
        using coding::field;
        return std::tuple{field("id", &R::id), field("username", &R::username), field("nome_exibicao", &R::nome_exibicao)};
    }
};

struct Agendado {
    std::string id;
    std::optional<std::string> legenda;
    std::optional<std::string> agendado_para;
    std::optional<std::string> publicado_em;
    std::string status;
    std::optional<std::string> erro;
    std::optional<std::string> permalink;
    friend bool operator==(const Agendado&, const Agendado&) = default;

    static constexpr auto fields() {
        using R = Agendado;
        using coding::field;
        return std::tuple{field("id", &R::id),         field("legenda", &R::legenda),
                          field("agendado_para", &R::agendado_para), field("publicado_em", &R::publicado_em),
                          field("status", &R::status), field("erro", &R::erro),
                          field("permalink", &R::permalink)};
    }

    // When it was published, else when it is scheduled (Unix seconds).
    std::optional<double> quando() const;
    // "Agendado", "Publicado", "Deu erro"…; other statuses unchanged.
    std::string situacao() const;
};

enum class Teste { manual, desempenho };

// The public address of the uploaded file.
std::string subir(Conta& conta, const std::filesystem::path& arquivo, const std::string& tipo,
                  const std::optional<std::string>& cliente, double agora);
// The backend's Instagram login page (https).
std::string conectar(Conta& conta);
// The new publication's id; with no moment it is published at once.
std::string agendar(Conta& conta, const ContaIG& ig, const std::string& legenda, const std::string& video,
                    const std::optional<std::string>& capa, std::optional<double> quando, std::optional<Teste> teste,
                    const std::optional<std::string>& cliente);
std::vector<ContaIG> contas(Conta& conta, const std::optional<std::string>& cliente);
std::vector<Agendado> agendados(Conta& conta, const std::optional<std::string>& cliente);
void cancelar(Conta& conta, const std::string& id, const std::optional<std::string>& cliente);

}  // namespace instagram
}  // namespace tovik::online
