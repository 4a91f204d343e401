// Glow: the light of a blurred picture laid over it like a screen (bloom)
// or multiplied in (gloom).
#include "compose/filter_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tovik::Composer::passes {

namespace {

// A `d`-times smaller picture, each pixel the mean of its d × d block (the
// blocks at the right and bottom edges cut short), in a buffer kept by the thread.
Image& shrunkBy(const Image& src, int d) {
    thread_local Image out;
    const int W = src.width(), H = src.height(), w = (W + d - 1) / d, h = (H + d - 1) / d;
    if (out.width() != w || out.height() != h || !out.unique()) out = Image(w, h);
    // The d rows of a block summed down each column first, then across each block.
    thread_local std::vector<std::uint16_t> down;
    down.resize(size_t(W) * 4);
    for (int y = 0; y < h; ++y) {
        std::fill(down.begin(), down.end(), std::uint16_t(0));
        const int y0 = y * d, y1 = std::min(H, y0 + d);
        for (int sy = y0; sy < y1; ++sy) {
            const std::uint8_t* p = src.row(sy);
            std::uint16_t* s = down.data();
            int i = 0;
#ifdef __SSE2__
            for (; i + 16 <= W * 4; i += 16) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                __m128i* o = reinterpret_cast<__m128i*>(s + i);
                _mm_storeu_si128(o, _mm_add_epi16(_mm_loadu_si128(o), _mm_unpacklo_epi8(b, _mm_setzero_si128())));
                _mm_storeu_si128(o + 1, _mm_add_epi16(_mm_loadu_si128(o + 1), _mm_unpackhi_epi8(b, _mm_setzero_si128())));
            }
#endif
            for (; i < W * 4; ++i) s[i] = std::uint16_t(s[i] + p[i]);
        }
        std::uint8_t* o = out.row(y);
        const std::uint64_t whole = (std::uint64_t(1) << 32) / std::uint32_t(d * (y1 - y0)) + 1;
        for (int x = 0; x < w; ++x) {
            const int x0 = x * d, x1 = std::min(W, x0 + d);
            std::uint32_t sums[4] = {0, 0, 0, 0};
            for (int sx = x0; sx < x1; ++sx)
                for (int ch = 0; ch < 4; ++ch) sums[ch] += down[size_t(sx) * 4 + size_t(ch)];
            const std::uint32_t n = std::uint32_t((x1 - x0) * (y1 - y0));
            // (sum + n / 2) / n by a 32-bit reciprocal, exact for these small sums.
            const std::uint64_t by = x1 - x0 == d ? whole : (std::uint64_t(1) << 32) / n + 1;
            for (int ch = 0; ch < 4; ++ch) o[x * 4 + ch] = std::uint8_t(((sums[ch] + n / 2) * by) >> 32);
        }
    }
    return out;
}

// One channel `c` of a pixel whose alpha is `a` under the light `l`: added
// like a screen (c + l − c·l/255) or multiplied in (c·l/255), mixed in by
// k/256 and kept within the alpha.
inline std::uint8_t litChannel(int c, int l, int a, int k, bool dull) {
    const int target = dull ? c * l / 255 : c + l - c * l / 255;
    return std::uint8_t(std::clamp(c + (((target - c) * k) >> 8), 0, a));
}

#ifdef __SSE2__
// litChannel on eight 16-bit lanes (two pixels), with the same integer sums.
class LightOn {
public:
    LightOn(int k, bool dull) : k_(k), dull_(dull), kk_(_mm_set1_epi16(std::int16_t(k))) {}
    __m128i operator()(__m128i c, __m128i l) const {
        const __m128i by255 = _mm_set1_epi16(std::int16_t(0x8081));  // (v · 0x8081) >> 23 is v / 255 for 16-bit v
        const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
        const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(c, l), by255), 7);
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xff), 0xff);
        if (!dull_ && k_ <= 256) {
            // A screen's step, (l − q)·k >> 8, is never below 0 and (l − q)·256 fits 16 bits.
            const __m128i step = _mm_andnot_si128(alphaLanes, _mm_mulhi_epu16(_mm_slli_epi16(_mm_sub_epi16(l, q), 8), kk_));
            return _mm_min_epi16(_mm_add_epi16(c, step), alpha);
        }
        const __m128i target = dull_ ? q : _mm_sub_epi16(_mm_add_epi16(c, l), q);
        const __m128i diff = _mm_sub_epi16(target, c);
        const __m128i lo = _mm_mullo_epi16(diff, kk_), hi = _mm_mulhi_epi16(diff, kk_);
        const __m128i step = _mm_packs_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8),
                                             _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8));
        const __m128i out = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c, step), _mm_setzero_si128()), alpha);
        return _mm_or_si128(_mm_andnot_si128(alphaLanes, out), _mm_and_si128(alphaLanes, c));
    }

private:
    int k_;
    bool dull_;
    __m128i kk_;
};
#endif

// `light` laid on `n` pixels from `p` (litChannel).
void layLight(std::uint8_t* p, const std::uint8_t* g, int n, int k, bool dull) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const LightOn on(k, dull);
    for (; x + 4 <= n; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x * 4));
        const __m128i a = on(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(l, zero));
        const __m128i b = on(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(l, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), _mm_packus_epi16(a, b));
    }
#endif
    for (p += x * 4, g += x * 4; x < n; ++x, p += 4, g += 4)
        for (int ch = 0; ch < 3; ++ch) p[ch] = litChannel(p[ch], g[ch], p[3], k, dull);
}

