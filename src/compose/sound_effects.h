#pragma once
// The built-in sound effects, in the order the library shows them. Sound
// overlays and the automatic sound track name an entry by its id; the id is
// what projects store, so it never changes even where the name reads
// differently ("vush" is the whoosh).
#include <optional>
#include <string_view>

namespace tovik::Composer {

struct SoundEffect {
    std::string_view id;
    std::string_view name;  // shown to the user
    double length = 0;      // seconds
};

inline constexpr SoundEffect sounds[] = {
    {"vush", "Whoosh", 0.35},       {"swipe", "Swipe", 0.25},    {"pop", "Pop", 0.09},
    {"ding", "Ding", 0.4},          {"boom", "Boom", 0.9},       {"riser", "Subida", 1.5},
    {"click", "Clique", 0.05},      {"camera", "Câmera", 0.25},  {"typing", "Digitação", 1.0},
    {"notify", "Notificação", 0.45}, {"shimmer", "Brilho", 0.9}, {"tick", "Tique", 0.06},
};

// The entry of `id`, compared exactly; nothing for an unknown id.
inline std::optional<SoundEffect> sound(std::string_view id) {
    for (const SoundEffect& s : sounds)
        if (s.id == id) return s;
    return std::nullopt;
}

}  // namespace tovik::Composer
