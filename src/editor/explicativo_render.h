#pragma once
// The finished explainer movie from a script and a narration file: checked,
// the voice trimmed and heard, the scenes timed, the cue sounds mixed, every
// frame drawn by the engine in the motion page (on `Motion::line()`) and
// encoded with the mix. Blocking; it runs the engine in a context of its own
// thread, so any thread may call it.
#include "document/json_fwd.h"
#include "document/tovik_error.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovik::online {
class Conta;
}
namespace tovik::AI {
struct AccountText;
}

namespace tovik::Explicativo {

using Andamento = std::function<void(const std::string&)>;

// The output folder: the projects folder + "Explicativos".
std::filesystem::path pasta();

// Thrown by `fazer` when its cancel flag is set; nothing is left behind.
class Cancelado : public TovikError {
public:
    Cancelado() : TovikError("O vídeo explicativo foi cancelado.", "gravação cancelada") {}
};

// The saved movie, named after the script's title in `pasta()`. Progress:
// "Ouvindo a narração…", "Juntando os sons…", "Desenhando N%" after each
// frame (called from the page's line), "Finalizando…". `cancelar`, when set,
// is read between the steps and before each frame. Throws TovikError: the
// script's problems one per line, the engine's failure, the sound's and the
// recorder's errors, `Cancelado`.
std::filesystem::path fazer(const Json& roteiro, const std::filesystem::path& audio, bool legendas,
                            const Andamento& andamento, const std::atomic<bool>* cancelar = nullptr);

// The voices of the account's narration: id and the name shown.
struct Voz {
    const char* id;
    const char* nome;
};
const std::vector<Voz>& vozes();
inline constexpr const char* kVozPadrao = "marin";
// The setting that keeps the chosen voice.
inline constexpr const char* kChaveDaVoz = "explicativoVoz";

// `texto` read by the account's voice `voz`: an MP3 in the narrations
// folder. Signed out (or no account), TovikError "Entre com a sua conta
// TOVIK." before anything is sent; otherwise the backend's errors.
std::filesystem::path narrarIA(const std::shared_ptr<online::Conta>& conta, const std::string& texto,
                               const std::string& voz);

// The account's text function for the script writer (none: no account).
AI::AccountText textoDaConta(std::shared_ptr<online::Conta> conta);

}  // namespace tovik::Explicativo
