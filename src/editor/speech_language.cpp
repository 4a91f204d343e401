// The project's speech language as the studio's pickers read and write it.
#include "audio/transcribe.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/step_if_changed.h"
#include "platform/defaults/defaults.h"
#include "platform/speech/speech.h"

namespace tovik {

// Resolves the language on each call from the project's own choice and freshly loaded settings, so
// a new default counts at once.
std::string AutoEdit::speechLanguage() const {
    return Transcribe::language(editor_.project().language, speech::Settings::load(*editor_.services().defaults));
}

void AutoEdit::setSpeechLanguage(const std::string& code) {
    if (code.empty()) return;
    const std::string fallback = speech::Settings::load(*editor_.services().defaults).language;
    std::optional<std::string> stored;
    // With "pt-BR" as the default, choosing "pt-BR" stores no language in the project. With "en"
    // as the default, the same choice is written down as "pt-BR".
    if (!(code == "pt-BR" && fallback == "pt-BR")) stored = code;
    stepIfChanged(editor_, [&](Project& p) { p.language = stored; });
}

std::optional<std::string> AutoEdit::speechUnheard() const {
    const speech::Settings settings = speech::Settings::load(*editor_.services().defaults);
    // The engine is built only to see whether it throws Unserved, whose text is the answer; other
    // exceptions reach the caller.
    try {
        speech::engine(settings, Transcribe::language(editor_.project().language, settings));
    } catch (const speech::Unserved& unserved) {
        return std::string(unserved.what());
    }
    return std::nullopt;
}

}  // namespace tovik
