/*
 * Supplies the named looks and the presets offered from them, reads a cube LUT text into a table,
 * and derives a correction from two sets of measurements. The presets are built from the look
 * table on first use, so a look added there gains a preset as well. The LUT reader goes through
 * the text once, line by line, and compares size with count only after the last line, so the size
 * may stand before or after the triples.
 */
#include "document/color_adjust.h"

#include "document/medidas.h"
#include <cmath>
#include <algorithm>

#include <charconv>

namespace tovik {

const std::vector<ColorAdjust::LookKey>& ColorAdjust::lookKeys() {
    static const std::vector<LookKey> table = {
        {"cinema", "Cinema"}, {"dourado", "Dourado"},        {"vintage", "Vintage"}, {"noir", "Noir"},
        {"fade", "Desbotado"}, {"instant", "Instantânea"},   {"chrome", "Cromo"},    {"process", "Azulado"},
        {"transfer", "Retrô"}, {"tonal", "Tonal"},
    };
    return table;
}

const std::vector<ColorPreset>& ColorAdjust::presets() {
    static const std::vector<ColorPreset> table = [] {
        auto basic = [](double b, double c, double s, double w) {
            ColorAdjust a;
            a.brightness = b, a.contrast = c, a.saturation = s, a.warmth = w;
            return a;
        };
        std::vector<ColorPreset> list = {
            {"Normal", basic(0, 1, 1, 0)},         {"Quente", basic(0, 1.05, 1.1, 0.6)},
            {"Frio", basic(0, 1.05, 0.95, -0.6)},  {"P&B", basic(0, 1.15, 0, 0)},
            {"Vivo", basic(0.02, 1.12, 1.35, 0)},
        };
        for (const auto& look : lookKeys()) {
            ColorAdjust a;
            // Only the key is set; the four basic fields stay neutral, so the look carries no
            // extra correction.
            a.look = std::string(look.key);
            list.push_back({std::string(look.name), a});
        }
        return list;
    }();
    return table;
}

namespace {

// The pieces are views into `line`. Runs of blanks yield no empty piece, which lets the caller
// read a piece's first character unchecked.
std::vector<std::string_view> spaceSeparated(std::string_view line) {
    std::vector<std::string_view> pieces;
    size_t i = 0;
    while (i < line.size()) {
        // Only the blank separates: a tab stays inside its piece, so a
        // tab-separated row is not three numbers.
        while (i < line.size() && line[i] == ' ') ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) pieces.push_back(line.substr(start, i - start));
    }
    return pieces;
}

// The whole piece has to be a number: "0.5x" fails although its start reads as 0.5.
bool parseNumber(std::string_view text, float& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// "nan" and "inf" read as numbers, but no colour follows from them.
bool nonFinite(std::string_view text) {
    float v;
    return parseNumber(text, v) && !std::isfinite(v);
}

}  // namespace

std::optional<ColorAdjust::Cube> ColorAdjust::parseCube(std::string_view text) {
    Cube cube;
    size_t lineStart = 0;
    // `next` starts one past the text's size, so a last line without an ending is still read and
    // then ends the loop.
    while (lineStart <= text.size()) {
        // Lines end at LF, CR, VT, FF, U+0085, U+2028 and U+2029.
        size_t lineEnd = lineStart, next = text.size() + 1;
        for (; lineEnd < text.size(); ++lineEnd) {
            const unsigned char c = static_cast<unsigned char>(text[lineEnd]);
            if (c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                next = lineEnd + 1;
                break;
            }
            const std::string_view rest = text.substr(lineEnd);
            if (rest.starts_with("\xC2\x85")) {
                next = lineEnd + 2;
                break;
            }
            if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
                next = lineEnd + 3;
                break;
            }
        }
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        lineStart = next;
        auto pieces = spaceSeparated(line);
        if (pieces.empty() || pieces[0].front() == '#') continue;
        if (pieces[0] == "LUT_3D_SIZE") {
            if (pieces.size() < 2) continue;
            int size = 0;
            auto [end, error] = std::from_chars(pieces[1].data(), pieces[1].data() + pieces[1].size(), size);
            // A value that is not entirely an integer turns into 0, which the size check after the
            // loop rejects unless a later size line replaces it.
            cube.size = error == std::errc() && end == pieces[1].data() + pieces[1].size() ? size : 0;
            continue;
        }
        float r, g, b;
        if (pieces.size() == 3 && (nonFinite(pieces[0]) || nonFinite(pieces[1]) || nonFinite(pieces[2])))
            return std::nullopt;
        // Lines of other shapes are skipped: `DOMAIN_MIN 0 0 0` has four pieces and adds nothing.
        if (pieces.size() == 3 && parseNumber(pieces[0], r) && parseNumber(pieces[1], g) && parseNumber(pieces[2], b)) {
            // More triples than any valid table can hold: stop reading early.
            if (cube.rgb.size() > size_t(3) * 128 * 128 * 128) return std::nullopt;
            cube.rgb.insert(cube.rgb.end(), {r, g, b});
        }
    }
    if (cube.size < 2 || cube.size > 128) return std::nullopt;
    // Size 2 needs 2 × 2 × 2 triples, so 24 numbers; one triple too few or too many rejects the
    // text.
    if (cube.rgb.size() != size_t(3) * cube.size * cube.size * cube.size) return std::nullopt;
    return cube;
}

ColorAdjust ColorAdjust::match(const Medidas& r, const Medidas& p) {
    const auto limited = [](double v, double lo, double hi) { return std::round(std::clamp(v, lo, hi) * 100) / 100; };
    ColorAdjust out;
    out.brightness = limited((r.media - p.media) * 0.8, -0.2, 0.2);
    // The floor of 0.05 keeps a flat picture from dividing by zero. Spreads of 0.6 against 0.5
    // give 1.2.
    out.contrast = limited((r.p95 - r.p5) / std::max(p.p95 - p.p5, 0.05), 0.8, 1.3);
    out.saturation = limited(r.croma / std::max(p.croma, 0.01), 0.6, 1.5);
    // Compares red over blue in both videos; c = 1 gives warmth 0. With c = 1.1, 0.1 / 2.1 / 0.12
    // is about 0.397, stored as 0.4.
    const double c = (r.vermelho / std::max(r.azul, 0.01)) / std::max(p.vermelho / std::max(p.azul, 0.01), 0.01);
    out.warmth = limited(((c - 1) / (c + 1)) / 0.12, -0.8, 0.8);
    return out;
}

}  // namespace tovik
