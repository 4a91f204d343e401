#pragma once
// The AI director: plans animated scenes over a captioned talking video.
// `direct` lays scene cards, camera zooms, cut transitions and strong words
// (the advanced edit); `explain` lays motion cards between the stretches of
// speech (the explainer). Both ask Claude when it is enabled, else the local
// model, work on a copy and return it; plan content never fails them: what
// does not fit (unknown types, word numbers out of range, cards too close or
// too late) is dropped one by one.
//
// Word numbers index the director's spoken-word list: the captions with no
// word limit and a 0.6 s gap, flattened to their parts, in timeline order.
#include "ai/providers.h"
#include "document/project.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik::Director {

enum class Intensity { subtle, balanced, max };
inline constexpr Intensity kIntensities[] = {Intensity::subtle, Intensity::balanced, Intensity::max};
std::string_view rawValue(Intensity i);
// As the AI panel shows it: "Sutil", "Equilibrada", "Máxima".
std::string_view name(Intensity i);
// Scenes per minute asked of the model: "3 a 4", "5 a 6", "8 a 9".
std::string_view density(Intensity i);

// The motion director's answer.
struct Plan {
    struct Scene {
        std::string type, quote, kicker, text, sub;
        int from = 0;
        double seconds = 0;
        std::vector<std::string> items;
    };
    struct Move {
        int at = 0;
        std::string kind;
    };
    std::vector<Scene> scenes;
    std::vector<Move> camera;
    std::vector<Move> transitions;
    std::vector<int> emphasis;
    // Every key required with its type; unknown keys ignored. Throws.
    static Plan decode(const nlohmann::ordered_json& value);
};

// The explainer card director's answer from Claude.
struct MotionPlan {
    struct Scene {
        std::string templateName, quote, layout, kicker, text, sub, stat;
        int from = 0;
        double seconds = 0;
        std::vector<std::string> items;
        std::vector<int> itemFrom;
    };
    std::vector<Scene> scenes;
    std::vector<int> emphasis;
    static MotionPlan decode(const nlohmann::ordered_json& value);
};

// Its on-device twin: caption line numbers (from 1) and no times.
struct DeviceMotionPlan {
    struct Scene {
        std::string templateName;
        int line = 0;
        std::string layout, kicker, text, sub;
        std::vector<std::string> items;
        std::string stat;
    };
    std::vector<Scene> scenes;
    static constexpr const char* schemaName = "AppleMotionPlan";
    static nlohmann::ordered_json schema();
    static DeviceMotionPlan decode(const nlohmann::ordered_json& value);
};

// --- Placement helpers (director_plans.cpp); pure ---
// The spoken-word list of a project.
std::vector<Caption> spokenWords(const Project& project);
// Where the quoted words really start near word `wished`: within 40 words,
// the earlier position first at each distance; else `wished` clamped.
int snapIndex(const std::vector<std::string>& words, int wished, std::string_view quote);
// The clip that begins at the cut nearest to `t` (never clip 0), when it lies
// within `window` seconds.
std::optional<int> nearestCut(const Project& project, double t, double window);
// The text without its long words (4+ letters) that nobody said; empty when
// no long word is left.
std::string spokenOnly(std::string_view text, const std::set<std::string>& spoken);
// When each item is spoken between `from` and `until`, searching on from the
// last match.
std::vector<std::optional<double>> itemTimes(const std::vector<std::string>& items,
                                             const std::vector<std::pair<std::string, double>>& words, double from,
                                             double until);
// Item times evened out for showing on a card of `duration` seconds.
std::optional<std::vector<double>> steady(const std::vector<std::optional<double>>& times, double duration);

// --- The directors (director_direct.cpp, director_explain.cpp) ---
// The motion director's system prompt at an intensity.
std::string directorSystemPrompt(Intensity intensity);
// The captions of at most 30 words (1 s gap), one line each:
// "[12.4 s] 31:isso 32:muda", word numbers running on from 0.
std::string numberedTranscript(const Project& project);

struct Directed {
    Project project;
    int count = 0;  // cards placed
};
// The advanced edit at an intensity. Throws the captions-first sentence
// before any request when nothing is spoken, and the provider's errors.
Directed direct(const Project& project, Intensity intensity, const AI::Providers& providers);
// The explainer cards. Throws the captions-first sentence, the no-AI
// sentence, and the provider's errors.
Directed explain(const Project& project, const AI::Providers& providers);

inline constexpr std::string_view noAISentence =
    "O Explicativo precisa de IA: ligue o modelo local nas configurações do sistema ou o Claude em TOVIK Mervex › "
    "Configurações";

// The motion templates' default lengths in seconds, as the motion page has
// them (the director may not depend on the motion engine).
double templateSeconds(MotionTemplate kind);

}  // namespace tovik::Director
