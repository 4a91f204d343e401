#include "editor/ai_engines.h"
#include "editor/agent.h"

#include <nlohmann/json.hpp>  // the conversation holds JSON values

namespace tovik {

AiEngines AiEngines::standard() {
    AiEngines engines;
    engines.providers = [] { return AI::Providers::standard(); };
    engines.beats = [](const std::filesystem::path& file) { return Silence::beats(file); };
    return engines;
}

Agent::Agent(Editor& editor) : Feature(editor) {}

Agent::~Agent() = default;

AiEngines Agent::aiEngines() const { return aiEngines_ ? *aiEngines_ : AiEngines::standard(); }

void Agent::setAiEngines(AiEngines engines) { aiEngines_ = std::make_shared<const AiEngines>(std::move(engines)); }

}  // namespace tovik
