#pragma once
// The client requests of the work group: listed, fetched, marked and their
// media downloaded, through the backend client. Blocking; throws TovikError.
#include "document/pedido.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::online {

class Conta;

namespace equipe {

// The label of a request's status ("novo" → "Novo"); other texts unchanged.
std::string situacao(const Pedido& pedido);
// Whether `id` is a UUID in the 8-4-4-4-12 form (either case).
bool ehUuid(std::string_view id);
// A file-name stem from a title: the nine unsafe characters and line breaks
// become blanks, trimmed, "Pedido" when empty, at most 60 characters and
// 180 bytes, cut between whole characters.
std::string nomeDeArquivo(std::string_view titulo);
// The extension of a URL's path, lower-cased when it is 1–5 letters or
// digits, else "mp4".
std::string extensao(std::string_view url);

// The open requests, newest first, at most 30.
std::vector<Pedido> abertos(Conta& conta);
// One request by id; "Pedido inválido." for an id that is not a UUID.
Pedido pedido(Conta& conta, const std::string& id);
// Moves a request to `status` ("editando", "pronto" with a publication,
// anything else by a plain update of its row).
void marcar(Conta& conta, const std::string& id, const std::string& status,
            const std::optional<std::string>& publicacao = std::nullopt);
// The request's media in `pasta`, one file per entry of `midias`, in order;
// a file already there is taken as it is. Setting `cancelar` stops it
// between files and inside a download, leaving no file of the one stopped.
std::vector<std::filesystem::path> baixar(Conta& conta, const Pedido& pedido, const std::filesystem::path& pasta,
                                          const std::atomic<bool>* cancelar = nullptr);

// The assistant: sends a message (a new conversation when `conversa` is
// empty) and answers the conversation id and the backend's "desde" time.
struct Pergunta {
    std::string conversa;
    std::string desde;

    static constexpr auto fields() {
        return std::tuple{coding::field("conversa_id", &Pergunta::conversa), coding::field("desde", &Pergunta::desde)};
    }
};
Pergunta perguntar(Conta& conta, const std::string& mensagem, const std::optional<std::string>& conversa);
// The newest assistant text after `desde`, or nothing yet.
std::optional<std::string> resposta(Conta& conta, const std::string& conversa, const std::string& desde);

}  // namespace equipe
}  // namespace tovik::online
