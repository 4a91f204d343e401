#pragma once
// The AI's draft of an explainer: the 28 fields of the fixed eight-scene
// story, written from a subject, the audience's business and the call word.
// The explainer engine turns the draft into its script.
#include "ai/providers.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace tovik::AI {

inline constexpr std::string_view explainerNoAISentence =
    "Ligue a IA (entre na conta TOVIK, o Claude nas Configurações ou o modelo local do computador) ou cole um roteiro "
    "pronto.";

// The prompt the provider reads; an empty business stands for small companies.
std::string explainerPrompt(const std::string& assunto, const std::string& negocio, const std::string& palavra);

inline constexpr std::string_view explainerOffFormatSentence = "A IA respondeu fora do formato. Tente de novo.";

// The maker's backend text function, when the account is there: whether the
// user is signed in, and the reply text to a system and a user message with
// a token limit and a time-out in seconds ("" when the answer has no text).
struct AccountText {
    std::function<bool()> signedIn;
    std::function<std::string(const std::string& sistema, const std::string& usuario, int maxTokens, double tempo)>
        reply;
};

// The system text the backend gets: the rules, then the answer's fields.
std::string explainerAccountSystem();

// The draft out of the backend's reply: from its first "{" to its last "}"
// when both are there in that order, else the whole reply. Throws TovikError
// `explainerOffFormatSentence` when that is not a draft with all 28 fields.
nlohmann::ordered_json explainerDraftFromReply(const std::string& reply);

// The draft as a JSON object with all 28 keys, from the first provider that
// holds: Claude, then the account's backend while signed in (`account` null:
// no account), then the local model. A failing provider ends the call;
// nothing else is tried.
nlohmann::ordered_json explainerDraft(const std::string& assunto, const std::string& negocio, const std::string& palavra,
                              const Providers& providers, const AccountText* account = nullptr);

}  // namespace tovik::AI
