/*
 * Holds a fixed table of text looks, writes a chosen one onto an overlay, and converts the user's
 * saved styles to and from a string. The table is built on first use from a few small builders,
 * each setting one kind of effect, and is then read by position. Applying a look replaces the
 * overlay's earlier styling, with default values stored as absent.
 */
#include "document/text_presets.h"

#include "document/json_coding.h"

namespace tovik {

namespace {

TextPreset plain(const char* name, const char* color, double outline) {
    TextPreset p;
    p.name = name, p.color = color, p.outline = outline;
    return p;
}

// The outline of 0 differs from the default of 5, so `apply` stores it explicitly and no outline
// is left to the default. A null `boxColor` stays absent on the overlay too.
TextPreset boxed(const char* name, const char* color, std::optional<std::string> boxColor) {
    TextPreset p = plain(name, color, 0);
    p.box = true, p.boxColor = std::move(boxColor);
    return p;
}

TextPreset glowing(const char* name, const char* color) {
    TextPreset p = plain(name, color, 0);
    p.glow = true;
    return p;
}

TextPreset shadowed(const char* name, const char* color) {
    TextPreset p = plain(name, color, 0);
    p.shadow = true;
    return p;
}

}  // namespace

// The table is built once, on the first call, and never changes afterwards, so references to it
// and pointers from `at` stay valid until the program's statics are destroyed. An entry's place is
// its position for `at`: inserting or reordering changes which look a given position returns,
// while appending keeps the earlier ones.
const std::vector<TextPreset>& TextPreset::all() {
    static const std::vector<TextPreset> table = [] {
        std::vector<TextPreset> list;
        list.reserve(18);
        list.push_back(plain("Clássico", "#FFFFFF", 5));
        list.push_back(boxed("Caixa preta", "#FFFFFF", std::nullopt));
        list.push_back(boxed("Caixa amarela", "#111111", "#FFD400"));
        list.push_back(boxed("Caixa branca", "#111111", "#FFFFFF"));
        list.push_back(boxed("Caixa vermelha", "#FFFFFF", "#E5262B"));
        list.push_back(glowing("Neon verde", "#39FF88"));
        list.push_back(glowing("Neon rosa", "#FF4FD8"));
        list.push_back(shadowed("Sombra", "#FFFFFF"));
        list.push_back(plain("Contorno grosso", "#FFD400", 11));

        TextPreset elegant = shadowed("Elegante", "#FFFFFF");
        elegant.font = "Georgia";
        list.push_back(elegant);

        TextPreset impact = plain("Impacto", "#FFFFFF", 8);
        impact.font = "Impact";
        list.push_back(impact);

        TextPreset thin = shadowed("Fino espaçado", "#FFFFFF");
        thin.weight = 3, thin.spacing = 0.18;
        list.push_back(thin);

        TextPreset colouredShadow = shadowed("Sombra colorida", "#FFFFFF");
        colouredShadow.shadowColor = "#E5262B";
        list.push_back(colouredShadow);

        TextPreset whiteOutline = plain("Contorno branco", "#111111", 5);
        whiteOutline.outlineColor = "#FFFFFF";
        list.push_back(whiteOutline);

        TextPreset label = boxed("Etiqueta", "#111111", "#39FF88");
        label.weight = 9, label.spacing = 0.04;
        list.push_back(label);

        TextPreset sunset = shadowed("Pôr do sol", "#FFD400");
        sunset.color2 = "#FF4F6D";
        list.push_back(sunset);

        TextPreset ocean = plain("Oceano", "#39FF88", 4);
        ocean.outlineColor = "#0B1F3A", ocean.color2 = "#2F80ED";
        list.push_back(ocean);

        TextPreset pill = boxed("Pílula", "#FFFFFF", "#7B2FF7");
        pill.weight = 9, pill.boxRadius = 60;
        list.push_back(pill);
        return list;
    }();
    return table;
}

// Positions run from 0 to 17 for the 18 entries; anything outside gives null, which the caller
// must check. The sign is tested before the cast, as a negative number would become a huge index.
const TextPreset* TextPreset::at(long long position) {
    const auto& table = all();
    if (position < 0 || position >= static_cast<long long>(table.size())) return nullptr;
    return &table[static_cast<size_t>(position)];
}

// Assigns the absent values as well as the set ones, so nothing from a look applied earlier shows
// through. Colours are compared as exact text: "#ffffff" would be stored, though it names the same
// white.
void TextPreset::apply(Overlay& o) const {
    // White, 5 and black are the text overlay's defaults: stored as absent,
    // they draw the same.
    o.color = color == "#FFFFFF" ? std::nullopt : std::optional(color);
    o.outline = outline == 5 ? std::nullopt : std::optional(outline);
    o.outlineColor = outlineColor == "#000000" ? std::nullopt : std::optional(outlineColor);
    o.box = box ? std::optional(true) : std::nullopt;
    o.boxColor = boxColor;
    o.shadow = shadow ? std::optional(true) : std::nullopt;
    o.glow = glow ? std::optional(true) : std::nullopt;
    o.font = font, o.weight = weight, o.spacing = spacing, o.shadowColor = shadowColor;
    // Cleared rather than kept, so adjustments made under the previous look do not carry over.
    o.shadowBlur = std::nullopt, o.shadowDistance = std::nullopt, o.boxOpacity = std::nullopt;
    o.color2 = color2, o.boxRadius = boxRadius;
}

std::vector<SavedTextStyle> SavedTextStyle::load(const std::optional<std::string>& stored) {
    if (!stored) return {};
    try {
        return decode<std::vector<SavedTextStyle>>(*stored);
    } catch (const TovikError&) {
        // One damaged style spoils the list; the bytes stay stored until the
        // next save replaces them.
        return {};
    }
}

// An empty list is encoded like any other, so a null result means only that encoding failed.
// `load` reads null as no styles, so check for it before replacing what is stored.
std::optional<std::string> SavedTextStyle::save(const std::vector<SavedTextStyle>& styles) {
    try {
        return encode(styles);
    } catch (const TovikError&) {
        return std::nullopt;
    }
}

}  // namespace tovik
