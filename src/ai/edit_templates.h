#pragma once
// Ready-made edits written by an AI from the user's own words: exactly one
// provider is asked (Claude with the user's key, else the maker's backend
// when signed in, else the local model) and its answer is read by one
// lenient reader that maps every value onto the names the editor knows.
#include "ai/providers.h"
#include "styles/edicao_pronta.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::AI {

// The maker's backend AI text function ("functions/v1/mervex-ia"), when the
// account is available: whether the user is signed in, and one call of a
// JSON body with a time-out in seconds, answering the backend's JSON.
struct HubText {
    std::function<bool()> signedIn;
    std::function<nlohmann::ordered_json(const nlohmann::ordered_json& body, int timeoutSeconds)> call;
};

// The system text: the editor's options, listed from the preset tables.
std::string regrasDeModelo();

// The edit an answer text holds, or nothing when it does not read.
std::optional<EdicaoPronta> modeloDaIA(std::string_view answer);

// Asks the first available provider for an edit built from `pedido`.
// Throws TovikError: an empty request, no provider, the provider's own
// failure, or an answer out of format. `hub` null: no account in this build.
EdicaoPronta criarModelo(std::string_view pedido, const Providers& providers, const HubText* hub = nullptr);

}  // namespace tovik::AI
