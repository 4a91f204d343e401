#pragma once
// The backend's two AI functions: a short chat answered by a language model
// ("functions/v1/mervex-ia") and a narration read aloud as MP3
// ("functions/v1/mervex-narrar"). Blocking; throws TovikError.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::online {

class Conta;

// The model's reply to the two messages; empty when the answer has no text.
// Templates ask with 600 tokens and 60 s, explainer scripts with 3,000 and 120 s.
std::string textoIA(Conta& conta, const std::string& sistema, const std::string& usuario, int maxTokens, double tempo);

// The narration of `texto` in voice `voz`, written as "explicativo-<Unix
// seconds>.mp3" in `pasta` (made when missing); a name already taken gets
// " 2", " 3", … so no earlier narration is overwritten.
std::filesystem::path narrarIA(Conta& conta, const std::string& texto, const std::string& voz,
                               const std::filesystem::path& pasta, long long agora);

}  // namespace tovik::online
