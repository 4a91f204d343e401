#pragma once
// The account's cloud box ("DRAV Box"): the two folders under
// "<account id>/Mervex/", their listing, the storage limits, signed
// downloads into the cache and resumable uploads (tus 1.0.0). Blocking;
// throws TovikError.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::online {

class Conta;

namespace box {

struct Item {
    std::string caminho;
    std::string nome;
    std::int64_t tamanho = 0;
    std::optional<double> atualizado;  // Unix seconds

    friend bool operator==(const Item&, const Item&) = default;
};

struct Limites {
    std::int64_t uso = 0;
    std::int64_t cota = 1073741824;
    std::int64_t maxArquivo = 104857600;

    friend bool operator==(const Limites&, const Limites&) = default;
};

// "700 MB", "1 GB": whole mebibytes below a gibibyte, whole gibibytes above.
std::string textoTamanho(std::int64_t bytes);
// Throws the plan's sentence when a file of `tamanho` does not fit.
void caber(const Limites& limites, std::int64_t tamanho);
// Each segment of a storage path percent-encoded; the slashes kept.
std::string url(std::string_view caminho);

// The folder's files ("Exportados" or "Originais"), newest first, at most 200.
std::vector<Item> listar(Conta& conta, const std::string& pasta);
Limites limites(Conta& conta);
// The item's local copy in the box cache (`cache` + "DRAV Box"), reused when
// its size matches.
std::filesystem::path baixar(Conta& conta, const Item& item, const std::filesystem::path& cache);

// How an upload reports and waits.
struct Envio {
    // 0 when it begins, the server's share after each accepted part, nothing
    // while the connection is down, 1 when done.
    std::function<void(std::optional<double>)> progresso;
    // Waits that many seconds (a sleep by default); tests make it instant.
    std::function<void(double)> esperar;
    // Wall-clock Unix seconds, for the deadline.
    std::function<double()> agora;
    const std::atomic<bool>* cancelar = nullptr;
    std::int64_t parte = 6291456;
    double espera = 2.0;
    double prazo = 7000;
    // The tus endpoint; the backend's "storage/v1/upload/resumable/sign"
    // when empty.
    std::string endpoint;
};

// The content type stored with a file, by its extension.
std::string tipoDe(const std::filesystem::path& arquivo);
// Uploads `arquivo` into the folder under `nome` (its own name when empty,
// stamped when taken) and returns the stored path.
std::string subir(Conta& conta, const std::filesystem::path& arquivo, const std::string& pasta,
                  const std::optional<std::string>& nome, const Envio& envio);
// The tus transfer of a granted slot.
void enviar(Conta& conta, const std::filesystem::path& arquivo, std::int64_t tamanho, const std::string& caminho,
            const std::string& token, const std::string& tipo, const Envio& envio);

}  // namespace box
}  // namespace tovik::online
