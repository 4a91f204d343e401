// Colour filters: point-wise filters fused into 3-D tables or, when they only
// mix the channels, into one affine map; the vignette; and the walk that
// lays them on the frame row by row.
#include "compose/filter_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tovik::Composer::passes {

namespace {

constexpr double kLumaR = 0.2126, kLumaG = 0.7152, kLumaB = 0.0722;

double srgbToLinear(double v) {
    const double a = std::abs(v), l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, v);
}
double linearToSrgb(double v) {
    const double a = std::abs(v), e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(e, v);
}

struct Rgb3 {
    double r, g, b;
    double luma() const { return kLumaR * r + kLumaG * g + kLumaB * b; }
};

Rgb3 mixRgb(const Rgb3& a, const Rgb3& b, double u) {
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u};
}

// One point-wise filter on encoded (gamma) values; exposure works in linear light.
Rgb3 pointFilter(const Filter& f, Rgb3 c) {
    switch (f.kind) {
    case FilterKind::exposure: {
        const double m = std::exp2(f.input("inputEV", 0.5));
        return {linearToSrgb(srgbToLinear(c.r) * m), linearToSrgb(srgbToLinear(c.g) * m), linearToSrgb(srgbToLinear(c.b) * m)};
    }
    case FilterKind::highlightShadow: {
        const double h = f.input("inputHighlightAmount", 1), s = f.input("inputShadowAmount", 0);
        const double l = std::clamp(c.luma(), 0.0, 1.0);
        // Shadows lift the dark tones, highlights below 1 pull the bright ones down.
        double l2 = l + s * 0.6 * l * (1 - l) * (1 - l) - (1 - h) * 0.4 * l * l * l;
        if (l > 1e-6) {
            const double k = l2 / l;
            return {c.r * k, c.g * k, c.b * k};
        }
        return {c.r + l2, c.g + l2, c.b + l2};
    }
    case FilterKind::colorControls: {
        const double l = c.luma(), s = f.input("inputSaturation", 1), br = f.input("inputBrightness", 0),
                     k = f.input("inputContrast", 1);
        Rgb3 o = mixRgb({l, l, l}, c, s);
        auto ch = [&](double v) { return (v + br - 0.5) * k + 0.5; };
        return {ch(o.r), ch(o.g), ch(o.b)};
    }
    case FilterKind::colorMatrix: {
        const double bias = f.input("bias", 0);
        return {c.r * f.input("r", 1) + bias, c.g * f.input("g", 1) + bias, c.b * f.input("b", 1) + bias};
    }
    case FilterKind::sepia: {
        const Rgb3 s{0.393 * c.r + 0.769 * c.g + 0.189 * c.b, 0.349 * c.r + 0.686 * c.g + 0.168 * c.b,
                    0.272 * c.r + 0.534 * c.g + 0.131 * c.b};
        return mixRgb(c, s, f.input("inputIntensity", 1));
    }
    case FilterKind::vibrance: {
        // Muted colours gain (or lose) more saturation than vivid ones.
        const double sat = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}), l = c.luma();
        return mixRgb({l, l, l}, c, 1 + f.input("inputAmount", 0) * std::clamp(1 - sat, 0.0, 1.0));
    }
    case FilterKind::posterize: {
        const double n = std::max(2.0, f.input("inputLevels", 6));
        auto ch = [&](double v) { return std::round(std::clamp(v, 0.0, 1.0) * (n - 1)) / (n - 1); };
        return {ch(c.r), ch(c.g), ch(c.b)};
    }
    case FilterKind::hueAdjust: {
        // Rotation about the grey axis, keeping luma.
        const double a = f.input("inputAngle", 0), co = std::cos(a), si = std::sin(a);
        const double m[9] = {0.213 + co * 0.787 - si * 0.213, 0.715 - co * 0.715 - si * 0.715, 0.072 - co * 0.072 + si * 0.928,
                             0.213 - co * 0.213 + si * 0.143, 0.715 + co * 0.285 + si * 0.140, 0.072 - co * 0.072 - si * 0.283,
                             0.213 - co * 0.213 - si * 0.787, 0.715 - co * 0.715 + si * 0.715, 0.072 + co * 0.928 + si * 0.072};
        return {m[0] * c.r + m[1] * c.g + m[2] * c.b, m[3] * c.r + m[4] * c.g + m[5] * c.b,
                m[6] * c.r + m[7] * c.g + m[8] * c.b};
    }
    case FilterKind::colorMonochrome: {
        // Luminance mapped through the colour: black, the colour at mid-grey, white.
        const double l = std::clamp(c.luma(), 0.0, 1.0);
        auto ch = [&](double k) { return l < 0.5 ? 2 * l * k : k + (2 * l - 1) * (1 - k); };
        return mixRgb(c, {ch(f.color[0]), ch(f.color[1]), ch(f.color[2])}, f.input("inputIntensity", 1));
    }
    case FilterKind::colorCube: {
        // Trilinear in the table, on values clamped to its domain.
        const int n = f.cubeSize;
        const float* t = f.cube->data();
        auto at = [&](double v, int& i, double& u) {
            const double pos = std::clamp(v, 0.0, 1.0) * (n - 1);
            i = std::min(int(pos), n - 2);
            u = pos - i;
        };
        int ir, ig, ib;
        double ur, ug, ub;
        at(c.r, ir, ur), at(c.g, ig, ug), at(c.b, ib, ub);
        double o[3];
        for (int ch = 0; ch < 3; ++ch) {
            auto v = [&](int r, int g, int b) { return double(t[((size_t(b) * n + g) * n + r) * 3 + ch]); };
            const double c00 = v(ir, ig, ib) + (v(ir + 1, ig, ib) - v(ir, ig, ib)) * ur;
            const double c10 = v(ir, ig + 1, ib) + (v(ir + 1, ig + 1, ib) - v(ir, ig + 1, ib)) * ur;
            const double c01 = v(ir, ig, ib + 1) + (v(ir + 1, ig, ib + 1) - v(ir, ig, ib + 1)) * ur;
            const double c11 = v(ir, ig + 1, ib + 1) + (v(ir + 1, ig + 1, ib + 1) - v(ir, ig + 1, ib + 1)) * ur;
            const double c0 = c00 + (c10 - c00) * ug, c1 = c01 + (c11 - c01) * ug;
            o[ch] = c0 + (c1 - c0) * ub;
        }
        return {o[0], o[1], o[2]};
    }
    default: return c;
    }
}

