#include "editor/ai_engines.h"

namespace tovik {

AiEngines AiEngines::standard() {
    AiEngines engines;
    engines.providers = [] { return AI::Providers::standard(); };
    engines.beats = [](const std::filesystem::path& file) { return Silence::beats(file); };
    return engines;
}

AiEngines Editor::aiEngines() const { return aiEngines_ ? *aiEngines_ : AiEngines::standard(); }

void Editor::setAiEngines(AiEngines engines) { aiEngines_ = std::make_shared<const AiEngines>(std::move(engines)); }

}  // namespace tovik
