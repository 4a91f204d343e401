/*
 * Turns a project's colour settings, looks and effects into lists of filters, and its clips into
 * curves that drive those filters over time. Colour settings become a fixed chain that may end in
 * a look, held as a colour table. Effects come from one table of rows, which serves both the
 * full-strength list and the timed tracks. For the tracks, the clips are laid end to end, each
 * adds points under a filter's name, and the points are then sorted into keys with rising times.
 * Asking a track for a moment gives a copy of its filter with the one moving input filled in.
 */
#include "compose/filters.h"

#include "compose/time_base.h"
#include "document/color_adjust.h"
#include "document/project.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace tovik::Composer {

// The first entry with the key wins, and `set` overwrites that same entry, so an input written
// through `set` reads back as written.
double Filter::input(const std::string& key, double fallback) const {
    for (const auto& [k, v] : inputs)
        if (k == key) return v;
    return fallback;
}

void Filter::set(const std::string& key, double value) {
    for (auto& [k, v] : inputs)
        if (k == key) {
            v = value;
            return;
        }
    inputs.emplace_back(key, value);
}

namespace {

double finiteOr(double v, double neutral) { return std::isfinite(v) ? v : neutral; }
// An absent value stays absent, so callers can still tell "not set" from a non-finite value, which
// becomes the neutral one.
std::optional<double> finiteOr(const std::optional<double>& v, double neutral) {
    if (!v) return std::nullopt;
    return finiteOr(*v, neutral);
}

Filter makeFilter(FilterKind kind, std::vector<std::pair<std::string, double>> inputs) {
    Filter f;
    f.kind = kind;
    f.inputs = std::move(inputs);
    return f;
}

}  // namespace

// Empty when there is no adjustment or it equals the default. The order of the pushes is the order
// in which the filters act, with the look last. Brightness, contrast, saturation and the matrix
// are pushed even at neutral values, since the renderer skips neutral filters.
std::vector<Filter> colorFilters(const std::optional<ColorAdjust>& adjust, std::vector<std::string>* leftOut) {
    std::vector<Filter> out;
    if (!adjust || *adjust == ColorAdjust()) return out;
    const ColorAdjust& a = *adjust;
    const auto exposure = finiteOr(a.exposure, 0), highlights = finiteOr(a.highlights, 0),
               shadows = finiteOr(a.shadows, 0), tint = finiteOr(a.tint, 0), sharpen = finiteOr(a.sharpen, 0),
               vignette = finiteOr(a.vignette, 0), fade = finiteOr(a.fade, 0);
    const double f = fade ? 0.16 * *fade : 0, w = 0.12 * finiteOr(a.warmth, 0);
    if (exposure && *exposure != 0) out.push_back(makeFilter(FilterKind::exposure, {{"inputEV", *exposure}}));
    // The highlight input counts down from 1: highlights of 0.3 are passed as 0.7, and shadows set
    // alone leave it at 1. The shadow input is passed as it is.
    if ((highlights && *highlights != 0) || (shadows && *shadows != 0))
        out.push_back(makeFilter(FilterKind::highlightShadow,
                           {{"inputHighlightAmount", 1 - highlights.value_or(0)}, {"inputShadowAmount", shadows.value_or(0)}}));
    out.push_back(makeFilter(FilterKind::colorControls, {{"inputBrightness", finiteOr(a.brightness, 0)},
                                                   {"inputContrast", finiteOr(a.contrast, 1)},
                                                   {"inputSaturation", finiteOr(a.saturation, 1)}}));
    // Warmth raises red and lowers blue by the same share, while fade shrinks all three gains and
    // lifts the bias. Warmth 0.5 and fade 0.5 give w = 0.06 and f = 0.08, so red is 1.06 × 0.92 =
    // 0.9752, blue 0.94 × 0.92 = 0.8648 and the bias 0.08. With no warmth or tint, gain and bias
    // add up to 1.
    out.push_back(makeFilter(FilterKind::colorMatrix, {{"r", (1 + w) * (1 - f)},
                                                 {"g", (tint ? 1 - 0.08 * *tint : 1) * (1 - f)},
                                                 {"b", (1 - w) * (1 - f)},
                                                 {"bias", f}}));
    if (sharpen && *sharpen > 0) out.push_back(makeFilter(FilterKind::sharpenLuminance, {{"inputSharpness", 1.5 * *sharpen}}));
    if (vignette && *vignette > 0)
        out.push_back(makeFilter(FilterKind::vignette, {{"inputIntensity", 2 * *vignette}, {"inputRadius", 1.6}}));
    if (auto look = lookFilter(a, leftOut)) out.push_back(std::move(*look));
    return out;
}

