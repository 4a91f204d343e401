#pragma once
// The AI's draft of an explainer: the 28 fields of the fixed eight-scene
// story, written from a subject, the audience's business and the call word.
// The explainer engine turns the draft into its script.
#include "ai/providers.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tovik::AI {

inline constexpr std::string_view explainerNoAISentence =
    "Ligue a IA (entre na conta TOVIK, o Claude nos Ajustes ou o modelo local do computador) ou cole um roteiro "
    "pronto.";

// The prompt the provider reads; an empty business stands for small companies.
std::string explainerPrompt(const std::string& assunto, const std::string& negocio, const std::string& palavra);

// The draft as a JSON object with all 28 keys, from the first provider that
// holds: Claude, then the local model (the account's AI is not in this
// build). A failing provider ends the call; nothing else is tried.
nlohmann::json explainerDraft(const std::string& assunto, const std::string& negocio, const std::string& palavra,
                              const Providers& providers);

}  // namespace tovik::AI
