#pragma once
// The text looks a text overlay takes in one step: the 18 built-in presets,
// never stored, and the user's own saved styles, which outlive any project.
// The saved styles live in the user default `SavedTextStyle::defaultsKey`;
// the document only turns the list into the stored bytes and back.
#include "document/fields.h"
#include "document/overlay.h"
#include "document/uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct TextPreset {
    std::string name;
    std::string color;
    double outline = 0;
    std::string outlineColor = "#000000";
    bool box = false;
    std::optional<std::string> boxColor;
    bool shadow = false;
    bool glow = false;
    std::optional<std::string> font;
    std::optional<int> weight;
    std::optional<double> spacing;
    std::optional<std::string> shadowColor;
    std::optional<std::string> color2;
    std::optional<double> boxRadius;

    // The 18 built-in looks in gallery order.
    static const std::vector<TextPreset>& all();

    // The preset at `position` in `all()`, or null when there is none.
    static const TextPreset* at(long long position);

    // Lays the look's fields onto `overlay`; its text, kind, timing, position,
    // motion and media stay. White letters, outline 5 and a black outline are
    // stored as absent, which the renderer draws the same.
    void apply(Overlay& overlay) const;
};

struct SavedTextStyle {
    static constexpr std::string_view defaultsKey = "estilosDeTexto";

    Uuid id = Uuid::random();
    std::string name;
    Overlay look;  // a text overlay whose style fields are the style

    static constexpr auto fields() {
        using R = SavedTextStyle;
        return std::tuple{coding::field("id", &R::id), coding::field("name", &R::name),
                          coding::field("look", &R::look)};
    }
    friend bool operator==(const SavedTextStyle& a, const SavedTextStyle& b) { return coding::equal(a, b); }

    // The styles held by the stored bytes, in gallery order. Nothing stored,
    // or bytes that are not a JSON array of whole styles, give an empty list.
    static std::vector<SavedTextStyle> load(const std::optional<std::string>& stored);

    // The bytes that store the whole list (a JSON array), or nothing when the
    // list cannot be written (a number that is not finite); the caller then
    // leaves the stored value as it was.
    static std::optional<std::string> save(const std::vector<SavedTextStyle>& styles);
};

}  // namespace tovik
