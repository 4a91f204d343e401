#pragma once
// The languages of speech a project may name, in the order the pickers list
// them: the locale stored in `Project::language` and the name shown.
#include <array>
#include <string_view>

namespace tovik {

struct LanguageName {
    std::string_view code;
    std::string_view name;
};

inline constexpr std::array<LanguageName, 6> projectLanguages{{
    {"pt-BR", "Português"},
    {"en-US", "English"},
    {"es-ES", "Español"},
    {"fr-FR", "Français"},
    {"it-IT", "Italiano"},
    {"de-DE", "Deutsch"},
}};

}  // namespace tovik