// These names must match the branches of `photoEffectCube`: a name added here alone would fall
// through to its last branch and come out as plain grey.
bool isPhotoEffect(const std::string& look) {
    for (const char* name : {"noir", "fade", "instant", "chrome", "process", "transfer", "tonal"})
        if (look == name) return true;
    return false;
}

namespace {

// Red runs fastest, then green, then blue, three floats to an entry, so entry (r, g, b) starts at
// 3·(r + n·g + n²·b). `n` must be at least 2, because the steps divide by n − 1.
std::vector<float> identityCube(int n) {
    std::vector<float> out;
    out.reserve(size_t(n) * n * n * 3);
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                out.insert(out.end(), {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)});
    return out;
}

// An amount below 1 blends the table towards the identity, entry by entry, so `rgb` must be laid
// out as `identityCube` lays it. At 0.5 an entry of 0.8 over an identity of 0.6 becomes 0.7.
// Negative amounts count as 0; an absent amount, or one of 1 or more, leaves the table at full
// strength.
Filter cubeFilter(std::vector<float> rgb, int size, const std::optional<double>& amount) {
    if (amount && *amount < 1) {
        const float t = float(std::max(finiteOr(*amount, 1.0), 0.0));
        const std::vector<float> id = identityCube(size);
        for (size_t i = 0; i < rgb.size() && i < id.size(); ++i) rgb[i] = id[i] + t * (rgb[i] - id[i]);
    }
    Filter f = makeFilter(FilterKind::colorCube, {});
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the table's bytes
    for (float v : rgb) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        // Bytes are taken from the lowest up by shifting, so the digest does not depend on the
        // machine's byte order. It is computed after the blend, so it describes the table as used,
        // and before the vector is moved away.
        for (int k = 0; k < 4; ++k) h = (h ^ ((bits >> (8 * k)) & 0xff)) * 1099511628211ull;
    }
    f.cube = std::make_shared<const std::vector<float>>(std::move(rgb));
    f.cubeSize = size;
    f.cubeDigest = h;
    return f;
}

}  // namespace

// A name outside these three gives nothing, which `lookFilter` passes on as no look.
std::optional<std::vector<float>> lookCube(const std::string& name, int size) {
    if (name != "cinema" && name != "dourado" && name != "vintage") return std::nullopt;
    std::vector<float> c = identityCube(size);
    for (size_t i = 0; i + 2 < c.size(); i += 3) {
        float r = c[i], g = c[i + 1], b = c[i + 2];
        const float L = 0.3f * r + 0.59f * g + 0.11f * b;
        if (name == "cinema") {
            // `L` weighs the warm shift of the light tones and `u` the cool shift of the dark
            // ones; a slight contrast about 0.5 follows. After clamping, white ends at (1, 1,
            // 0.9816) and black at (0, 0, 0.0184).
            const float u = 1 - L;
            r = r + 0.07f * L - 0.06f * u, g = g + 0.01f * L + 0.02f * u, b = b - 0.07f * L + 0.07f * u;
            r += (r - 0.5f) * 0.12f, g += (g - 0.5f) * 0.12f, b += (b - 0.5f) * 0.12f;
        } else if (name == "dourado") {
            // A grey of 0.5 becomes (0.565, 0.525, 0.455): red gains most and blue falls.
            r = (0.97f * r + 0.03f) + 0.05f, g = (0.97f * g + 0.02f) + 0.02f, b = (0.95f * b + 0.02f) - 0.04f;
        } else {
            // Brings a channel a quarter of the way to the grey `L`, which was fixed before any
            // channel changed, so the order of the three assignments does not matter. Black
            // becomes (0.11, 0.08, 0.08) and white (0.97, 0.92, 0.88).
            auto d = [&](float v) { return L + (v - L) * 0.75f; };
            r = (0.86f * d(r) + 0.08f) + 0.03f, g = 0.84f * d(g) + 0.08f, b = 0.8f * d(b) + 0.08f;
        }
        c[i] = std::clamp(r, 0.0f, 1.0f), c[i + 1] = std::clamp(g, 0.0f, 1.0f), c[i + 2] = std::clamp(b, 0.0f, 1.0f);
    }
    return c;
}

