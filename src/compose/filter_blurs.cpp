// Blurs: three box passes for a Gaussian-like blur, a wide one made at a
// fraction of the size, and the sharpening that adds back the detail a blur
// takes away.
#include "compose/filter_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tovik::Composer {

namespace passes {

// A copy of `src` in a buffer kept by the thread between frames, so a
// filter does not pay for a fresh allocation on every frame. Slot 0 serves
// the detail and glow filters, slot 1 the warps and cells.
Image& scratchCopy(const Image& src, int slot) {
    thread_local Image slots[2];
    Image& out = slots[slot];
    if (out.width() != src.width() || out.height() != src.height() || !out.unique())
        out = Image(src.width(), src.height());
    for (int y = 0; y < src.height(); ++y) std::memcpy(out.row(y), src.row(y), size_t(src.width()) * 4);
    return out;
}

// One box pass along rows (horizontal) or columns, window 2r + 1, edges
// repeated. The four channels run together; the window's sum times the
// float reciprocal is the mean rounded, exact for a flat colour.
void boxRows(Image& image, int r) {
    const int W = image.width();
    std::vector<std::uint8_t> line(size_t(W + 2 * r + 1) * 4);
    const float scale = 1.0f / float(2 * r + 1);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        // The row with r + 1 repeats of its edge pixels on either side.
        std::uint8_t* l = line.data();
        for (int i = 0; i < r; ++i) std::memcpy(l + i * 4, p, 4);
        std::memcpy(l + r * 4, p, size_t(W) * 4);
        for (int i = 0; i <= r; ++i) std::memcpy(l + (r + W + i) * 4, p + (W - 1) * 4, 4);
#ifdef __SSE2__
        // The four channels' sums in one register.
        auto widen = [](const std::uint8_t* q) {
            std::int32_t v;
            std::memcpy(&v, q, 4);
            return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128()), _mm_setzero_si128());
        };
        const __m128 k = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f);
        __m128i acc = _mm_setzero_si128();
        for (int i = 0; i < 2 * r; ++i) acc = _mm_add_epi32(acc, widen(l + i * 4));
        for (int x = 0; x < W; ++x) {
            acc = _mm_add_epi32(acc, widen(l + (x + 2 * r) * 4));
            const __m128i m = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(acc), k), half));
            const __m128i words = _mm_packs_epi32(m, m);
            const std::int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(p + x * 4, &out, 4);
            acc = _mm_sub_epi32(acc, widen(l + x * 4));
        }
#else
        std::int32_t acc[4] = {0, 0, 0, 0};
        for (int i = 0; i < 2 * r; ++i)
            for (int ch = 0; ch < 4; ++ch) acc[ch] += l[i * 4 + ch];
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* in = l + (x + 2 * r) * 4;
            const std::uint8_t* out = l + x * 4;
            for (int ch = 0; ch < 4; ++ch) {
                acc[ch] += in[ch];
                p[x * 4 + ch] = std::uint8_t(float(acc[ch]) * scale + 0.5f);
                acc[ch] -= out[ch];
            }
        }
#endif
    }
}

namespace {

void boxColumns(Image& image, int r) {
    const int W = image.width(), H = image.height(), n = W * 4;
    // The original rows, read after the pass has overwritten them.
    thread_local std::vector<std::uint8_t> src;
    src.resize(size_t(n) * size_t(H));
    for (int y = 0; y < H; ++y) std::memcpy(src.data() + size_t(y) * size_t(n), image.row(y), size_t(n));
    auto row = [&](int y) { return src.data() + size_t(std::clamp(y, 0, H - 1)) * size_t(n); };
    thread_local std::vector<std::int32_t> acc;
    acc.assign(static_cast<size_t>(n), 0);
    const float scale = 1.0f / float(2 * r + 1);
    for (int k = -r; k < r; ++k) {
        const std::uint8_t* in = row(k);
        for (int i = 0; i < n; ++i) acc[size_t(i)] += in[i];
    }
    for (int y = 0; y < H; ++y) {
        std::uint8_t* out = image.row(y);
        const std::uint8_t* add = row(y + r);
        const std::uint8_t* sub = row(y - r);
        std::int32_t* a = acc.data();
        int i = 0;
#ifdef __SSE2__
        // Sixteen bytes at a time, their sums in four registers.
        const __m128 k = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f);
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + i));
            const __m128i off = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + i));
            const __m128i in16[2] = {_mm_unpacklo_epi8(in, zero), _mm_unpackhi_epi8(in, zero)};
            const __m128i off16[2] = {_mm_unpacklo_epi8(off, zero), _mm_unpackhi_epi8(off, zero)};
            __m128i m[4];
            for (int j = 0; j < 4; ++j) {
                __m128i* sum = reinterpret_cast<__m128i*>(a + i + 4 * j);
                const __m128i plus = j % 2 ? _mm_unpackhi_epi16(in16[j / 2], zero) : _mm_unpacklo_epi16(in16[j / 2], zero);
                const __m128i minus = j % 2 ? _mm_unpackhi_epi16(off16[j / 2], zero) : _mm_unpacklo_epi16(off16[j / 2], zero);
                const __m128i v = _mm_add_epi32(_mm_loadu_si128(sum), plus);
                m[j] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), k), half));
                _mm_storeu_si128(sum, _mm_sub_epi32(v, minus));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_packus_epi16(_mm_packs_epi32(m[0], m[1]), _mm_packs_epi32(m[2], m[3])));
        }
