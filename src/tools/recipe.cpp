/*
 * Turns an overlay's look into a Recipe, gives it the text that names its copies, and carries out
 * its colour key. keyCube computes a colour and an alpha for each point of an RGB lattice, and
 * applyKey looks pixels up in that table and blends between neighbouring points, so the costly hue
 * arithmetic is done once per table and not per pixel. Cube and lookup must agree on the cell
 * order and on premultiplied colour.
 */
#include "tools/recipe.h"

#include "document/enum_table.h"
#include "platform/draw/color.h"
#include "platform/threads/processors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <thread>

namespace tovik::tools {

// Tolerance and border width do not count: alone they change nothing without a key or a border.
bool Recipe::isEmpty() const { return !key && !person && !shape && !border && feather == 0; }

// Shortest text that reads back as the same value, whatever the locale, with ".0" added to whole
// numbers: 2 gives "2.0", 0.15 gives "0.15".
std::string numberText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Part of the copies' digest, so order and wording must stay put. A green key alone with border
// width 2 reads "#00FF00|0.15|-|-|-|2.0"; feather is added only above zero, leaving other names as
// they are.
std::string Recipe::name() const {
    std::string text = key.value_or("-") + "|" + numberText(tolerance) + "|" + (person ? "pessoa" : "-") + "|" +
                       (shape ? std::string(rawValue(*shape)) : "-") + "|" + border.value_or("-") + "|" +
                       numberText(borderWidth);
    if (feather > 0) text += "|suave" + numberText(feather);
    return text;
}

Recipe recipeOf(const Overlay& o) {
    Recipe r;
    r.key = o.chroma;
    r.tolerance = o.chromaTolerance.value_or(0.15);
    r.person = o.cutPerson.value_or(false);
    // Outside the window layout shape, border and feather stay unset, so they neither alter the
    // copy nor its name.
    if (o.layout == MediaLayout::window) {
        r.shape = o.windowShape;
        r.border = o.borderColor;
        r.feather = o.feather.value_or(0);
    }
    r.borderWidth = o.drawnBorderWidth();
    return r;
}

namespace {

double smooth(double h) { return h * h * (3 - 2 * h); }
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double round3(double v) { return std::round(v * 1000) / 1000; }

}  // namespace

std::vector<float> keyCube(const std::string& key, double tolerance, int n) {
    const draw::Color k = draw::Color::fromHex(key);
    const double cbk = round3(-0.169 * k.red - 0.331 * k.green + 0.5 * k.blue);
    const double crk = round3(0.5 * k.red - 0.419 * k.green - 0.081 * k.blue);
    const double hk = std::atan2(crk, cbk);
    // The floor keeps a grey key, which has no chroma, from causing a division by zero.
    const double mk = std::max(std::sqrt(cbk * cbk + crk * crk), 0.01);
    const bool spill = k.green > std::max(k.red, k.blue);
    std::vector<float> out;
    out.reserve(std::size_t(n) * n * n * 4);
    const double step = n > 1 ? 1.0 / (n - 1) : 0;
    // Red runs fastest, then green, then blue; keyRows computes its index from this order.
    for (int bi = 0; bi < n; ++bi)
        for (int gi = 0; gi < n; ++gi)
            for (int ri = 0; ri < n; ++ri) {
                const double R = ri * step, G = gi * step, B = bi * step;
                const double cb = -0.169 * R - 0.331 * G + 0.5 * B;
                const double cr = 0.5 * R - 0.419 * G - 0.081 * B;
                double d = std::abs(std::atan2(cr, cb) - hk);
                // Angles wrap around, so a difference of 6 rad is really about 0.28.
                if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
                // At tolerance 0.15 hues within 0.375 rad of the key go fully and those beyond
                // 0.675 stay, with a smooth ramp between.
                const double hs = smooth(clamp01((d - 2.5 * tolerance) / 0.3));
                // Weak colours stay whatever their hue: below 0.15 of the key's chroma nothing is
                // removed, above 0.35 hue alone decides.
                const double ss = smooth(clamp01((std::sqrt(cb * cb + cr * cr) / mk - 0.15) / 0.2));
                const double a = 1 - (1 - hs) * ss;
                // For a green key, green in partly cleared cells is capped at the larger of red
                // and blue: (0.2, 0.8, 0.3) becomes (0.2, 0.3, 0.3).
                const double g = spill && a < 1 ? std::min(std::max(R, B), G) : G;
                out.insert(out.end(), {float(R * a), float(g * a), float(B * a), float(a)});
            }
    return out;
}

KeyTable keyTable(const std::string& key, double tolerance) { return {32, keyCube(key, tolerance, 32)}; }

namespace {

void keyRows(Image& image, const KeyTable& t, int y0, int y1) {
    const int n = t.size;
    const float scale = float(n - 1) / 255.0f;
    const float* cells = t.cells.data();
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const int a = p[3];
            if (a == 0) continue;
            // Straight colour of the pixel, as cube coordinates.
            float c[3];
            for (int i = 0; i < 3; ++i) c[i] = (a == 255 ? p[2 - i] : std::min(255, p[2 - i] * 255 / a)) * scale;
            int i0[3];
            float f[3];
            for (int i = 0; i < 3; ++i) {
                // Stops one short of the last point so that the upper neighbour exists: byte 255
                // gives cell 30 with fraction 1, not cell 31.
                i0[i] = std::min(int(c[i]), n - 2);
                f[i] = c[i] - float(i0[i]);
            }
            float out[4] = {0, 0, 0, 0};
            // The eight weights add up to 1, each the product of the pixel's nearness to that
            // corner along the three axes.
            for (int corner = 0; corner < 8; ++corner) {
                const int dr = corner & 1, dg = (corner >> 1) & 1, db = (corner >> 2) & 1;
                const float w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
                const float* cell = cells + 4 * ((std::size_t(i0[2] + db) * n + (i0[1] + dg)) * n + (i0[0] + dr));
                for (int k = 0; k < 4; ++k) out[k] += w * cell[k];
            }
            // Cells are already multiplied by the key's alpha, so only the pixel's own alpha is
            // still to be applied.
            const float own = float(a) / 255.0f;
            p[2] = std::uint8_t(std::lround(std::clamp(out[0], 0.0f, 1.0f) * own * 255));
            p[1] = std::uint8_t(std::lround(std::clamp(out[1], 0.0f, 1.0f) * own * 255));
            p[0] = std::uint8_t(std::lround(std::clamp(out[2], 0.0f, 1.0f) * own * 255));
            p[3] = std::uint8_t(std::lround(std::clamp(out[3], 0.0f, 1.0f) * own * 255));
        }
    }
}

}  // namespace

void applyKey(Image& image, const KeyTable& t) {
    // A table whose size and cells disagree leaves the image as it was; keyRows needs at least two
    // points a side.
    if (t.size < 2 || t.cells.size() != std::size_t(t.size) * t.size * t.size * 4) return;
    const int h = image.height();
    const int parts = std::clamp(int(threads::usableProcessors()), 1, 8);
    if (h < 64 || parts == 1) return keyRows(image, t, 0, h);
    std::vector<std::jthread> threads;
    // Bands meet without gap or overlap: 100 rows in 8 parts start 0, 12, 25. The jthreads join
    // when the vector is destroyed, so all rows are done on return.
    for (int i = 0; i < parts; ++i)
        threads.emplace_back([&, i] { keyRows(image, t, h * i / parts, h * (i + 1) / parts); });
}

}  // namespace tovik::tools
