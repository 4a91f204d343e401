/*
 * Posts JSON to the backend's text and narration functions through `Conta` and decodes the one
 * field each answers with. They differ on a useless answer: text falls back to an empty string,
 * while narration throws, since it must return a file that exists. Narration goes from base64 to
 * bytes to a newly created file, and no state is kept between calls.
 */
#include "online/funcoes.h"

#include "document/json_coding.h"
#include "document/tovik_error.h"
#include "online/conta.h"
#include "platform/encoding/base64.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tovik::online {

namespace {

// The AI function's text; any other answer is no text.
struct TextoIA {
    std::string texto;
    static constexpr auto fields() { return std::tuple{coding::field("texto", &TextoIA::texto)}; }
};

// The narration function's audio, base64.
struct Narracao {
    std::string mp3;
    static constexpr auto fields() { return std::tuple{coding::field("mp3", &Narracao::mp3)}; }
};

}  // namespace

std::string textoIA(Conta& conta, const std::string& sistema, const std::string& usuario, int maxTokens, double tempo) {
    Json body = {{"mensagens", Json::array({{{"role", "system"}, {"content", sistema}}, {{"role", "user"}, {"content", usuario}}})},
                 {"max_tokens", maxTokens}};
    auto answer = conta.hub("POST", "functions/v1/mervex-ia", &body, std::nullopt, std::nullopt, {}, tempo);
    // Only an unusable answer becomes empty text; what `hub` throws still reaches the caller.
    auto texto = answer ? maybeFromAnswer<TextoIA>(*answer) : std::nullopt;
    return texto ? texto->texto : std::string();
}

std::filesystem::path narrarIA(Conta& conta, const std::string& texto, const std::string& voz,
                               const std::filesystem::path& pasta, long long agora) {
    Json body = {{"texto", texto}, {"voz", voz}};
    auto answer = conta.hub("POST", "functions/v1/mervex-narrar", &body, std::nullopt, std::nullopt, {}, 180);
    std::optional<std::string> mp3;
    // A missing field and undecodable base64 both leave `mp3` empty and meet the same error,
    // before any folder is made.
    if (auto narrada = answer ? maybeFromAnswer<Narracao>(*answer) : std::nullopt) mp3 = base64::decoded(narrada->mp3);
    if (!mp3) throw TovikError("O TOVIK Hub não devolveu a narração", "resposta sem mp3 que sirva");
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec) throw TovikError("Não consegui criar a pasta das narrações.", ec.message());
    const std::string stem = "explicativo-" + std::to_string(agora);
    // With `agora` 1700000000 the names tried are "explicativo-1700000000.mp3", then
    // "explicativo-1700000000 2.mp3", up to 999.
    for (int n = 1; n < 1000; ++n) {
        auto file = pasta / (stem + (n == 1 ? "" : " " + std::to_string(n)) + ".mp3");
        // O_EXCL claims the name, so two narrations of one second never share it.
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            // Only a taken name moves on to the next number; a full disk or a denied folder would
            // fail for every name, so it stops at once.
            if (errno == EEXIST) continue;
            throw TovikError("Não consegui gravar a narração.", std::error_code(errno, std::generic_category()).message());
        }
        std::size_t done = 0;
        // One write may accept fewer bytes than offered, so the loop resumes at `done`.
        while (done < mp3->size()) {
            ssize_t w = ::write(fd, mp3->data() + done, mp3->size() - done);
            if (w <= 0) {
                ::close(fd);
                // Removes the truncated audio. The `ec` form does not throw, so a failed removal
                // cannot replace the error reported below.
                std::filesystem::remove(file, ec);
                throw TovikError("Não consegui gravar a narração.", file.string());
            }
            done += std::size_t(w);
        }
        ::close(fd);
        return file;
    }
    throw TovikError("Não consegui gravar a narração.", "sem nome livre");
}

}  // namespace tovik::online
