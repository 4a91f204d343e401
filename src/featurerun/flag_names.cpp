/*
 * Reads the words of name-valued flags as enum values and checks given values against the accepted
 * names. The layout, shape and theme tables serve both the readers and the check, so a word added
 * to one is accepted and understood together. The other rows draw their names from enum raw values
 * or from the sound and look tables. checkNames changes nothing and hands nothing on: the steps
 * read their flags again themselves.
 */
#include "featurerun/flag_names.h"

#include "compose/sound_effects.h"
#include "document/color_adjust.h"
#include "document/enum_table.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

namespace tovik::featurerun {

namespace {

constexpr WordCase<MediaLayout> kLayouts[] = {{"janela", MediaLayout::window}, {"dividida", MediaLayout::split}};
constexpr WordCase<ShapeKind> kShapes[] = {
    {"circulo", ShapeKind::circle}, {"seta", ShapeKind::arrow}, {"linha", ShapeKind::underline}};
constexpr WordCase<MotionTheme> kThemes[] = {{"claro", MotionTheme::light}, {"preto", MotionTheme::black}};

}  // namespace

// An absent word and an unknown one both give nullopt, so a caller cannot tell them apart;
// checkNames is what reports the unknown one. themeWord behaves the same way.
std::optional<MediaLayout> layoutWord(const std::optional<std::string>& word) {
    return word ? fromWord(kLayouts, *word) : std::nullopt;
}

std::optional<ShapeKind> shapeWord(const std::string& word) { return fromWord(kShapes, word); }

std::optional<MotionTheme> themeWord(const std::optional<std::string>& word) {
    return word ? fromWord(kThemes, *word) : std::nullopt;
}

namespace {

// Built from the enum's own case table, so a new case is accepted by the check without a change
// here.
template <class E>
std::vector<std::string> rawValues() {
    std::vector<std::string> out;
    for (const auto& c : enumCases<E>) out.emplace_back(c.raw);
    return out;
}

struct NameFlag {
    std::string_view flag;
    std::string_view what;  // "o som", "a transição", …
    // A function, not a stored list, so the names are gathered only for a flag that was given.
    std::function<std::vector<std::string>()> names;
};

const std::vector<NameFlag>& nameFlags() {
    static const std::vector<NameFlag> table = {
        {"--som", "O som", [] {
             std::vector<std::string> out;
             for (const Composer::SoundEffect& s : Composer::sounds) out.emplace_back(s.id);
             return out;
         }},
        {"--transicao", "A transição", rawValues<Transition>},
        {"--filtro", "O filtro", [] {
             std::vector<std::string> out;
             for (const ColorAdjust::LookKey& look : ColorAdjust::lookKeys()) out.emplace_back(look.key);
             return out;
         }},
        {"--animacao", "A animação", rawValues<TextAnimation>},
        {"--legenda-entrada", "A entrada", rawValues<TextAnimation>},
        {"--legenda-saida", "A saída", rawValues<ExitAnimation>},
        {"--saida", "A saída", rawValues<ExitAnimation>},
        {"--loop", "O movimento", rawValues<LoopAnimation>},
        {"--voz-efeito", "O efeito de voz", rawValues<VoiceEffect>},
        {"--janela-formato", "O formato de janela", rawValues<WindowShape>},
        {"--motion", "O motion", rawValues<MotionTemplate>},
        {"--motion-tema", "O tema", [] { return wordsOf(kThemes); }},
        {"--layout", "O layout", [] { return wordsOf(kLayouts); }},
        {"--forma", "A forma", [] { return wordsOf(kShapes); }},
    };
    return table;
}

}  // namespace

void checkNames(const Inputs& in) {
    for (const NameFlag& f : nameFlags()) {
        const std::optional<std::string> value = in.arg(f.flag);
        if (!value) continue;
        const std::vector<std::string> names = f.names();
        // The match is exact, case included: "Janela" is refused for "--layout" although "janela"
        // passes.
        if (std::find(names.begin(), names.end(), *value) != names.end()) continue;
        std::string list;
        // For "--layout x" this gives "janela, dividida", and the message reads "O layout x não
        // existe (--layout aceita: janela, dividida)."
        for (std::size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
        throw TovikError(std::string(f.what) + " " + *value + " não existe (" + std::string(f.flag) + " aceita: " +
                             list + ").",
                         std::string(f.flag) + " " + *value);
    }
}

}  // namespace tovik::featurerun
