/*
 * Supplies the engines the AI tasks run on and tracks which provider would answer them. Nothing is
 * asked until readAiProvider is first called; from then on, changed settings or replaced engines
 * ask again. The question runs on a worker, and its answer is stored only if the agent still
 * exists and no newer read has begun.
 */
#include "editor/ai_engines.h"
#include "editor/agent.h"
#include "editor/ai_settings.h"
#include "editor/editor.h"
#include "editor/worker.h"

#include <QPointer>

#include <nlohmann/json.hpp>  // the conversation holds JSON values

namespace tovik {

namespace {

constexpr std::string_view kNoProvider = "nenhuma";

// The provider's name on a worker; a failure to ask counts as none.
QCoro::Task<> readProvider(QPointer<Agent> agent, AiEngines engines, std::function<void(Agent&, std::string)> land) {
    auto job = [engines] {
        try {
            return engines.providers ? AI::provider(engines.providers()) : std::string(kNoProvider);
        } catch (const std::exception&) {
            return std::string(kNoProvider);
        }
    };
    std::string name = co_await onWorker(waitingPool(), std::move(job));
    if (agent) land(*agent, std::move(name));
}

}  // namespace

AiEngines AiEngines::standard() {
    AiEngines engines;
    engines.providers = [] { return AI::Providers::standard(); };
    engines.beats = [](const std::filesystem::path& file) { return Silence::beats(file); };
    return engines;
}

Agent::Agent(Editor& editor) : Feature(editor) {
    connect(&AiSettingsChanges::instance(), &AiSettingsChanges::changed, this, [this] {
        if (providerWanted_) readAiProvider();
    });
    connect(&editor, &Editor::projectChanged, this, &Agent::followProject);
}

Agent::~Agent() = default;

AiEngines Agent::aiEngines() const { return aiEngines_ ? *aiEngines_ : AiEngines::standard(); }

void Agent::setAiEngines(AiEngines engines) {
    aiEngines_ = std::make_shared<const AiEngines>(std::move(engines));
    if (providerWanted_) readAiProvider();
}

void Agent::clearChat() {
    chatHistory.clear();
    setChatLog({});
}

// Before the first answer this is false. During a repeated read the previous answer stands until
// the new one lands.
bool Agent::aiAvailable() const { return aiProvider_ && *aiProvider_ != kNoProvider; }

bool Agent::claudeEnabled() const { return aiProvider_ && *aiProvider_ == AI::claudeProviderName; }

void Agent::readAiProvider() {
    providerWanted_ = true;
    // Each read keeps its own number. If reads 1 and 2 overlap, answer 1 finds the counter at 2
    // and is dropped, even when it arrives last.
    const int read = ++providerRead_;
    readProvider(QPointer<Agent>(this), aiEngines(), [read](Agent& agent, std::string name) {
        if (read != agent.providerRead_) return;  // a newer read is on its way
        agent.aiProvider_ = std::move(name);
        emit agent.aiProviderChanged();
    });
}

}  // namespace tovik