namespace {

// The photo-effect looks as our own colour functions: black and white with
// more contrast (noir), faded (fade), warm and lifted (instant), richer
// colour (chrome), cool shadows (process), warm and bright (transfer), and
// plain grey (tonal). Tables of encoded sRGB values, like the other looks.
std::vector<float> photoEffectCube(const std::string& name, int size) {
    std::vector<float> c = identityCube(size);
    for (size_t i = 0; i + 2 < c.size(); i += 3) {
        float r = c[i], g = c[i + 1], b = c[i + 2];
        const float L = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        // The weights of `L` add up to 1, so scaling the distances from `L` changes the colour but
        // keeps that luminance until the clamp. Both helpers change r, g and b in place, so the
        // order of the calls in each branch counts.
        auto saturate = [&](float k) { r = L + (r - L) * k, g = L + (g - L) * k, b = L + (b - L) * k; };
        auto contrast = [&](float k) { r = 0.5f + (r - 0.5f) * k, g = 0.5f + (g - 0.5f) * k, b = 0.5f + (b - 0.5f) * k; };
        if (name == "noir") {
            r = g = b = L;
            // A grey of 0.2 drops to 0.095, and one of 0.9 reaches 1.04, which the clamp cuts to
            // 1.
            contrast(1.35f);
        } else if (name == "fade") {
            saturate(0.7f);
            r = 0.12f + 0.82f * r, g = 0.12f + 0.82f * g, b = 0.12f + 0.82f * b;
        } else if (name == "instant") {
            saturate(0.9f);
            r = 0.05f + 0.93f * r, g = 0.03f + 0.93f * g, b = 0.08f + 0.82f * b;
        } else if (name == "chrome") {
            saturate(1.25f);
            contrast(1.08f);
        } else if (name == "process") {
            r = 0.02f + 0.9f * r, g = 0.04f + 0.95f * g, b = 0.12f + 0.85f * b;
        } else if (name == "transfer") {
            saturate(1.1f);
            r = 0.06f + 0.94f * r, g = 0.02f + 0.92f * g, b = 0.9f * b;
        } else {  // tonal
            r = g = b = L;
        }
        c[i] = std::clamp(r, 0.0f, 1.0f), c[i + 1] = std::clamp(g, 0.0f, 1.0f), c[i + 2] = std::clamp(b, 0.0f, 1.0f);
    }
    return c;
}

}  // namespace

// A LUT that can be read wins over the named look. When it cannot be read or parsed, a message
// goes to `leftOut`, if the caller gave one, and the named look is still tried.
std::optional<Filter> lookFilter(const ColorAdjust& a, std::vector<std::string>* leftOut) {
    if (a.lut) {
        std::ifstream in(*a.lut, std::ios::binary);
        std::stringstream text;
        if (in) text << in.rdbuf();
        if (in)
            if (auto cube = ColorAdjust::parseCube(text.str())) return cubeFilter(std::move(cube->rgb), cube->size, a.amount);
        // Gone, or cut short: the video goes out without it, and is told so.
        if (leftOut)
            leftOut->push_back("A LUT " + std::filesystem::path(*a.lut).filename().string() +
                               " não pôde ser lida e ficou fora do vídeo.");
    }
    if (!a.look) return std::nullopt;
    // The strength applies to cube looks only: a photo effect is all or nothing.
    if (isPhotoEffect(*a.look)) return cubeFilter(photoEffectCube(*a.look, 16), 16, std::nullopt);
    if (auto cube = lookCube(*a.look, 16)) return cubeFilter(std::move(*cube), 16, a.amount);
    return std::nullopt;
}

// The blur and the darkening come before the clip's own chain, so that chain works on the
// softened, darker picture.
std::vector<Filter> backgroundFilters(const std::vector<Filter>& chain) {
    std::vector<Filter> out{makeFilter(FilterKind::gaussianBlur, {{"inputRadius", 12}}),
                            makeFilter(FilterKind::colorControls, {{"inputBrightness", -0.12}})};
    out.insert(out.end(), chain.begin(), chain.end());
    return out;
}