constexpr int kLut = 33;

// A table's node holds the four channels of a pixel (B, G, R, A as laid in
// memory) in 16 bits each, as 8-bit values × 64: the whole table is 287 kB
// and stays in the processor's cache, and a difference of two nodes, doubled,
// still fits 16 bits. Red runs fastest, so one 16-byte load brings a node and
// its neighbour along red.
constexpr int kNodeScale = 64;
constexpr int kNodeBytes = 8, kStrideG = kNodeBytes * kLut, kStrideB = kStrideG * kLut;

struct ColorTable {
    // kLut³ nodes, then two planes of zeros: the loads of the last nodes'
    // neighbours land there and are weighed by a fraction of 0.
    std::vector<std::int16_t> nodes;
};

// Where each 8-bit value falls between the nodes: the byte offset of the
// node below along each axis, and the fraction past it in 15 bits, in every
// 16-bit lane. 255 lands on the last node with a fraction of 0, so no
// fraction reaches 1.
struct NodeSteps {
    int r[256], g[256], b[256];
    alignas(16) std::int16_t frac[256][8];
    NodeSteps() {
        for (int v = 0; v < 256; ++v) {
            const int idx = v * (kLut - 1) / 255, rest = v * (kLut - 1) - idx * 255;
            r[v] = idx * kNodeBytes, g[v] = idx * kStrideG, b[v] = idx * kStrideB;
            const auto f = std::int16_t((rest * 32768 + 127) / 255);
            std::fill(std::begin(frac[v]), std::end(frac[v]), f);
        }
    }
};
const NodeSteps& nodeSteps() {
    static const NodeSteps steps;
    return steps;
}

