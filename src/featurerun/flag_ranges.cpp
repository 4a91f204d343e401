/*
 * Holds the numeric limits in one table and runs the command line through them, then tests the
 * format's name. Limits of flags that pick from a list follow that list's size, so they move with
 * it.
 */
#include "featurerun/flag_ranges.h"

#include "document/caption_style.h"
#include "document/enums.h"
#include "document/text_presets.h"
#include "document/tovik_error.h"
#include "editor/timeline.h"

namespace tovik::featurerun {

// Fractions, seconds and degrees as the panels offer them; weights on both
// the 0–15 scale and the hundreds of CSS, which the font table reads alike.
const std::vector<FlagRange>& flagRanges() {
    static const std::vector<FlagRange> ranges = [] {
        // The last valid position of a list: 12 entries give 0 to 11. The count becomes a double
        // before the subtraction, so an empty list gives −1 instead of wrapping round.
        auto last = [](std::size_t count) { return double(count) - 1; };
        return std::vector<FlagRange>{
            {"--estilo", 0, last(CaptionStyle::presets().size()), true, ""},
            {"--legenda-peso", 0, 1000, true, ""},
            {"--musica-inicio", 0, 600, false, "segundos"},
            {"--janela-girar", -360, 360, false, "graus"},
            {"--opacidade", 0, 1, false, ""},
            {"--forca", 0, 1, false, ""},
            {"--girar", 0, 3, true, "quartos de volta"},
            {"--texto-x", 0, 1, false, ""},
            {"--estilo-texto", 0, last(TextPreset::all().size()), true, ""},
            {"--tempo-entrada", 0, 10, false, "segundos"},
            {"--tempo-saida", 0, 10, false, "segundos"},
            {"--peso", 0, 1000, true, ""},
            {"--espaco", -0.5, 1, false, ""},
            {"--cantos", 0, 200, false, ""},
            {"--texto-girar", -360, 360, false, "graus"},
            {"--visual", 0, last(Timeline::visuals().size()), true, ""},
        };
    }();
    return ranges;
}

void checkFlagValues(const std::vector<std::string>& args) {
    // The ranges come first, so a command line with both a bad number and a bad format is refused
    // for the number.
    checkRanges(args, flagRanges());
    // An absent format passes. The sentence quotes at most 40 bytes of the value, while the detail
    // beside it carries the whole.
    if (auto format = flagValue(args, "--formato"); format && !fromRawValue<Format>(*format))
        throw TovikError("O valor de --formato precisa ser 9:16, 1:1, 4:5 ou 16:9; recebeu " +
                             std::string(format->substr(0, 40)) + ".",
                         "formato desconhecido: " + *format);
}

}  // namespace tovik::featurerun
