/*
 * Translates between stored colour and background values and what the controls show. The colour
 * writers copy the current adjustment, change one field and return a new value, so the caller does
 * the storing. The pickers work by position: tiles use the preset's place in decimal text,
 * backgrounds use the kind's place plus one.
 */
#include "ui/properties/properties_image_values.h"

#include "compose/filters.h"
#include "document/enum_table.h"
#include "document/stored_form.h"

#include <charconv>
#include <filesystem>

namespace tovik::ui::image {

Color withMain(const Color& color, double ColorAdjust::*field, double value) {
    ColorAdjust next = shown(color);
    next.*field = stored::always(value);
    return stored::absentAt(next, ColorAdjust());
}

Color withFiner(const Color& color, std::optional<double> ColorAdjust::*field, double value) {
    ColorAdjust next = shown(color);
    // A value of 0.004 is stored as absent, so a control brought back close to zero can compare
    // equal to the neutral adjustment on the next line.
    next.*field = stored::absentNear(value, 0, 0.005);
    return stored::absentAt(next, ColorAdjust());
}

Color withStrength(const Color& color, double value) {
    // Without an adjustment there is no look or LUT for a strength to act on.
    if (!color) return color;
    ColorAdjust next = *color;
    next.amount = stored::absentFrom(value, 0.999);
    return next;
}

Color withoutLut(const Color& color) {
    if (!color) return color;
    ColorAdjust next = *color;
    next.lut.reset();
    return next;
}

bool hasStrength(const Color& color) {
    if (!color) return false;
    // A LUT is enough by itself, even beside a photo effect; `look` is dereferenced only after it
    // is known to be set.
    return color->lut || (color->look && !Composer::isPhotoEffect(*color->look));
}

Look currentLook(const Color& color) {
    const ColorAdjust now = shown(color);
    const auto& presets = ColorAdjust::presets();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].adjust == now) return {presets[i].name, i};
    return {"Ajuste próprio", std::nullopt};
}

std::string tileId(const Look& look) { return look.position ? std::to_string(*look.position) : std::string(); }

std::optional<Color> pickedTile(const std::string& id) {
    std::size_t position = 0;
    const char* end = id.data() + id.size();
    auto [stop, error] = std::from_chars(id.data(), end, position);
    // The whole id must be a number: "12a" stops early, "-1" does not parse as unsigned, and an
    // oversized number reports an error.
    if (id.empty() || error != std::errc() || stop != end) return std::nullopt;
    const auto& presets = ColorAdjust::presets();
    if (position >= presets.size()) return std::nullopt;
    // The outer optional is set and the inner one empty, which means "store no adjustment";
    // nullopt means "change nothing".
    if (position == 0) return Color();
    return Color(presets[position].adjust);
}

std::string lutLine(const std::string& path) { return "LUT: " + std::filesystem::path(path).stem().string(); }

int backgroundIndex(const std::optional<Background>& background) {
    if (!background) return kOriginal;
    const auto kinds = allCases<Background::Kind>();
    // Entry 0 is the original, so the kind at place 2 in the table gives index 3;
    // `backgroundChoice` subtracts the same one.
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == background->kind) return int(i) + 1;
    return kOriginal;
}

BackgroundChoice backgroundChoice(int index, const std::optional<Background>& current) {
    const auto kinds = allCases<Background::Kind>();
    if (index <= kOriginal || index > int(kinds.size())) return std::optional<Background>();
    // Starting from a fresh value drops the other fields: going from a colour to blur and back
    // gives the fallback colour unless `current` still has one.
    Background next;
    next.kind = kinds[std::size_t(index - 1)];
    switch (next.kind) {
    case Background::Kind::blur:
        break;
    case Background::Kind::color:
        next.color = current && current->color ? *current->color : std::string(kBackgroundColour);
        break;
    // No background is returned here, because an image kind needs a picture that the caller must
    // first ask for.
    case Background::Kind::image:
        return AskPicture{};
    }
    return std::optional<Background>(next);
}

std::string backgroundColour(const std::optional<Background>& background) {
    return background && background->color ? *background->color : std::string(kBackgroundColour);
}

Background colouredBackground(const std::string& hex) {
    Background b;
    b.kind = Background::Kind::color;
    b.color = hex;
    return b;
}

}  // namespace tovik::ui::image
