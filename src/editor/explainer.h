#pragma once
// The explainer video: the script the AI drafts from a subject, the
// narration (the account's voice or the user's own file) and the render
// that saves the movie and opens it as a new project. Each task runs on a
// worker with an engine context of its own and tells its screen on the main
// thread: each new step's text, then its end (its failure as our sentence;
// nothing at all once cancelled).
#include "document/json_fwd.h"
#include "document/progress.h"
#include "editor/explicativo_render.h"
#include "editor/feature.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {

class Explainer : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    using Step = std::function<void(const std::string&)>;
    // How a task ended: stopped by its cancel token (nothing else to show),
    // or done, with its failure's sentence when it failed.
    struct End {
        bool cancelled = false;
        std::optional<std::string> erro;
    };

    // The scene kinds and the names shown for them.
    static const std::vector<std::pair<std::string, std::string>>& sceneNames();
    // What the narration says for `roteiro`; "" when it does not read.
    static std::string narrationText(const Json& roteiro);
    // The account's voices, and the one chosen last (kept in the settings).
    static const std::vector<Explicativo::Voz>& voices();
    std::string savedVoice() const;
    void saveVoice(const std::string& id);

    // The AI's script on `assunto` for `negocio`, ending with a call to
    // comment `palavra`: `done` gets the engine script when it succeeded.
    void writeScript(std::string assunto, std::string negocio, std::string palavra, CancelToken cancel,
                     QObject* context, Step step, std::function<void(End, std::optional<Json>)> done);
    // Renders `roteiro` with the user's `audio`, or (none) the account's
    // voice `voz`, which needs the account: signed out, the sign-in sheet
    // opens and `done` gets the sentence at once. Once saved, `done` is
    // told and the movie opens as a new project.
    void render(Json roteiro, std::optional<std::string> audio, std::string voz, bool legendas, CancelToken cancel,
                QObject* context, Step step, std::function<void(End)> done);
};

}  // namespace tovik
