#pragma once
// How burned-in captions look. `CaptionStyle()` is the default style (equal to
// preset 0, "Destaque"); the style reads leniently: a missing key takes the
// default's value. A word's `CaptionLook` rules the caption it begins.
#include "document/enums.h"
#include "document/fields.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The most words one caption gathers, whatever its style asks: twice what
// the panel offers; a caption shows what fits, and laying it out costs as
// its text.
inline constexpr int kMaxCaptionWords = 12;

struct CaptionStyle {
    bool highlight = true;
    double y = 0.3;  // caption centre, fraction of the height from the bottom
    double size = 80;
    std::string color = "#FFD400";  // highlight, glow and marker colour
    int words = 3;  // per caption; outside 1 to kMaxCaptionWords it reads as kMaxCaptionWords
    bool upper = true;
    bool box = false;
    bool pop = true;
    bool marker = false;
    std::optional<std::string> text;  // letters; absent is white
    std::optional<double> outline;    // absent draws the default width 5; 0 draws none
    std::optional<std::string> outlineColor;
    std::optional<bool> shadow;
    std::optional<bool> glow;
    std::optional<std::string> boxColor;
    std::optional<bool> reveal;
    std::optional<double> x;
    std::optional<TextAnimation> entrance;
    std::optional<ExitAnimation> exit;
    std::optional<int> weight;  // 0–15; absent is drawn as 15
    std::optional<double> spacing;
    std::optional<bool> tiers;

    static constexpr bool lenient = true;
    static constexpr auto fields() {
        using R = CaptionStyle;
        using coding::field;
        return std::tuple{field("highlight", &R::highlight), field("y", &R::y),
                          field("size", &R::size),           field("color", &R::color),
                          field("words", &R::words),         field("upper", &R::upper),
                          field("box", &R::box),             field("pop", &R::pop),
                          field("marker", &R::marker),       field("text", &R::text),
                          field("outline", &R::outline),     field("outlineColor", &R::outlineColor),
                          field("shadow", &R::shadow),       field("glow", &R::glow),
                          field("boxColor", &R::boxColor),   field("reveal", &R::reveal),
                          field("x", &R::x),                 field("entrance", &R::entrance),
                          field("exit", &R::exit),           field("weight", &R::weight),
                          field("spacing", &R::spacing),     field("tiers", &R::tiers)};
    }
    friend bool operator==(const CaptionStyle& a, const CaptionStyle& b) { return coding::equal(a, b); }

    // The 23 built-in caption presets, addressed by index.
    static const std::vector<struct CaptionPreset>& presets();
};

// A built-in caption style with the caption font that goes with it.
struct CaptionPreset {
    std::string name;
    CaptionStyle style;
    std::optional<std::string> font;
};

// The preset's font when `offered` lists it; none when it has none or this
// computer lacks it (the system font is drawn then).
std::optional<std::string> presetFont(const CaptionPreset& preset, const std::vector<std::string>& offered);

// A caption style and font of a word's own.
struct CaptionLook {
    CaptionStyle style;
    std::optional<std::string> font;  // absent: the system font

    static constexpr auto fields() {
        using R = CaptionLook;
        return std::tuple{coding::field("style", &R::style), coding::field("font", &R::font)};
    }
    friend bool operator==(const CaptionLook& a, const CaptionLook& b) { return coding::equal(a, b); }
};

}  // namespace tovik