// The larger ratio makes the content cover the whole frame: 1920 × 1080 in a 1080 × 1920 frame
// gives max(0.5625, 1.778) = 1.778. The negated tests also catch NaN sizes and return 1.
double backgroundScale(const Rect& content, const Size& size) {
    if (!(content.width > 0) || !(content.height > 0)) return 1;
    return std::max(size.width / content.width, size.height / content.height);
}

namespace {

// One filter of an effect: `key` is the input that moves between `off` and `on`, and `fixed` holds
// inputs that stay put. Rows are filled by position, so reordering the fields would silently
// change the table.
struct SpecRow {
    const char* name;
    FilterKind kind;
    const char* key;
    double off, on;
    std::vector<std::pair<std::string, double>> fixed = {};
    bool centre = false;
    double radiusOfMin = 0;  // "inputRadius" as a fraction of min(W, H)
    std::array<double, 3> color{0, 0, 0};
};

// Each name is also the key of a track in `effectTracks`, so it must belong to one filter alone.
// An effect's rows stand in the order `effectFilters` applies them; the tracks come out ordered by
// name instead. An effect without a case gives no rows.
std::vector<SpecRow> rows(VideoEffect e) {
    using K = FilterKind;
    using V = VideoEffect;
    switch (e) {
    case V::bw: return {{"fxBW", K::colorControls, "inputSaturation", 1, 0}};
    case V::sepia: return {{"fxSepia", K::sepia, "inputIntensity", 0, 0.9}};
    case V::blur: return {{"fxBlur", K::gaussianBlur, "inputRadius", 0, 16}};
    case V::pixel: return {{"fxPixel", K::pixellate, "inputScale", 1, 26}};
    case V::vignette: return {{"fxVignette", K::vignette, "inputIntensity", 0, 1.6, {{"inputRadius", 1.4}}}};
    case V::glow: return {{"fxGlow", K::bloom, "inputIntensity", 0, 0.9, {{"inputRadius", 14}}}};
    case V::vivid: return {{"fxVivid", K::vibrance, "inputAmount", 0, 1}};
    case V::drama: return {{"fxDrama", K::colorControls, "inputContrast", 1, 1.35}};
    case V::overexposed: return {{"fxExposure", K::exposure, "inputEV", 0, 1.1}};
    case V::gloom: return {{"fxGloom", K::gloom, "inputIntensity", 0, 1, {{"inputRadius", 12}}}};
    case V::posterize: return {{"fxPoster", K::posterize, "inputLevels", 256, 6}};
    case V::crystal: return {{"fxCrystal", K::crystallize, "inputRadius", 1, 22, {}, true}};
    case V::hexagon: return {{"fxHex", K::hexagonalPixellate, "inputScale", 1, 24, {}, true}};
    case V::bulge: return {{"fxBulge", K::bumpDistortion, "inputScale", 0, 0.55, {}, true, 0.45}};
    case V::twirl: return {{"fxTwirl", K::twirlDistortion, "inputAngle", 0, 2.6, {}, true, 0.5}};
    case V::motionBlur: return {{"fxMotionBlur", K::motionBlur, "inputRadius", 0, 18, {{"inputAngle", 0}}}};
    case V::zoomBlur: return {{"fxZoomBlur", K::zoomBlur, "inputAmount", 0, 16, {}, true}};
    case V::vhs:
        return {{"fxVHS", K::colorControls, "inputSaturation", 1, 0.7},
                {"fxVHSBlur", K::gaussianBlur, "inputRadius", 0, 1.2}};
    case V::oldFilm:
        return {{"fxOldSepia", K::sepia, "inputIntensity", 0, 0.7},
                {"fxOldVignette", K::vignette, "inputIntensity", 0, 1.3, {{"inputRadius", 1.5}}}};
    case V::dream:
        return {{"fxDreamBloom", K::bloom, "inputIntensity", 0, 1, {{"inputRadius", 24}}},
                {"fxDreamBlur", K::gaussianBlur, "inputRadius", 0, 2.4}};
    case V::rainbow: return {{"fxRainbow", K::hueAdjust, "inputAngle", 0, 6.283185307179586}};
    case V::lightBeat: return {{"fxBeat", K::exposure, "inputEV", 0, 0.9}};
    case V::focusPulse: return {{"fxFocusPulse", K::gaussianBlur, "inputRadius", 0, 10}};
    case V::tunnel: return {{"fxTunnel", K::zoomBlur, "inputAmount", 0, 22, {}, true}};
    case V::matrix:
        return {{"fxMatrix", K::colorMonochrome, "inputIntensity", 0, 0.85, {}, false, 0, {0.2, 1, 0.35}},
                {"fxMatrixContrast", K::colorControls, "inputContrast", 1, 1.2}};
    case V::night:
        return {{"fxNight", K::colorMonochrome, "inputIntensity", 0, 0.55, {}, false, 0, {0.35, 0.5, 1}},
                {"fxNightExposure", K::exposure, "inputEV", 0, -0.6}};
    case V::sunset:
        return {{"fxSunset", K::colorMonochrome, "inputIntensity", 0, 0.45, {}, false, 0, {1, 0.55, 0.2}},
                {"fxSunsetVibrance", K::vibrance, "inputAmount", 0, 0.5}};
    case V::cyber:
        return {{"fxCyberHue", K::hueAdjust, "inputAngle", 0, -0.9},
                {"fxCyberVibrance", K::vibrance, "inputAmount", 0, 0.9},
                {"fxCyberBloom", K::bloom, "inputIntensity", 0, 0.5, {{"inputRadius", 12}}}};
    case V::duotone:
        return {{"fxDuotone", K::colorMonochrome, "inputIntensity", 0, 0.8, {}, false, 0, {1, 0.3, 0.75}}};
    case V::sharp: return {{"fxSharp", K::unsharpMask, "inputIntensity", 0, 1.2, {{"inputRadius", 2.5}}}};
    case V::pinch: return {{"fxPinch", K::pinchDistortion, "inputScale", 0, 0.5, {}, true, 0.5}};
    case V::vortex: return {{"fxVortex", K::vortexDistortion, "inputAngle", 0, 70, {}, true, 0.5}};
    default: return {};
    }
}

}  // namespace