// The light between two widened rows `a` and `b` (8 fractional bits), v/256
// of the way to `b`, laid on `n` pixels from `p`: the high halves of the
// products by the weights in 16 bits, summed and rounded. A flat light stays
// exactly as it was.
void layLightBetween(std::uint8_t* p, const std::uint16_t* a, const std::uint16_t* b, int v, int n, int k, bool dull) {
    const int wa = std::min(65535, (256 - v) * 256), wb = std::min(65535, v * 256);
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(128);
    const __m128i ka = _mm_set1_epi16(std::int16_t(wa)), kb = _mm_set1_epi16(std::int16_t(wb));
    const LightOn on(k, dull);
    auto light = [&](int i) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(va, ka), _mm_mulhi_epu16(vb, kb)), round), 8);
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x * 4));
        const __m128i lo = on(_mm_unpacklo_epi8(c, zero), light(x * 4));
        const __m128i hi = on(_mm_unpackhi_epi8(c, zero), light(x * 4 + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + x * 4), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < n; ++x)
        for (int ch = 0; ch < 3; ++ch) {
            const int i = x * 4 + ch;
            const int l = ((std::uint32_t(a[i]) * std::uint32_t(wa) >> 16) + (std::uint32_t(b[i]) * std::uint32_t(wb) >> 16) + 128) >> 8;
            p[i] = litChannel(p[i], l, p[x * 4 + 3], k, dull);
        }
}

}  // namespace

// Light from a blur of the picture: added like a screen (bloom), or
// multiplied in (gloom), by `intensity`. A wide light is blurred at a
// fraction of the size and read back bilinearly: it holds no detail to lose.
void glowOf(Image& image, double intensity, double sigma, bool dull) {
    const int k = int(std::lround(std::clamp(intensity, 0.0, 8.0) * 256));
    const int W = image.width(), H = image.height();
    const int d = std::clamp(int(sigma / 3.5), 1, 4);
    if (d == 1 || W < 4 * d || H < 4 * d) {
        Image& soft = scratchCopy(image, 0);
        blur(soft, sigma);
        for (int y = 0; y < H; ++y) layLight(image.row(y), soft.row(y), W, k, dull);
        return;
    }
    Image& soft = shrunkBy(image, d);
    // The block means already spread the light by (d² − 1) / 12 pixels².
    blur(soft, std::sqrt(std::max(sigma * sigma - (d * d - 1) / 12.0, 0.25)) / d);
    const int w = soft.width(), h = soft.height();
    // Where each full-size column falls between the small picture's pixel centres.
    std::vector<int> left(static_cast<size_t>(W));
    std::vector<std::uint16_t> right(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) {
        const double fx = std::clamp((x + 0.5) / d - 0.5, 0.0, w - 1.0);
        const int x0 = std::min(int(fx), w - 2);
        left[size_t(x)] = x0;
        right[size_t(x)] = std::uint16_t(std::lround((fx - x0) * 256));
    }
#ifdef __SSE2__
    // Each column's two weights, four lanes each, for the left and right small pixel.
    thread_local std::vector<std::array<std::uint16_t, 8>> weights;
    weights.resize(size_t(W));
    for (int x = 0; x < W; ++x) {
        const auto u = right[size_t(x)], l = std::uint16_t(256 - u);
        weights[size_t(x)] = {l, l, l, l, u, u, u, u};
    }
#endif
    // Small rows widened to the full width (8 fractional bits) before two are
    // blended down: the same sums as blending down first, on a quarter of the rows.
    std::vector<std::uint16_t> wide[2] = {std::vector<std::uint16_t>(size_t(W) * 4), std::vector<std::uint16_t>(size_t(W) * 4)};
    int held[2] = {-1, -1};
    auto widened = [&](int j) -> const std::uint16_t* {
        for (int s = 0; s < 2; ++s)
            if (held[s] == j) return wide[s].data();
        const int s = held[0] == j - 1 ? 1 : 0;  // keep the row above
        held[s] = j;
        const std::uint8_t* r = soft.row(j);
        std::uint16_t* o = wide[s].data();
        int x = 0;
#ifdef __SSE2__
        // A pair of small pixels in eight 16-bit lanes times the pair of
        // weights, the upper half added to the lower: the same sums, which
        // stay below 2^16.
        for (; x + 2 <= W; x += 2) {
            auto one = [&](int i) {
                const __m128i pair = _mm_unpacklo_epi8(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + left[size_t(i)] * 4)), _mm_setzero_si128());
                const __m128i v = _mm_mullo_epi16(pair, _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.data()) + i));
                return _mm_add_epi16(v, _mm_unpackhi_epi64(v, v));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x * 4), _mm_unpacklo_epi64(one(x), one(x + 1)));
        }
#endif
        for (; x < W; ++x) {
            const std::uint8_t* c = r + left[size_t(x)] * 4;
            const int u = right[size_t(x)];
            for (int ch = 0; ch < 4; ++ch) o[x * 4 + ch] = std::uint16_t(c[ch] * (256 - u) + c[ch + 4] * u);
        }
        return o;
    };
    for (int y = 0; y < H; ++y) {
        const double fy = std::clamp((y + 0.5) / d - 0.5, 0.0, h - 1.0);
        const int y0 = std::min(int(fy), h - 2);
        const std::uint16_t* a = widened(y0);
        const std::uint16_t* b = widened(y0 + 1);
        layLightBetween(image.row(y), a, b, int(std::lround((fy - y0) * 256)), W, k, dull);
    }
}

}  // namespace tovik::Composer::passes