// The inputs of a run of point-wise filters as one key.
std::vector<double> keyOf(const std::vector<const Filter*>& run) {
    std::vector<double> key;
    for (const Filter* f : run) {
        key.push_back(double(int(f->kind)) + 1000);
        for (const auto& [k, v] : f->inputs) {
            for (char ch : k) key.push_back(ch);
            key.push_back(v);
        }
        key.insert(key.end(), f->color.begin(), f->color.end());
        if (f->cube) key.insert(key.end(), {double(f->cubeSize), double(f->cubeDigest >> 32), double(f->cubeDigest & 0xffffffffu)});
    }
    return key;
}

std::shared_ptr<const ColorTable> lutFor(const std::vector<const Filter*>& run) {
    // One cache for every thread: the export's workers draw the same frames'
    // looks, and one copy of a table stays in the processor's cache where
    // one a thread would not. The lock covers the look-up only.
    static std::mutex guard;
    static std::vector<std::pair<std::vector<double>, std::shared_ptr<const ColorTable>>> cache;
    std::vector<double> key = keyOf(run);
    {
        std::lock_guard lock(guard);
        for (size_t i = 0; i < cache.size(); ++i)
            if (cache[i].first == key) {
                std::rotate(cache.begin(), cache.begin() + long(i), cache.begin() + long(i) + 1);
                return cache.front().second;
            }
    }
    auto lut = std::make_shared<ColorTable>();
    lut->nodes.assign(size_t(kLut + 2) * kLut * kLut * 4, 0);
    std::int16_t* out = lut->nodes.data();
    auto level = [](double v) { return std::int16_t(std::lround(std::clamp(v, 0.0, 1.0) * 255 * kNodeScale)); };
    for (int b = 0; b < kLut; ++b)
        for (int g = 0; g < kLut; ++g)
            for (int r = 0; r < kLut; ++r, out += 4) {
                Rgb3 c{r / double(kLut - 1), g / double(kLut - 1), b / double(kLut - 1)};
                for (const Filter* f : run) c = pointFilter(*f, c);
                out[0] = level(c.b), out[1] = level(c.g), out[2] = level(c.r), out[3] = 255 * kNodeScale;
            }
    std::lock_guard lock(guard);
    cache.insert(cache.begin(), {std::move(key), lut});
    if (cache.size() > 8) cache.pop_back();
    return lut;
}

// Four floats in one register (SSE, NEON), through the compilers' vector extension.
typedef float V4 __attribute__((vector_size(16)));

// The vignette's darkening: grows with the squared distance from the centre
// (1 at the corner); a larger radius spreads it out. Each pixel's colour
// channels are multiplied by a factor in 16 bits, the row's start less the
// column's share: `at(row(y), x)` / 65536, never below 0.
class EdgeShade {
public:
    EdgeShade(int W, int H, double intensity, double radius) {
        const double cx = W / 2.0, half = std::hypot(cx, H / 2.0);
        if (!(half > 0) || !(radius > 0)) return;
        cy_ = H / 2.0, half_ = half;
        k_ = intensity * 0.4 * (1.6 / radius) * (1.6 / radius);
        across_.resize(size_t(W) * 4);
        for (int x = 0; x < W; ++x) {
            const double dx = (x + 0.5 - cx) / half;
            const auto a = std::uint16_t(std::clamp(std::lround(k_ * dx * dx * 65536), 0L, 65535L));
            // Four lanes a pixel, as its channels lie; alpha keeps its whole factor.
            for (int ch = 0; ch < 3; ++ch) across_[size_t(x) * 4 + size_t(ch)] = a;
        }
    }
    bool none() const { return across_.empty(); }
    const std::uint16_t* across() const { return across_.data(); }
    std::uint16_t row(int y) const {
        const double dy = (y + 0.5 - cy_) / half_;
        return std::uint16_t(std::clamp(std::lround((1 - k_ * dy * dy) * 65536), 0L, 65535L));
    }
    std::uint32_t at(std::uint16_t down, int x) const {
        const std::uint16_t a = across_[size_t(x) * 4];
        return down > a ? std::uint32_t(down - a) : 0u;
    }
    static void shade(std::uint8_t* p, std::uint32_t m) {
        for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t((p[ch] * m + 32768) >> 16);
    }

private:
    std::vector<std::uint16_t> across_;
    double cy_ = 0, half_ = 1, k_ = 0;
};

