#pragma once
// Which AI runs a task: Claude when `Claude::enabled`, otherwise the local
// model, decided anew before each request and never stored. A failed request
// never falls back to the other provider. An on-device session serves one
// request and is then dropped.
#include "ai/claude.h"
#include "platform/llm/llm.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovik::AI {

// What to do when no AI answers: the key or the local model at `localURL`,
// the address the settings give (what `Providers::localServer` asks).
std::string unavailableSentence(std::string_view localURL);
inline constexpr std::string_view localFormatSentence = "Resposta do modelo local fora do formato esperado";

// Settings of the local model server.
inline constexpr std::string_view localURLKey = "modeloLocalURL";
inline constexpr std::string_view localModelKey = "modeloLocalNome";
// Overrides "modeloLocalURL" for one run when set and not empty.
inline constexpr const char* localURLVariable = "MERVEX_LOCAL_MODEL_URL";

// What the tasks run on and the flag that stops them.
class Providers {
public:
    // `settings`: the settings file of the local model's address (none: the
    // user's own).
    Providers(Claude claude, std::optional<std::filesystem::path> settings, const std::atomic<bool>* cancel = nullptr);
    // The user's key, keychain, settings and local server.
    static Providers standard(const std::atomic<bool>* cancel = nullptr);

    const Claude& claude() const noexcept { return claude_; }
    const std::atomic<bool>* cancel() const noexcept { return cancel_; }
    // The same providers stopped by `cancel` (it must outlive the copy).
    Providers stoppedBy(const std::atomic<bool>* cancel) const {
        Providers copy = *this;
        copy.cancel_ = cancel;
        return copy;
    }
    // The local model server from MERVEX_LOCAL_MODEL_URL or the settings
    // (default http://127.0.0.1:8080).
    llm::Server localServer() const;
    // Whether the local server answers now (within 1.5 s).
    bool localAvailable() const;

private:
    Claude claude_;
    std::optional<std::filesystem::path> settings_;
    const std::atomic<bool>* cancel_;
};

// The provider's name as shown to the user: this name while Claude is
// enabled, the local model's name while it answers, else "nenhuma".
inline constexpr std::string_view claudeProviderName = "Claude (Anthropic)";
std::string provider(const Providers& providers);
// Claude may be used or the local model answers.
bool anyAvailable(const Providers& providers);

// One on-device request: the task's instructions and its answer type, whose
// `schema()` carries the field descriptions and guides and whose `decode`
// builds the value.
class Session {
public:
    // Throws TovikError with `unavailableSentence` of its address when the
    // local model does not answer; nothing is asked then.
    static Session open(std::string instructions, const Providers& providers);

    template <class T>
    auto respond(const std::string& prompt) const {
        nlohmann::ordered_json value = generate(prompt, T::schemaName, T::schema());
        try {
            return T::decode(value);
        } catch (const std::exception& e) {
            throw TovikError(std::string(localFormatSentence), e.what());
        }
    }

    // The answer to `prompt` under a schema, as JSON.
    nlohmann::ordered_json generate(const std::string& prompt, std::string_view name, const nlohmann::ordered_json& schema) const;

private:
    Session(std::string instructions, llm::Server server, const std::atomic<bool>* cancel)
        : instructions_(std::move(instructions)), server_(std::move(server)), cancel_(cancel) {}

    std::string instructions_;
    llm::Server server_;
    const std::atomic<bool>* cancel_;
};

inline Session session(std::string instructions, const Providers& providers) {
    return Session::open(std::move(instructions), providers);
}

}  // namespace tovik::AI
