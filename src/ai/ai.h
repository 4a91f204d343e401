#pragma once
// The typed AI tasks over a project's transcript. Each runs on the provider
// of the moment (Claude or the local model), blocks until its answer is in,
// and throws TovikError (Claude::Failure for Claude's own failures). Tasks
// that change the transcript return a changed copy; the caller applies it as
// one undoable step. Line and media numbers in answers are checked against
// what the model was shown.
#include "ai/ai_types.h"
#include "ai/line_tasks.h"
#include "ai/providers.h"
#include "document/project.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik::AI {

inline constexpr std::string_view noCaptionsSentence = "Gere as legendas antes (Legendar, em cima da timeline)";

// --- Caption review (caption_review.cpp) ---
struct Reviewed {
    Project project;
    int fixed = 0;  // answers that changed a line
};
Reviewed review(const Project& project, const Providers& providers);
// Whether `proposed` may replace a line's `current` word texts: same count,
// and at least 70 % of the positions equal once folded and normalised.
bool accept(const std::vector<std::string>& current, const std::vector<std::string>& proposed);

// --- Keywords and emojis (keywords_emojis.cpp) ---
struct Marked {
    Project project;
    int count = 0;  // words newly emphasised, or emojis placed
};
Marked keywords(const Project& project, const Providers& providers);
Marked emojis(const Project& project, const Providers& providers);
// Whether any scalar of the text has the Emoji_Presentation property.
bool isEmoji(std::string_view text);

// --- Caption translation (caption_translation.cpp) ---
// Apertium on this computer when it has the pair, else the provider of the
// moment. `target` is a language identifier such as "en" or "es-MX".
Project translated(const Project& project, const std::string& target, bool keepOriginal,
                   const Providers& providers);

// --- Opening title, call to action, post text (headline.cpp, call_to_action.cpp, post_text.cpp) ---
std::string headline(const Project& project, const Providers& providers);
std::string ask(const Project& project, const Providers& providers);
// The call-to-action sentence for an action in the templates of a language.
std::string callToAction(const std::string& action, const std::string& word, const std::string& reward,
                         const std::string& language);

Post post(const Project& project, const Providers& providers);

// --- Clip suggestions (clip_suggestions.cpp) ---
std::vector<Cut> moments(const Project& project, const std::vector<Cut>& existing,
                         const std::optional<std::string>& topic, const Providers& providers);
// The last caption of an on-device clip that starts at caption `from`.
int span(const std::vector<Caption>& captions, int from, int to);

// --- Hooks (hooks.cpp) ---
// Up to three timeline ranges of opening lines, best first.
std::vector<std::pair<double, double>> hooks(const Project& project, const Providers& providers);

// --- B-roll matching (broll.cpp) ---
struct Media {
    Url url;
    std::string about;  // what it shows, written by the caller
    double length = 0;  // seconds
};
std::vector<Overlay> broll(const Project& project, const std::vector<Media>& media, const Providers& providers);

// --- Scripts (scripts.cpp) ---
std::string script(const std::string& topic, const std::string& style, const Providers& providers);

// --- Reference reading (reference_reading.cpp) ---
// What the reference analysis measured, as the reading needs it.
struct ReferenceFacts {
    struct Texto {
        double t = 0;
        std::string texto;
    };
    std::vector<Word> palavras;
    std::vector<Texto> textos;
    std::vector<double> cortes;
    std::vector<std::string> textosFixos;
    std::vector<std::pair<std::string, std::string>> resumo;
};
struct Leitura {
    std::string porque;
    std::vector<std::string> partes;
};
Leitura leitura(const ReferenceFacts& reference, const Providers& providers);
// The prompt text the reading sends (on device cut to 6,000 characters).
std::string leituraPrompt(const ReferenceFacts& reference);

}  // namespace tovik::AI