// A run of filters that only mix, scale and offset the channels (contrast,
// saturation, brightness, the matrix, sepia, hue) is one affine map: worked
// out per pixel it costs less than a table and is exact.
bool affine(FilterKind k) {
    return k == FilterKind::colorControls || k == FilterKind::colorMatrix || k == FilterKind::sepia ||
           k == FilterKind::hueAdjust;
}

// out = clamp(r·col[0] + g·col[1] + b·col[2] + col[3], 0, 255) on 0–255
// values, lanes R, G, B and an unused one.
struct ColourMap {
    V4 col[4];
    // The same map in 14 fractional bits, when every factor is below 2 and
    // the offset below 510: for each output channel (B, G, R) the factors of
    // a pixel's B, G, R and alpha (255, so the offset / 255), twice over.
    bool fixed = false;
    alignas(16) std::int16_t k[3][8] = {};
};

ColourMap mapOf(const std::vector<const Filter*>& run) {
    auto f = [&](Rgb3 c) {
        for (const Filter* filter : run) c = pointFilter(*filter, c);
        return V4{float(c.r * 255), float(c.g * 255), float(c.b * 255), 0};
    };
    const V4 zero = f({0, 0, 0});
    const float step = 1.0f / 255;  // a column is the change for one 8-bit step
    ColourMap m{{(f({1, 0, 0}) - zero) * step, (f({0, 1, 0}) - zero) * step, (f({0, 0, 1}) - zero) * step, zero}};
    m.fixed = true;
    for (int out = 0; out < 3; ++out) {
        const int lane = 2 - out;  // B, G, R to the map's R, G, B lanes
        const double by[4] = {m.col[2][lane], m.col[1][lane], m.col[0][lane], m.col[3][lane] / 255.0};
        for (int i = 0; i < 4; ++i) {
            const long q = std::lround(by[i] * 16384);
            if (!(std::abs(by[i]) < 1.99)) m.fixed = false;
            m.k[out][i] = m.k[out][i + 4] = std::int16_t(std::clamp(q, -32767L, 32767L));
        }
    }
    return m;
}

// One pixel's colour (R, G, B lanes on 0–255) written back over `p`, whose
// alpha is `a`, premultiplied and rounded.
inline void store(std::uint8_t* p, V4 v, int a) {
#ifdef __SSE2__
    if (a == 255) {
        // Rounded and packed as one vector: the same sums and the same
        // truncation as the lane-by-lane path below.
        const __m128i i = _mm_cvttps_epi32(_mm_add_ps(__m128(v), _mm_set1_ps(0.5f)));
        const __m128i bgr = _mm_shuffle_epi32(i, _MM_SHUFFLE(3, 0, 1, 2));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(bgr, bgr), _mm_setzero_si128());
        const std::uint32_t out = std::uint32_t(_mm_cvtsi128_si32(bytes)) | 0xff000000u;
        std::memcpy(p, &out, 4);
        return;
    }
#endif
    float o[4] = {v[0], v[1], v[2], v[3]};
    if (a < 255)
        for (float& c : o) c = c * float(a) / 255.0f;
    p[2] = std::uint8_t(o[0] + 0.5f);
    p[1] = std::uint8_t(o[1] + 0.5f);
    p[0] = std::uint8_t(o[2] + 0.5f);
}

// The colour of a pixel before its alpha was multiplied in.
inline void unpremultiplied(const std::uint8_t* p, int a, int& bv, int& gv, int& rv) {
    bv = p[0], gv = p[1], rv = p[2];
    if (a < 255) {
        bv = std::min(255, (bv * 255 + a / 2) / a);
        gv = std::min(255, (gv * 255 + a / 2) / a);
        rv = std::min(255, (rv * 255 + a / 2) / a);
    }
}

// One blend of 16-bit lanes, a + (b − a) · f / 32768 rounded down: on
// SSE2 the high half of the product of the doubled difference and f.
inline std::int16_t blend16(int a, int b, int f) { return std::int16_t(a + (((b - a) * 2 * f) >> 16)); }

