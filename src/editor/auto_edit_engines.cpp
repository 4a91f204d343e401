// The real engines of the automatic edit, and the static entry over them.
#include "editor/auto_edit_engines.h"

#include "ai/ai.h"
#include "ai/edit_templates.h"
#include "ai/providers.h"
#include "audio/silence.h"

namespace tovik {

AutoEditEngines AutoEditEngines::standard() {
    AutoEditEngines engines;
    engines.levels = [](const std::filesystem::path& file) { return Silence::levels(file); };
    engines.transcribe = &Editor::transcribe;
    engines.faces = &Editor::withFaces;
    engines.aiAvailable = [] {
        // The availability probe asks the keychain and the local server; any
        // trouble there means no provider, not a failed edit.
        try {
            return AI::anyAvailable(AI::Providers::standard());
        } catch (const std::exception&) {
            return false;
        }
    };
    engines.hooks = [](const Project& p) { return AI::hooks(p, AI::Providers::standard()); };
    // The account is not in this build: its backend step is passed over.
    engines.modelo = [](const std::string& pedido) { return AI::criarModelo(pedido, AI::Providers::standard()); };
    return engines;
}

QCoro::Task<Project> Editor::autoEdit(Project project, std::vector<std::string> fillers, double minSilence, double pad,
                                      bool hook, std::function<void(std::string)> step) {
    return autoEditOn(AutoEditEngines::standard(), std::move(project), std::move(fillers), minSilence, pad, hook,
                      std::move(step));
}

}  // namespace tovik