#endif
        for (; i < n; ++i) {
            a[i] += add[i];
            out[i] = std::uint8_t(float(a[i]) * scale + 0.5f);
            a[i] -= sub[i];
        }
    }
}

}  // namespace

// Luminance sharpening against the 3 × 3 mean, straight from a luma plane:
// the small blur the general path would make, without a copy of the picture.
void sharpenLuma3(Image& image, double amount) {
    const int W = image.width(), H = image.height();
    thread_local std::vector<std::uint16_t> luma;
    thread_local std::vector<std::uint32_t> across;  // three-pixel sums along each row
    luma.resize(size_t(W) * size_t(H));
    across.resize(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y) {
        const std::uint8_t* p = image.row(y);
        std::uint16_t* l = luma.data() + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x) l[x] = std::uint16_t((19 * p[x * 4] + 183 * p[x * 4 + 1] + 54 * p[x * 4 + 2]) >> 2);
        std::uint32_t* a = across.data() + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x) a[x] = l[std::max(x - 1, 0)] + l[x] + l[std::min(x + 1, W - 1)];
    }
    const std::int64_t k = std::lround(std::clamp(amount, -64.0, 64.0) * 256);  // 8 fractional bits
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = image.row(y);
        const std::uint16_t* l = luma.data() + size_t(y) * size_t(W);
        const std::uint32_t* up = across.data() + size_t(std::max(y - 1, 0)) * size_t(W);
        const std::uint32_t* mid = across.data() + size_t(y) * size_t(W);
        const std::uint32_t* down = across.data() + size_t(std::min(y + 1, H - 1)) * size_t(W);
        for (int x = 0; x < W; ++x, p += 4) {
            // luma is 64 × the 8-bit value; the detail back in 8 bits, times k / 256.
            const std::int64_t detail = std::int64_t(l[x]) * 9 - std::int64_t(up[x] + mid[x] + down[x]);
            const int d = int((k * detail) / (9 * 64 * 256));
            for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(std::clamp(p[ch] + d, 0, int(p[3])));
        }
    }
}

// Adds `amount` times the detail (picture minus its blur) to each pixel; on
// the luminance alone when `luma`.
void addDetail(Image& image, double amount, double sigma, bool luma) {
    Image& soft = scratchCopy(image, 0);
    blur(soft, sigma);
    const int k = int(std::lround(std::clamp(amount, -64.0, 64.0) * 256));  // 8 fractional bits
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        const std::uint8_t* s = soft.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4, s += 4) {
            const int a = p[3];
            if (luma) {
                // Rec. 709 weights in 8 bits: 54, 183, 19.
                const int d = (k * (19 * (p[0] - s[0]) + 183 * (p[1] - s[1]) + 54 * (p[2] - s[2]))) >> 16;
                for (int ch = 0; ch < 3; ++ch) p[ch] = std::uint8_t(std::clamp(p[ch] + d, 0, a));
            } else {
                for (int ch = 0; ch < 3; ++ch)
                    p[ch] = std::uint8_t(std::clamp(p[ch] + ((k * (p[ch] - s[ch])) >> 8), 0, a));
            }
        }
    }
}

}  // namespace passes

namespace {

// A wide blur at a fraction of the size: the d × d block means, blurred by
// sigma / d, laid back bilinearly. What it loses is finer than the blur.
bool blurSmaller(Image& image, double sigma) {
    const int d = int(sigma / 4);
    const int W = image.width(), H = image.height();
    if (d < 2 || W < 4 * d || H < 4 * d) return false;
    const int w = (W + d - 1) / d, h = (H + d - 1) / d;
    Image small(w, h);
    std::vector<std::uint32_t> acc(size_t(w) * 4);
    for (int j = 0; j < h; ++j) {
        std::fill(acc.begin(), acc.end(), 0u);
        const int y0 = j * d, y1 = std::min(H, y0 + d);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* p = image.row(y);
            for (int x = 0; x < W; ++x)
                for (int ch = 0; ch < 4; ++ch) acc[size_t(x / d) * 4 + size_t(ch)] += p[x * 4 + ch];
        }
        std::uint8_t* q = small.row(j);
        for (int i = 0; i < w; ++i) {
            const std::uint32_t n = std::uint32_t((std::min(W, (i + 1) * d) - i * d) * (y1 - y0));
            for (int ch = 0; ch < 4; ++ch) q[i * 4 + ch] = std::uint8_t((acc[size_t(i) * 4 + size_t(ch)] + n / 2) / n);
        }
    }
    blur(small, sigma / d);
    for (int y = 0; y < H; ++y) std::memset(image.row(y), 0, size_t(W) * 4);
    composite(image, small, AffineTransform::scale(d, d), std::nullopt, 1, {0, 0, W, H});
    return true;
}

}  // namespace

void blur(Image& image, double sigma) {
    if (image.empty() || !(sigma > 0) || !std::isfinite(sigma)) return;
    if (sigma >= 8 && blurSmaller(image, sigma)) return;
    // Three boxes whose variances add up to sigma² (the usual split).
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int wl = int(std::floor(ideal));
    if (wl % 2 == 0) --wl;
    const int wu = wl + 2;
    const int m = int(std::lround((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4)));
    for (int i = 0; i < 3; ++i) {
        const int r = ((i < m ? wl : wu) - 1) / 2;
        if (r <= 0) continue;
        passes::boxRows(image, r);
        passes::boxColumns(image, r);
    }
}

}  // namespace tovik::Composer