// The table's colour for an unpremultiplied pixel, in the four lanes of
// `out` (B, G, R, A; 8-bit values × 64): blended along blue, green, then red.
inline void lookUp(const ColorTable& lut, const NodeSteps& s, int rv, int gv, int bv, std::int16_t out[4]) {
    const char* c = reinterpret_cast<const char*>(lut.nodes.data()) + s.r[rv] + s.g[gv] + s.b[bv];
    const int fr = s.frac[rv][0], fg = s.frac[gv][0], fb = s.frac[bv][0];
    std::int16_t n[4][8];  // the two nodes along red at (g, b), (g, b + 1), (g + 1, b), (g + 1, b + 1)
    std::memcpy(n[0], c, 16), std::memcpy(n[1], c + kStrideB, 16);
    std::memcpy(n[2], c + kStrideG, 16), std::memcpy(n[3], c + kStrideG + kStrideB, 16);
    for (int i = 0; i < 4; ++i) {
        std::int16_t e[2];
        for (int k = 0; k < 2; ++k) {
            const int j = i + 4 * k;
            e[k] = blend16(blend16(n[0][j], n[1][j], fb), blend16(n[2][j], n[3][j], fb), fg);
        }
        out[i] = blend16(e[0], e[1], fr);
    }
}

#ifdef __SSE2__
inline __m128i blend16(__m128i a, __m128i b, __m128i f) {
    const __m128i d = _mm_sub_epi16(b, a);
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_add_epi16(d, d), f));
}
inline __m128i fracOf(const NodeSteps& s, int v) { return _mm_load_si128(reinterpret_cast<const __m128i*>(s.frac[v])); }

// lookUp blended along blue and green: the colours at the node below along
// red (low four lanes) and above it (high four).
inline __m128i acrossGreenBlue(const char* t, const NodeSteps& s, int rv, int gv, int bv) {
    const char* c = t + s.r[rv] + s.g[gv] + s.b[bv];
    auto at = [](const char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    const __m128i fb = fracOf(s, bv);
    return blend16(blend16(at(c), at(c + kStrideB), fb), blend16(at(c + kStrideG), at(c + kStrideG + kStrideB), fb), fracOf(s, gv));
}
#endif

// The table on one pixel, premultiplied pixels unpremultiplied first and
// multiplied again after.
inline void tablePixel(std::uint8_t* p, const ColorTable& lut, const NodeSteps& s) {
    const int a = p[3];
    if (a == 0) return;
    int bv, gv, rv;
    unpremultiplied(p, a, bv, gv, rv);
    std::int16_t o[4];
    lookUp(lut, s, rv, gv, bv, o);
    constexpr int whole = 255 * kNodeScale;
    for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t((o[ch] * a + whole / 2) / whole);
}

// The table on `n` pixels from `p`.
void tableRow(std::uint8_t* p, int n, const ColorTable& lut) {
    const NodeSteps& s = nodeSteps();
    int x = 0;
#ifdef __SSE2__
    // Two opaque pixels at a time, blended along red together and rounded
    // to 8 bits; the alpha lane holds 255 × 64 in every node. The same sums
    // as one pixel at a time.
    // A pair like the one before (a flat colour) takes its colours again.
    const char* t = reinterpret_cast<const char*>(lut.nodes.data());
    const __m128i half = _mm_set1_epi16(kNodeScale / 2);
    std::uint64_t before = 0, after = 0;  // no opaque pair is 0
    for (; x + 2 <= n; x += 2) {
        std::uint8_t* q = p + x * 4;
        if ((q[3] & q[7]) != 255) {
            tablePixel(q, lut, s), tablePixel(q + 4, lut, s);
            continue;
        }
        std::uint64_t pair;
        std::memcpy(&pair, q, 8);
        if (pair == before) {
            std::memcpy(q, &after, 8);
            continue;
        }
        before = pair;
        const __m128i e0 = acrossGreenBlue(t, s, q[2], q[1], q[0]), e1 = acrossGreenBlue(t, s, q[6], q[5], q[4]);
        const __m128i fr = _mm_unpacklo_epi64(fracOf(s, q[2]), fracOf(s, q[6]));
        const __m128i v = blend16(_mm_unpacklo_epi64(e0, e1), _mm_unpackhi_epi64(e0, e1), fr);
        const __m128i bytes = _mm_srli_epi16(_mm_add_epi16(v, half), 6);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(bytes, bytes));
        std::memcpy(&after, q, 8);
    }
#endif
    for (; x < n; ++x) tablePixel(p + x * 4, lut, s);
}

