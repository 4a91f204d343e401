/*
 * Builds the table of ready-made caption looks and picks a font for a chosen one. A template
 * helper starts from a default style, lets a small lambda overwrite some fields and packs the
 * result with its name and optional font. The table is made on the first request and shared by
 * reference afterwards, so callers read one constant list. Font choice is a separate step, because
 * it depends on the fonts the caller can offer.
 */
#include "document/caption_style.h"

#include <algorithm>

namespace tovik {

namespace {

// Each preset is the default style with a few fields changed.
template <class Change>
CaptionPreset preset(std::string name, std::optional<std::string> font, Change change) {
    // Fields a lambda leaves alone follow the defaults in the header, so changing a default there
    // restyles the presets that don't set it.
    CaptionStyle style;
    change(style);
    return {std::move(name), std::move(style), std::move(font)};
}

// Presets are addressed by index, so their order matters: an entry inserted in the middle shifts
// the index of those after it. The first one changes nothing and so equals `CaptionStyle()`.
std::vector<CaptionPreset> makePresets() {
    using S = CaptionStyle;
    const std::optional<std::string> none;
    return {
        preset("Destaque", none, [](S&) {}),
        preset("Caixa", none, [](S& s) { s.size = 70, s.words = 4, s.upper = false, s.box = true; }),
        preset("Minimalista", "Helvetica Neue",
               [](S& s) { s.highlight = false, s.size = 62, s.color = "#FFFFFF", s.words = 5, s.upper = false, s.pop = false; }),
        preset("Karaokê", none, [](S& s) { s.size = 72, s.color = "#00E5FF", s.words = 6, s.pop = false; }),
        preset("Impacto", "Impact", [](S& s) { s.y = 0.4, s.size = 130, s.color = "#FF3B30", s.words = 1; }),
        preset("Marcador", "Montserrat", [](S& s) { s.size = 78, s.marker = true; }),
        preset("Pop", "Impact", [](S& s) { s.y = 0.35, s.size = 140, s.color = "#00E5FF", s.words = 2; }),
        preset("Elegante", "Georgia",
               [](S& s) { s.size = 70, s.color = "#F2C14E", s.words = 5, s.upper = false, s.pop = false; }),
        preset("Clássica", none,
               [](S& s) { s.highlight = false, s.size = 72, s.color = "#FFFFFF", s.words = 4, s.pop = false; }),
        preset("Quorval", none, [](S& s) { s.size = 90, s.color = "#3DFF6E", s.outline = 7; }),
        preset("YouTuber", "Arial Black",
               [](S& s) { s.y = 0.32, s.size = 110, s.words = 2, s.outline = 9, s.shadow = true; }),
        preset("Palavra por palavra", none, [](S& s) { s.size = 84, s.words = 4, s.reveal = true; }),
        preset("Neon azul", "Avenir Next", [](S& s) { s.size = 84, s.color = "#00E5FF", s.outline = 0, s.glow = true; }),
        preset("Neon rosa", "Avenir Next", [](S& s) { s.size = 84, s.color = "#FF4FD8", s.outline = 0, s.glow = true; }),
        preset("Caixa branca", "Avenir Next",
               [](S& s) {
                   // The zero outline has to be written out: left absent, it would draw the
                   // default width of 5 around the letters inside the box.
                   s.size = 66, s.color = "#E5262B", s.words = 4, s.upper = false, s.box = true, s.text = "#111111",
                   s.outline = 0, s.boxColor = "#FFFFFF";
               }),
        preset("Caixa amarela", "Arial Black",
               [](S& s) {
                   s.highlight = false, s.size = 68, s.color = "#111111", s.words = 4, s.box = true, s.text = "#111111",
                   s.outline = 0, s.boxColor = "#FFD400";
               }),
        preset("Sombra suave", "Avenir Next",
               [](S& s) {
                   s.highlight = false, s.size = 64, s.color = "#FFFFFF", s.words = 5, s.upper = false, s.pop = false,
                   s.outline = 0, s.shadow = true;
               }),
        preset("Documentário", "Georgia",
               [](S& s) {
                   // With `y` at 0.16 the caption's centre sits low: on a frame 1000 pixels high,
                   // 160 pixels above the bottom edge. Seven words stay within `kMaxCaptionWords`,
                   // so the number is used as given.
                   s.highlight = false, s.y = 0.16, s.size = 54, s.color = "#FFFFFF", s.words = 7, s.upper = false,
                   s.pop = false, s.outline = 0, s.shadow = true;
               }),
        preset("Manuscrito", "Marker Felt", [](S& s) { s.words = 4, s.pop = false, s.outline = 4; }),
        preset("Retrô", "American Typewriter",
               [](S& s) {
                   s.size = 78, s.color = "#FF8A3D", s.text = "#FFF3D6", s.outline = 7, s.outlineColor = "#5A2D0C";
               }),
        preset("Contorno roxo", "Arial Black", [](S& s) { s.size = 86, s.outline = 9, s.outlineColor = "#7B2CFF"; }),
        preset("Gamer", "Impact", [](S& s) { s.size = 96, s.color = "#39FF14", s.words = 2, s.outline = 6, s.glow = true; }),
        preset("Explicativo", "Avenir Next",
               [](S& s) {
                   s.highlight = false, s.y = 0.42, s.size = 92, s.color = "#9FC0FF", s.words = 5, s.outline = 0,
                   s.shadow = true, s.entrance = TextAnimation::rise, s.weight = 15, s.tiers = true;
               }),
    };
}

}  // namespace

const std::vector<CaptionPreset>& CaptionStyle::presets() {
    // A function-local static is initialised once, even when threads race to the first call, and
    // the returned reference stays valid until the program exits.
    static const std::vector<CaptionPreset> table = makePresets();
    return table;
}

std::optional<std::string> presetFont(const CaptionPreset& preset, const std::vector<std::string>& offered) {
    if (!preset.font) return std::nullopt;
    // The name must match an offered one exactly, letter case included; an empty list therefore
    // gives no font.
    if (std::find(offered.begin(), offered.end(), *preset.font) == offered.end()) return std::nullopt;
    return preset.font;
}

}  // namespace tovik
