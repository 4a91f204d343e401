/*
 * Gives each side-panel tab its panel title and its icon's symbol name, through plain switches.
 */
#include "editor/editor_types.h"

namespace tovik {

std::string_view titulo(Aba aba) {
    switch (aba) {
        case Aba::modelos: return "Modelos e edições prontas";
        case Aba::fala: return "Editar pela fala";
        case Aba::filtros: return "Filtros e cor";
        case Aba::ia: return "Inteligência artificial";
        // Tabs without a longer title use the short name from `kAbaCases`.
        default: return nome(aba);
    }
}

// Has no default case, so a compiler with switch warnings can point out a newly added tab that
// lacks an icon.
std::string_view icone(Aba aba) {
    switch (aba) {
        case Aba::midia: return "photo.on.rectangle.angled";
        case Aba::modelos: return "wand.and.stars";
        case Aba::legendas: return "captions.bubble";
        case Aba::fala: return "text.quote";
        case Aba::texto: return "textformat";
        case Aba::audio: return "music.note";
        case Aba::efeitos: return "sparkles";
        case Aba::transicoes: return "square.split.2x1";
        case Aba::filtros: return "camera.filters";
        case Aba::elementos: return "square.on.circle";
        case Aba::ia: return "brain.head.profile";
    }
    // Reached only by a value outside the enumerators; the result is an empty view.
    return {};
}

}  // namespace tovik