// The map in 14 fractional bits on one pixel, premultiplied pixels
// unpremultiplied first and multiplied again after.
inline void fixedMapPixel(std::uint8_t* p, const ColourMap& m) {
    const int a = p[3];
    if (a == 0) return;
    int bv, gv, rv;
    unpremultiplied(p, a, bv, gv, rv);
    for (int out = 0; out < 3; ++out) {
        const std::int16_t* k = m.k[out];
        const int v = std::clamp((bv * k[0] + gv * k[1] + rv * k[2] + 255 * k[3] + 8192) >> 14, 0, 255);
        p[out] = std::uint8_t(a == 255 ? v : (v * a + 127) / 255);
    }
}

// The map in 14 fractional bits on `n` pixels from `p`.
void fixedMapRow(std::uint8_t* p, int n, const ColourMap& m) {
    int x = 0;
#ifdef __SSE2__
    // Four opaque pixels at a time: a pixel's 16-bit channels in pairs (B, G)
    // and (R, A) times their factors and summed by pairs, then the two sums
    // of each pixel added; the same sums as fixedMapPixel.
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u)), round = _mm_set1_epi32(8192);
    const __m128i full = _mm_set1_epi32(255), zero = _mm_setzero_si128();
    __m128i k[3];
    for (int out = 0; out < 3; ++out) k[out] = _mm_load_si128(reinterpret_cast<const __m128i*>(m.k[out]));
    __m128i before = zero, after = zero;  // no opaque pixels are 0
    for (; x + 4 <= n; x += 4) {
        std::uint8_t* q = p + x * 4;
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, opaque), opaque)) != 0xffff) {
            for (int i = 0; i < 4; ++i) fixedMapPixel(q + i * 4, m);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(px, before)) == 0xffff) {  // a flat colour
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), after);
            continue;
        }
        before = px;
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        __m128i o[3];
        for (int out = 0; out < 3; ++out) {
            const __m128 a = _mm_castsi128_ps(_mm_madd_epi16(lo, k[out])), b = _mm_castsi128_ps(_mm_madd_epi16(hi, k[out]));
            const __m128i sum = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                              _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
            o[out] = _mm_srai_epi32(_mm_add_epi32(sum, round), 14);
        }
        // B0–B3 R0–R3 G0–G3 A0–A3 as bytes (clamped by the packs), laid back
        // as four pixels.
        const __m128i t = _mm_packus_epi16(_mm_packs_epi32(o[0], o[2]), _mm_packs_epi32(o[1], full));
        const __m128i u = _mm_unpacklo_epi8(t, _mm_srli_si128(t, 8));
        after = _mm_unpacklo_epi16(u, _mm_srli_si128(u, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), after);
    }
#endif
    for (; x < n; ++x) fixedMapPixel(p + x * 4, m);
}

void mapRow(std::uint8_t* p, int n, const ColourMap& m) {
    if (m.fixed) {
        fixedMapRow(p, n, m);
        return;
    }
    const V4 lo = V4{}, hi = V4{} + 255.0f;
    int x = 0;
#ifdef __SSE2__
    // Four opaque pixels at a time, a channel to a register: the same sums in
    // the same order as one pixel at a time below.
    const __m128i bytes = _mm_set1_epi32(0xff), opaque = _mm_set1_epi32(int(0xff000000u));
    __m128 k[4][3];
    for (int c = 0; c < 4; ++c)
        for (int out = 0; out < 3; ++out) k[c][out] = _mm_set1_ps(m.col[c][out]);
    const __m128 top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    // Four pixels like the four before (a flat colour) take their colours again.
    __m128i before = _mm_setzero_si128(), after = before;  // no opaque pixels are 0
    for (; x + 4 <= n; x += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(px, opaque), opaque)) != 0xffff) break;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(px, before)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), after);
            continue;
        }
        before = px;
        const __m128 b = _mm_cvtepi32_ps(_mm_and_si128(px, bytes));
        const __m128 g = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 8), bytes));
        const __m128 r = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, 16), bytes));
        __m128i o[3];
        for (int out = 0; out < 3; ++out) {
            __m128 v = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(k[0][out], r), _mm_mul_ps(k[1][out], g)),
                                             _mm_mul_ps(k[2][out], b)),
                                  k[3][out]);
            v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), top);
            o[out] = _mm_cvttps_epi32(_mm_add_ps(v, half));
        }
        const __m128i packed = _mm_or_si128(_mm_or_si128(o[2], _mm_slli_epi32(o[1], 8)),
                                            _mm_or_si128(_mm_slli_epi32(o[0], 16), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), packed);
        after = packed;
    }
