#pragma once
// A colour adjustment of a whole video or a look. `ColorAdjust()` is neutral
// (no filter at all); the four basic fields are always stored, the finer
// controls only when set.
#include "document/fields.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik {

struct Medidas;

struct ColorAdjust {
    double brightness = 0;
    double contrast = 1;
    double saturation = 1;
    double warmth = 0;
    std::optional<std::string> look;  // a key of `lookKeys()`
    std::optional<std::string> lut;   // path of a cube LUT file; wins over `look` when it reads
    std::optional<double> amount;     // strength of a LUT or cube look; absent is 1
    std::optional<double> exposure;
    std::optional<double> highlights;
    std::optional<double> shadows;
    std::optional<double> tint;
    std::optional<double> sharpen;
    std::optional<double> vignette;
    std::optional<double> grain;
    std::optional<double> fade;

    static constexpr auto fields() {
        using R = ColorAdjust;
        using coding::field;
        return std::tuple{field("brightness", &R::brightness), field("contrast", &R::contrast),
                          field("saturation", &R::saturation), field("warmth", &R::warmth),
                          field("look", &R::look),             field("lut", &R::lut),
                          field("amount", &R::amount),         field("exposure", &R::exposure),
                          field("highlights", &R::highlights), field("shadows", &R::shadows),
                          field("tint", &R::tint),             field("sharpen", &R::sharpen),
                          field("vignette", &R::vignette),     field("grain", &R::grain),
                          field("fade", &R::fade)};
    }
    friend bool operator==(const ColorAdjust& a, const ColorAdjust& b) { return coding::equal(a, b); }

    struct LookKey {
        std::string_view key;
        std::string_view name;
    };
    // The ten named looks in offer order: three cubes built by the program,
    // then seven photo effects.
    static const std::vector<LookKey>& lookKeys();

    // The 15 built-in presets: five basic corrections, then one per look key.
    static const std::vector<struct ColorPreset>& presets();

    // Brightness, contrast, saturation and warmth that bring a video measured
    // as `own` toward `reference`; every other field absent.
    static ColorAdjust match(const Medidas& reference, const Medidas& own);

    struct Cube {
        int size = 0;
        std::vector<float> rgb;  // size³ triples, red fastest
    };
    // The table of a cube LUT text, or nothing when it does not parse.
    static std::optional<Cube> parseCube(std::string_view text);
};

struct ColorPreset {
    std::string name;
    ColorAdjust adjust;
};

}  // namespace tovik
