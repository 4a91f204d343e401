#pragma once
// The finished explainer movie from a script and a narration file: checked,
// the voice trimmed and heard, the scenes timed, the cue sounds mixed, every
// frame drawn by the engine in the motion page (on `Motion::line()`) and
// encoded with the mix. Blocking; call it where the engine's calls may run
// (the thread that first used the engine, the main thread).
#include "document/json_fwd.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tovik::Explicativo {

using Andamento = std::function<void(const std::string&)>;

// The output folder: the projects folder + "Explicativos".
std::filesystem::path pasta();

// The saved movie, named after the script's title in `pasta()`. Progress:
// "Ouvindo a narração…", "Juntando os sons…", "Desenhando N%" after each
// frame (called from the page's line), "Finalizando…". Throws TovikError:
// the script's problems one per line, the engine's failure, the sound's and
// the recorder's errors.
std::filesystem::path fazer(const Json& roteiro, const std::filesystem::path& audio, bool legendas,
                            const Andamento& andamento);

// The narration spoken by the account's voice: not in this build.
[[noreturn]] void narracaoDaConta();

}  // namespace tovik::Explicativo