#endif
    for (p += x * 4; x < n; ++x, p += 4) {
        const int a = p[3];
        if (a == 0) continue;
        int bv, gv, rv;
        unpremultiplied(p, a, bv, gv, rv);
        V4 v = m.col[0] * float(rv) + m.col[1] * float(gv) + m.col[2] * float(bv) + m.col[3];
        v = v < lo ? lo : v;
        v = v > hi ? hi : v;
        store(p, v, a);
    }
}

// The vignette on `n` pixels from `p`, the first at column `x0` of row `y`.
void shadeRow(std::uint8_t* p, int n, int x0, int y, const EdgeShade& edges) {
    const std::uint16_t down = edges.row(y);
    int x = 0;
#ifdef __SSE2__
    // Two pixels' factors at a time in 16-bit lanes, the column's share taken
    // off the row's start with a floor at 0; alpha's lanes take nothing off
    // 65535, which leaves it as it is. Then (c · m + 32768) >> 16: the high
    // half plus the carry of the low one.
    const __m128i start = _mm_set_epi16(-1, std::int16_t(down), std::int16_t(down), std::int16_t(down), -1,
                                        std::int16_t(down), std::int16_t(down), std::int16_t(down));
    const std::uint16_t* across = edges.across() + size_t(x0) * 4;
    auto times = [](__m128i c, __m128i k) { return _mm_add_epi16(_mm_mulhi_epu16(c, k), _mm_srli_epi16(_mm_mullo_epi16(c, k), 15)); };
    for (; x + 4 <= n; x += 4) {
        const __m128i* a = reinterpret_cast<const __m128i*>(across + x * 4);
        const __m128i f01 = _mm_subs_epu16(start, _mm_loadu_si128(a)), f23 = _mm_subs_epu16(start, _mm_loadu_si128(a + 1));
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        const __m128i lo = times(_mm_unpacklo_epi8(px, _mm_setzero_si128()), f01);
        const __m128i hi = times(_mm_unpackhi_epi8(px, _mm_setzero_si128()), f23);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), _mm_packus_epi16(lo, hi));
    }
#endif
    for (p += x * 4; x < n; ++x, p += 4) EdgeShade::shade(p, edges.at(down, x0 + x));
}

// One step of a walk of colour over the frame: a table, an affine map or
// the vignette.
struct ColourStep {
    std::shared_ptr<const ColorTable> table;
    std::optional<ColourMap> map;
    std::optional<EdgeShade> edges;
};

// The steps one after another on each row of `box`.
void walkSteps(Image& image, const std::vector<ColourStep>& steps, const PixelBox& box) {
    const int n = box.x1 - box.x0;
    for (int y = box.y0; y < box.y1; ++y) {
        std::uint8_t* p = image.row(y) + box.x0 * 4;
        for (const ColourStep& s : steps) {
            if (s.table) {
                tableRow(p, n, *s.table);
            } else if (s.map) {
                mapRow(p, n, *s.map);
            } else if (s.edges) {
                shadeRow(p, n, box.x0, y, *s.edges);
            }
        }
    }
}

}  // namespace

bool allFinite(const Filter& f) {
    for (const auto& [k, v] : f.inputs)
        if (!std::isfinite(v)) return false;
    for (double c : f.color)
        if (!std::isfinite(c)) return false;
    return true;
}