std::vector<EffectSpec> effectSpecs(VideoEffect effect, const Size& size) {
    std::vector<EffectSpec> out;
    for (SpecRow& r : rows(effect)) {
        EffectSpec s{r.name, r.key, r.off, r.on, makeFilter(r.kind, std::move(r.fixed))};
        if (r.centre) s.filter.center = Point{size.width * 0.5, size.height * 0.5};
        // A fraction of the shorter side keeps the circle in proportion in any frame shape: 0.45
        // in 1080 × 1920 gives a radius of 486.
        if (r.radiusOfMin > 0) s.filter.set("inputRadius", r.radiusOfMin * std::min(size.width, size.height));
        s.filter.color = r.color;
        // Written after the fixed inputs, so the filter starts at its off value until a caller
        // writes another.
        s.filter.set(s.key, s.off);
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<Filter> effectFilters(VideoEffect effect, const Size& size) {
    std::vector<Filter> out;
    for (EffectSpec& spec : effectSpecs(effect, size)) {
        spec.filter.set(spec.key, spec.on);
        out.push_back(std::move(spec.filter));
    }
    return out;
}

// Null means the effect holds steady. The pointer leads into a static table, so it stays valid
// after the call.
const Rhythm* rhythmOf(const std::string& name) {
    static const std::map<std::string, Rhythm> table{
        {"fxRainbow", {3.0, true}}, {"fxBeat", {0.5, false}}, {"fxFocusPulse", {1.6, false}}, {"fxTunnel", {1.0, false}}};
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

// Linear between keys and held flat before the first and after the last; keys must be in order of
// time. Keys (1, 0) and (3, 10) give 2.5 at t = 1.5. The two early returns guarantee that the
// search finds a key with another before it, so `it - 1` exists.
double EffectTrack::valueAt(double t) const {
    if (keys.empty() || !std::isfinite(t)) return off;
    if (t <= keys.front().first) return keys.front().second;
    if (t >= keys.back().first) return keys.back().second;
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](double v, const auto& k) { return v < k.first; });
    const auto& [t1, v1] = *it;
    const auto& [t0, v0] = *(it - 1);
    return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
}

Filter EffectTrack::at(double t) const {
    Filter f = filter;
    f.set(key, valueAt(t));
    return f;
}

namespace {

struct PointTrack {
    EffectSpec spec;
    std::vector<std::pair<double, double>> points;
};

// On over the clip's whole stretch [c, c + L), taken on the composition's
// ticks where frames are drawn: on at its first frame, off at the next
// clip's first. The ramps lie inside the tick before each edge, where no
// frame is drawn, so a neighbour with the same effect stays on across the cut.
void steadyPoints(std::vector<std::pair<double, double>>& p, double c, double L, double off, double on) {
    if (!std::isfinite(c) || !std::isfinite(L)) return;
    // The trip through ticks puts both edges on the composition's grid. An effect of 0.9 from 1 s
    // to 3 s gives (0.9995, off), (1, 0.9), (2.999, 0.9) and (2.9995, off).
    const double a = seconds(ticks(c)), b = seconds(ticks(c + L));
    if (!(b > a)) return;  // shorter than a tick: no frame shows it
    p.insert(p.end(), {{a - 0.0005, off}, {a, on}, {b - 0.001, on}, {b - 0.0005, off}});
}

}  // namespace

// Clips that share a filter name add to one track, whose off value and filter come from the first
// clip to use it. `c` is the start of the current clip, the sum of the durations before it.
std::vector<EffectTrack> effectTracks(const Project& project, const Size& size) {
    std::map<std::string, PointTrack> tracks;
    // The returned reference stays good while further tracks are added, because a std::map does
    // not move its elements.
    auto track = [&](const EffectSpec& spec) -> std::vector<std::pair<double, double>>& {
        auto it = tracks.find(spec.name);
        if (it == tracks.end()) it = tracks.emplace(spec.name, PointTrack{spec, {}}).first;
        return it->second.points;
    };
    auto plain = [](const char* name, FilterKind kind, const char* key, double off) {
        EffectSpec s{name, key, off, off, makeFilter(kind, {})};
        s.filter.set(key, off);
        return s;
    };
    double c = 0;
    for (const Clip& clip : project.clips) {
        const double L = clip.duration();
        if (clip.effect)
            for (const EffectSpec& spec : effectSpecs(*clip.effect, size)) {
                auto& p = track(spec);
                const Rhythm* r = rhythmOf(spec.name);
                // Beats start 0.001 after the clip's start and must end before `lim`, 0.002 short
                // of its end. A clip too short to hold that, or an effect without a rhythm, is
                // held steady instead.
                if (r && L > 0.004 && r->periodo > 0) {
                    const double P = r->periodo, lim = c + L - 0.002;
                    p.emplace_back(c, spec.off);
                    for (double b = c + 0.001; b < lim; b += P) {
                        // A turning effect climbs from off to on over each period, then drops back
                        // at the next beat. A period cut short climbs only its share, which keeps
                        // the speed even: for a 3 s period in a 5 s clip starting at 0, the second
                        // climb begins at 3.001 and stops at 1.997 / 3 = 0.666 of the way. The
                        // `max` keeps its end after its start.
                        if (r->gira) {
                            p.emplace_back(b, spec.off);
                            p.emplace_back(std::max(b + 0.0002, std::min(lim, b + P) - 0.0005),
                                           spec.off + (spec.on - spec.off) * std::min((lim - b) / P, 1.0));
                        } else {
                            // A pulse peaks half a period in and falls back by the next beat. A
                            // peak that does not fit before `lim` is left out: with a 0.5 s period
                            // in a 1.2 s clip at 0, peaks fall at 0.251 and 0.751, and the third
                            // beat stays off.
                            p.emplace_back(b, spec.off);
                            p.emplace_back(std::min(lim, b + P / 2), b + P / 2 <= lim ? spec.on : spec.off);
                        }
                    }
                    p.emplace_back(c + L - 0.001, spec.off);
                    p.emplace_back(c + L, spec.off);
                } else {
                    steadyPoints(p, c, L, spec.off, spec.on);
                }
            }
        if (clip.ajuste) {
            const AjusteTrecho& a = *clip.ajuste;
            // Only a value away from neutral opens a track, and the neutral value is what the
            // track returns to outside the clip.
            if (a.brilho != 0)
                steadyPoints(track(plain("ajBrilho", FilterKind::colorControls, "inputBrightness", 0)), c, L, 0, a.brilho);
            if (a.contraste != 1)
                steadyPoints(track(plain("ajContraste", FilterKind::colorControls, "inputContrast", 1)), c, L, 1, a.contraste);
            if (a.saturacao != 1)
                steadyPoints(track(plain("ajSaturacao", FilterKind::colorControls, "inputSaturation", 1)), c, L, 1, a.saturacao);
            if (a.exposicao != 0)
                steadyPoints(track(plain("ajExposicao", FilterKind::exposure, "inputEV", 0)), c, L, 0, a.exposicao);
        }
        // Half the clip at most, so the opening and closing ramps cannot overlap: a 0.6 s clip
        // with the default 0.5 s gets 0.3 s for each.
        const double e = std::min(clip.animTime.value_or(0.5), L / 2);
        if (clip.animIn == ClipAnimation::blur) {
            auto& p = track(plain("anBlur", FilterKind::gaussianBlur, "inputRadius", 0));
            p.insert(p.end(), {{c, 30}, {c + e, 0}});
        }
        if (clip.animOut == ClipAnimation::blur) {
            auto& p = track(plain("anBlur", FilterKind::gaussianBlur, "inputRadius", 0));
            p.insert(p.end(), {{c + L - e, 0}, {c + L - 0.001, 30}});
        }
        // The first clip has no cut before it. Seven points 0.04 s apart run from 0.08 s before
        // the cut to 0.16 s after, and every other one returns to 1, the off value.
        if (c > 0 && clip.transition == Transition::glitch) {
            auto& p = track(plain("trPixel", FilterKind::pixellate, "inputScale", 1));
            const double values[] = {1, 22, 1, 30, 1, 14, 1};
            for (int i = 0; i < 7; ++i) p.emplace_back(c + (-0.08 + i * 0.04), values[i]);
        }
        if (c > 0 && clip.transition == Transition::blur) {
            auto& p = track(plain("trBlur", FilterKind::gaussianBlur, "inputRadius", 0));
            p.insert(p.end(), {{c - 0.2, 0}, {c, 26}, {c + 0.2, 0}});
        }
        c += L;
    }

    double D = project.duration();
    // Keeps the closing key after the one at 0, for an empty project and for a duration that is
    // NaN as well.
    if (!(D > 0.01)) D = 0.01;
    std::vector<EffectTrack> out;
    for (auto& [name, tr] : tracks) {  // std::map orders names by code point
        EffectTrack t{name, tr.spec.key, tr.spec.off, tr.spec.filter, {}};
        // A point whose time or value is not a number has no place on the curve.
        std::erase_if(tr.points, [](const auto& pt) { return !std::isfinite(pt.first) || !std::isfinite(pt.second); });
        // The key at 0 takes the latest point at or before 0.001. A steady effect on the first
        // clip leaves (−0.0005, off) and (0, on), so the track opens on.
        double initial = tr.spec.off, best = -INFINITY;
        for (const auto& [time, value] : tr.points)
            if (time <= 0.001 && time > best) best = time, initial = value;
        std::vector<std::pair<double, double>> middle;
        for (const auto& pt : tr.points)
            if (pt.first > 0.001 && pt.first < D) middle.push_back(pt);
        // Points that share a time keep the order in which the clips added them.
        std::stable_sort(middle.begin(), middle.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        t.keys.emplace_back(0, initial);
        t.keys.insert(t.keys.end(), middle.begin(), middle.end());
        t.keys.emplace_back(D, tr.spec.off);
        // Pushes tied times apart so that they strictly rise, as `valueAt` needs: 2, 2, 2 becomes
        // 2, 2.0001, 2.0002.
        for (size_t i = 1; i < t.keys.size(); ++i)
            if (t.keys[i].first <= t.keys[i - 1].first) t.keys[i].first = t.keys[i - 1].first + 0.0001;
        out.push_back(std::move(t));
    }
    return out;
}

}  // namespace tovik::Composer
