/*
 * Decides which AI is available and carries out requests to the local one. The local server's
 * settings are looked up on each call, not held in Providers, and Session::open then copies the
 * server it has just checked, so the check and the later request go to the same address.
 */
#include "ai/providers.h"

#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"

namespace tovik::AI {

std::string unavailableSentence(std::string_view localURL) {
    return "Nenhuma IA disponível: ponha a chave da Claude nas configurações (ou em ANTHROPIC_API_KEY) ou ligue o "
           "modelo local em " +
           std::string(localURL) + ".";
}

// The flag is held as a plain pointer and handed on to sessions, so it must outlive both; null
// means there is no flag.
Providers::Providers(Claude claude, std::optional<std::filesystem::path> settings, const std::atomic<bool>* cancel)
    : claude_(std::move(claude)), settings_(std::move(settings)), cancel_(cancel) {}

Providers Providers::standard(const std::atomic<bool>* cancel) {
    return Providers(Claude::standard(), std::nullopt, cancel);
}

llm::Server Providers::localServer() const {
    llm::Server server;
    Defaults defaults = settings_ ? Defaults(*settings_) : Defaults();
    // An empty address counts as not set and keeps the default of llm::Server, while a model name
    // is taken even when empty.
    if (auto url = defaults.text(localURLKey, localURLVariable); url && !url->empty()) server.url = *url;
    if (auto model = defaults.text(localModelKey)) server.model = *model;
    return server;
}

bool Providers::localAvailable() const { return llm::available(localServer()); }

std::string provider(const Providers& providers) {
    // Claude is tested first, which spares the wait for the local server's answer when it is
    // enabled. anyAvailable relies on the same order.
    if (providers.claude().enabled()) return std::string(claudeProviderName);
    if (providers.localAvailable()) return "Modelo local, no computador";
    return "nenhuma";
}

bool anyAvailable(const Providers& providers) {
    return providers.claude().enabled() || providers.localAvailable();
}

Session Session::open(std::string instructions, const Providers& providers) {
    llm::Server server = providers.localServer();
    if (!llm::available(server)) 
        throw TovikError(unavailableSentence(server.url), "nenhum modelo local em " + server.url);
    return Session(std::move(instructions), std::move(server), providers.cancel());
}

nlohmann::ordered_json Session::generate(const std::string& prompt, std::string_view name, const nlohmann::ordered_json& schema) const {
    llm::Generation generation;
    generation.instructions = instructions_;
    generation.prompt = prompt;
    generation.schemaName = std::string(name);
    generation.schema = schema;
    generation.cancel = cancel_;
    return llm::generate(server_, generation);
}

}  // namespace tovik::AI