bool pointWise(FilterKind k) {
    switch (k) {
    case FilterKind::exposure:
    case FilterKind::highlightShadow:
    case FilterKind::colorControls:
    case FilterKind::colorMatrix:
    case FilterKind::sepia:
    case FilterKind::vibrance:
    case FilterKind::posterize:
    case FilterKind::hueAdjust:
    case FilterKind::colorMonochrome:
    case FilterKind::colorCube: return true;
    default: return false;
    }
}

// Whether the filter at these inputs leaves every pixel as it is.
bool neutralFilter(const Filter& f, double pixelScale) {
    switch (f.kind) {
    case FilterKind::exposure: return f.input("inputEV", 0.5) == 0;
    case FilterKind::highlightShadow:
        return f.input("inputHighlightAmount", 1) == 1 && f.input("inputShadowAmount", 0) == 0;
    case FilterKind::colorControls:
        return f.input("inputBrightness", 0) == 0 && f.input("inputContrast", 1) == 1 &&
               f.input("inputSaturation", 1) == 1;
    case FilterKind::colorMatrix:
        return f.input("r", 1) == 1 && f.input("g", 1) == 1 && f.input("b", 1) == 1 && f.input("bias", 0) == 0;
    case FilterKind::sepia: return f.input("inputIntensity", 1) == 0;
    case FilterKind::vibrance: return f.input("inputAmount", 0) == 0;
    case FilterKind::posterize: return f.input("inputLevels", 6) >= 256;
    case FilterKind::hueAdjust: return f.input("inputAngle", 0) == 0;
    case FilterKind::colorMonochrome: return f.input("inputIntensity", 1) == 0;
    case FilterKind::colorCube:
        return !f.cube || f.cubeSize < 2 || f.cube->size() < size_t(f.cubeSize) * f.cubeSize * f.cubeSize * 3;
    case FilterKind::gaussianBlur: return f.input("inputRadius", 10) * pixelScale < 0.2;
    case FilterKind::pixellate: return f.input("inputScale", 8) * pixelScale <= 1;
    case FilterKind::vignette: return f.input("inputIntensity", 0) == 0;
    case FilterKind::sharpenLuminance: return f.input("inputSharpness", 0.4) == 0;
    case FilterKind::unsharpMask: return f.input("inputIntensity", 0.5) == 0 || f.input("inputRadius", 2.5) <= 0;
    case FilterKind::bloom:
    case FilterKind::gloom: return f.input("inputIntensity", 0.5) == 0 || f.input("inputRadius", 10) * pixelScale < 0.2;
    case FilterKind::motionBlur: return f.input("inputRadius", 20) * pixelScale < 1;
    case FilterKind::zoomBlur: return f.input("inputAmount", 20) == 0;
    case FilterKind::crystallize: return f.input("inputRadius", 20) * pixelScale <= 1;
    case FilterKind::hexagonalPixellate: return f.input("inputScale", 8) * pixelScale <= 1;
    case FilterKind::twirlDistortion:
    case FilterKind::vortexDistortion: return f.input("inputAngle", 0) == 0;
    case FilterKind::bumpDistortion:
    case FilterKind::pinchDistortion: return f.input("inputScale", 0.5) == 0;
    default: return true;  // not drawn here
    }
}

bool darkens(int W, int H, double intensity, double radius) { return !EdgeShade(W, H, intensity, radius).none(); }

void walkColours(Image& image, const std::vector<ColourRun>& runs, const PixelBox& box) {
    std::vector<ColourStep> steps;
    for (const ColourRun& run : runs) {
        ColourStep s;
        if (run.filters.empty())
            s.edges.emplace(image.width(), image.height(), run.intensity, run.radius);
        else if (std::all_of(run.filters.begin(), run.filters.end(), [](const Filter* f) { return affine(f->kind); }))
            s.map = mapOf(run.filters);
        else
            s.table = lutFor(run.filters);
        steps.push_back(std::move(s));
    }
    walkSteps(image, steps, box);
}

void darkenEdges(Image& image, double intensity, double radius) {
    const EdgeShade edges(image.width(), image.height(), intensity, radius);
    if (edges.none()) return;
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        const std::uint16_t down = edges.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) EdgeShade::shade(p, edges.at(down, x));
    }
}

}  // namespace tovik::Composer::passes
