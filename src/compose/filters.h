#pragma once
// The image filters of the video picture: a project's colour chain, the
// blurred background of a letter-boxed video and the clips' effects. Each is
// a list of filters with named inputs; the renderer evaluates them per frame
// (filter_render.h). Pure: no pixels here.
#include "document/enums.h"
#include "compose/geometry.h"
#include "document/geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovik {
struct ColorAdjust;
struct Project;
}  // namespace tovik

namespace tovik::Composer {

enum class FilterKind {
    exposure,           // "inputEV", stops
    highlightShadow,    // "inputHighlightAmount" (1 = none), "inputShadowAmount" (0 = none)
    colorControls,      // "inputBrightness", "inputContrast", "inputSaturation"
    colorMatrix,        // "r", "g", "b" channel gains, "bias" added to each
    sharpenLuminance,   // "inputSharpness"
    vignette,           // "inputIntensity", "inputRadius"
    sepia,              // "inputIntensity"
    gaussianBlur,       // "inputRadius", render pixels
    pixellate,          // "inputScale", render pixels
    bloom,              // "inputIntensity", "inputRadius"
    vibrance,           // "inputAmount"
    gloom,              // "inputIntensity", "inputRadius"
    posterize,          // "inputLevels"
    crystallize,        // "inputRadius"
    hexagonalPixellate, // "inputScale"
    bumpDistortion,     // "inputScale", "inputRadius"
    twirlDistortion,    // "inputAngle", "inputRadius"
    motionBlur,         // "inputRadius", "inputAngle"
    zoomBlur,           // "inputAmount"
    hueAdjust,          // "inputAngle", radians
    colorMonochrome,    // "inputIntensity", colour
    unsharpMask,        // "inputIntensity", "inputRadius"
    pinchDistortion,    // "inputScale", "inputRadius"
    vortexDistortion,   // "inputAngle", "inputRadius"
    colorCube,          // `cube`: a table of encoded sRGB values
};

struct Filter {
    FilterKind kind = FilterKind::colorControls;
    std::vector<std::pair<std::string, double>> inputs;  // those not set keep their defaults
    std::array<double, 3> color{0, 0, 0};                // "inputColor" of a monochrome
    std::optional<Point> center;                         // "inputCenter", render pixels
    // A colour cube's table, n³ RGB triples with red fastest, and a digest
    // of it that tells tables apart.
    std::shared_ptr<const std::vector<float>> cube;
    int cubeSize = 0;
    std::uint64_t cubeDigest = 0;

    // The input `key`, or `fallback` when not set.
    double input(const std::string& key, double fallback) const;
    void set(const std::string& key, double value);
};

// The colour chain of an adjustment: empty when unset or neutral, otherwise
// exposure, highlights and shadows, colour controls, colour matrix,
// sharpening and vignette as present. A field that is not a finite number
// counts as its neutral value.
// A LUT file that does not read or parse is left out, and said in
// `leftOut` when given.
std::vector<Filter> colorFilters(const std::optional<ColorAdjust>& adjust,
                                 std::vector<std::string>* leftOut = nullptr);
// The chain ends with the look: a cube LUT file that reads and parses, else
// a built-in look cube of size 16, blended toward the identity by `amount`
// below 1. Reads the LUT file: made once per build, not per frame.
std::optional<Filter> lookFilter(const ColorAdjust& adjust, std::vector<std::string>* leftOut = nullptr);
// The look names of the seven photo effects (drawn as cubes of our own).
bool isPhotoEffect(const std::string& look);
// The cube of a built-in look ("cinema", "dourado", "vintage"), or nothing.
std::optional<std::vector<float>> lookCube(const std::string& name, int size);

// The blurred background: blur 12, darkening −0.12, then the colour chain.
std::vector<Filter> backgroundFilters(const std::vector<Filter>& chain);
// The uniform scale about the frame's centre that makes a centred content
// rectangle cover the frame: max(W / w, H / h); 1 for an empty rectangle.
double backgroundScale(const Rect& content, const Size& size);

// One filter of one effect: the animated input between `off` and `on`, the
// rest fixed in `filter`.
struct EffectSpec {
    std::string name;  // unique; orders the filters on the video
    std::string key;
    double off = 0;
    double on = 0;
    Filter filter;     // fixed inputs set, the animated one at `off`
};

// The specs of an effect for a frame of `size`, in their listed order; empty
// for effects that move or draw on the stage instead.
std::vector<EffectSpec> effectSpecs(VideoEffect effect, const Size& size);
// The filters of an effect for one still of `size`, in their listed order,
// each at its on value (the gallery thumbnails); empty for the effects that
// move or draw on the stage.
std::vector<Filter> effectFilters(VideoEffect effect, const Size& size);

// Pulsing filters: the period in seconds, and whether the input ramps like a
// rotation instead of rising and falling.
struct Rhythm {
    double periodo = 0;
    bool gira = false;
};
const Rhythm* rhythmOf(const std::string& name);

// One filter of the video over composition time: its input `key` follows
// the keyframes linearly, holding the first and last values outside them.
struct EffectTrack {
    std::string name;
    std::string key;
    double off = 0;
    Filter filter;
    std::vector<std::pair<double, double>> keys;  // (seconds, value), times increasing

    double valueAt(double seconds) const;
    // The filter at `seconds`.
    Filter at(double seconds) const;
};

// The effect tracks of a project, by name in code-point order, for a frame
// of `size`.
std::vector<EffectTrack> effectTracks(const Project& project, const Size& size);

}  // namespace tovik::Composer
