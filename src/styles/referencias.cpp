/*
 * Keeps the saved analyses by handing each read, insert and removal to the shared list codec, with
 * the file path given by the caller. Reading also turns the codec's report of damaged entries into
 * one Portuguese sentence for the user.
 */
#include "styles/referencias.h"

#include "document/unicode_text.h"
#include "platform/folders/folders.h"
#include "styles/list_codec.h"

namespace tovik::Referencias {

std::filesystem::path arquivo() {
    std::filesystem::path folder = folders::appData();
    std::error_code ignored;
    // The error_code overload keeps a failed creation from throwing; the path is returned either
    // way.
    std::filesystem::create_directories(folder, ignored);
    return folder / "referencias.json";
}

Lidas ler(const std::filesystem::path& file) {
    lista::Lida<Referencia> lida = lista::lerTodos<Referencia>(file);
    Lidas out{std::move(lida.itens), std::nullopt};
    const std::string copia = " (uma cópia do arquivo como estava ficou ao lado de " + file.filename().string() + ")";
    // Damage to the whole file is tested first, so it takes precedence over messages naming single
    // records.
    if (lida.inteiraDanificada) {
        out.aviso = "A lista de análises de referência estava danificada e ficou de lado" + copia + ".";
    } else if (lida.deixados.size() == 1) {
        out.aviso = "A análise de referência “" + lida.deixados.front() +
                    "” estava danificada e ficou de lado; as outras continuam" + copia + ".";
    } else if (!lida.deixados.empty()) {
        std::string nomes;
        // Three names come out as “A”, “B” e “C”, with "e" only before the last.
        for (std::size_t i = 0; i < lida.deixados.size(); ++i)
            nomes += (i == 0 ? "“" : i + 1 == lida.deixados.size() ? " e “" : ", “") + lida.deixados[i] + "”";
        out.aviso = "As análises de referência " + nomes + " estavam danificadas e ficaram de lado; as outras continuam" +
                    copia + ".";
    }
    if (out.aviso) out.aviso = unicode::readable(*out.aviso);
    return out;
}

void guardar(const std::filesystem::path& file, const Referencia& referencia) {
    lista::guardarPrimeiro(file, referencia, limite);
}

void esquecer(const std::filesystem::path& file, const Uuid& id) { lista::esquecerId<Referencia>(file, id); }

}  // namespace tovik::Referencias
