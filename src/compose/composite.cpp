// The inner loop walks destination rows, stepping the inverse-mapped source
// point by a constant per pixel. Two channels are blended at a time in one
// 32-bit word (0x00FF00FF lanes), which keeps the loop free of floating point.
#include "compose/composite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tovik::Composer {

namespace {

inline std::uint32_t lerp2(std::uint32_t a, std::uint32_t b, std::uint32_t f) {  // f in 0…256
    std::uint32_t rb = (((a & 0x00FF00FFu) * (256 - f) + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * (256 - f) + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

inline std::uint32_t scaled(std::uint32_t p, std::uint32_t f) {  // f in 0…256
    std::uint32_t rb = (((p & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
    return rb | ag;
}

inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    std::uint32_t a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    return src + scaled(dst, 256 - (a + (a >> 7)));
}

}  // namespace

namespace {

constexpr double kOne = 65536.0;  // 16.16 fixed point

// The texels a picture may show, [x0, x1) × [y0, y1); samples near an edge
// repeat the edge texel, as a scaler does, so a picture that exactly fits the
// frame has no darkened border.
struct Texels {
    int x0, y0, x1, y1;
};

// Where a source coordinate (texel centres at whole numbers, in 16.16) falls:
// the two texels to blend and the weight of the second.
struct Tap {
    std::int32_t i0, i1;
    std::uint32_t f;
};
inline Tap tap(std::int64_t s, int lo, int hi) {
    std::int64_t i = s >> 16;
    std::uint32_t f = std::uint32_t((s >> 8) & 0xFF);
    std::int32_t a = std::int32_t(std::clamp<std::int64_t>(i, lo, hi - 1));
    std::int32_t b = std::int32_t(std::clamp<std::int64_t>(i + 1, lo, hi - 1));
    return {a, b, f};
}

// The general case: any affine map, bilinear on four texels per pixel. A
// pixel is drawn when its centre falls inside the texels' rectangle.
void compositeAffine(Image& canvas, const Image& picture, const AffineTransform& m, const Texels& t,
                     std::uint32_t alpha, int x0, int y0, int x1, int y1) {
    const std::int64_t du = std::llround(m.a * kOne), dv = std::llround(m.b * kOne);
    const std::int64_t ulo = std::llround(t.x0 * kOne), uhi = std::llround(t.x1 * kOne);
    const std::int64_t vlo = std::llround(t.y0 * kOne), vhi = std::llround(t.y1 * kOne);
    const int stride = picture.stride() / 4;
    const auto* src = reinterpret_cast<const std::uint32_t*>(picture.data());
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(canvas.row(y));
        double px = x0 + 0.5, py = y + 0.5;
        std::int64_t u = std::llround((m.a * px + m.c * py + m.tx) * kOne);
        std::int64_t v = std::llround((m.b * px + m.d * py + m.ty) * kOne);
        for (int x = x0; x < x1; ++x, u += du, v += dv) {
            if (u < ulo || u >= uhi || v < vlo || v >= vhi) continue;
            Tap h = tap(u - kOne / 2, t.x0, t.x1), w = tap(v - kOne / 2, t.y0, t.y1);
            const std::uint32_t* r0 = src + std::ptrdiff_t(w.i0) * stride;
            const std::uint32_t* r1 = src + std::ptrdiff_t(w.i1) * stride;
            std::uint32_t c = lerp2(lerp2(r0[h.i0], r0[h.i1], h.f), lerp2(r1[h.i0], r1[h.i1], h.f), w.f);
            if (alpha < 256) c = scaled(c, alpha);
            out[x] = over(c, out[x]);
        }
    }
}

// The row loops of the axis-aligned case, in plain code the vectoriser turns
// into AVX2 where the processor has it (O3: the cost model of O2 leaves the
// indexed loads alone). They are most of an export's own work.
[[gnu::target_clones("avx2", "default"), gnu::optimize("O3")]] void blendRows(
    const std::uint32_t* __restrict upper, const std::uint32_t* __restrict lower, std::uint32_t* __restrict to, int n,
    std::uint32_t f) {
    for (int i = 0; i < n; ++i) to[i] = lerp2(upper[i], lower[i], f);
}

// Each output pixel blends two texels of the row and lays the result over
// what is there; `over` without branches, so that it vectorises.
[[gnu::target_clones("avx2", "default"), gnu::optimize("O3")]] void spreadRow(
    const std::uint32_t* __restrict row, const std::int32_t* __restrict left, const std::int32_t* __restrict right,
    const std::uint32_t* __restrict weight, std::uint32_t* __restrict out, int n, std::uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t c = lerp2(row[left[i]], row[right[i]], weight[i]);
        c = alpha < 256 ? scaled(c, alpha) : c;
        const std::uint32_t a = c >> 24, dst = out[i];
        out[i] = a == 0 ? dst : c + scaled(dst, 256 - (a + (a >> 7)));
    }
}

// The same with each output pixel on a texel of its own (no scale, a whole
// pixel move): a straight run, without the indexed loads.
[[gnu::target_clones("avx2", "default"), gnu::optimize("O3")]] void overRow(
    const std::uint32_t* __restrict row, std::uint32_t* __restrict out, int n, std::uint32_t alpha) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t c = alpha < 256 ? scaled(row[i], alpha) : row[i];
        const std::uint32_t a = c >> 24, dst = out[i];
        out[i] = a == 0 ? dst : c + scaled(dst, 256 - (a + (a >> 7)));
    }
}

// A map that only scales and moves (no turn, no shear): u depends on x
// alone and v on y alone, so each row blends its two source rows once over
// the columns it needs and then only interpolates across.
void compositeAxisAligned(Image& canvas, const Image& picture, const AffineTransform& m, const Texels& t,
                          std::uint32_t alpha, int x0, int y0, int x1, int y1) {
    const int stride = picture.stride() / 4;
    const auto* src = reinterpret_cast<const std::uint32_t*>(picture.data());
    // Columns whose centres fall inside the texels, with their taps.
    const std::int64_t ulo = std::llround(t.x0 * kOne), uhi = std::llround(t.x1 * kOne);
    int first = x1;
    std::vector<Tap> columns;
    columns.reserve(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x) {
        std::int64_t u = std::llround((m.a * (x + 0.5) + m.tx) * kOne);
        if (u < ulo || u >= uhi) continue;
        if (first > x) first = x;
        columns.push_back(tap(u - kOne / 2, t.x0, t.x1));
    }
    if (columns.empty()) return;
    int lo = t.x1, hi = t.x0;
    for (const Tap& c : columns) lo = std::min(lo, int(c.i0)), hi = std::max(hi, int(c.i1) + 1);
    const int count = int(columns.size());
    std::vector<std::int32_t> left, right;
    std::vector<std::uint32_t> weight;
    for (const Tap& c : columns) left.push_back(c.i0 - lo), right.push_back(c.i1 - lo), weight.push_back(c.f);
    // Half the frames of a cut video are drawn at their own size.
    bool straight = true;
    for (int i = 0; i < count && straight; ++i) straight = weight[size_t(i)] == 0 && left[size_t(i)] == left[0] + i;
    std::vector<std::uint32_t> blended(size_t(hi - lo));

    const std::int64_t vlo = std::llround(t.y0 * kOne), vhi = std::llround(t.y1 * kOne);
    for (int y = y0; y < y1; ++y) {
        std::int64_t v = std::llround((m.d * (y + 0.5) + m.ty) * kOne);
        if (v < vlo || v >= vhi) continue;
        Tap w = tap(v - kOne / 2, t.y0, t.y1);
        const std::uint32_t* upper = src + std::ptrdiff_t(w.i0) * stride + lo;
        const std::uint32_t* lower = src + std::ptrdiff_t(w.i1) * stride + lo;
        const std::uint32_t* row = upper;
        if (w.f != 0) {
            blendRows(upper, lower, blended.data(), hi - lo, w.f);
            row = blended.data();
        }
        auto* out = reinterpret_cast<std::uint32_t*>(canvas.row(y)) + first;
        if (straight)
            overRow(row + left[0], out, count, alpha);
        else
            spreadRow(row, left.data(), right.data(), weight.data(), out, count, alpha);
    }
}

}  // namespace

void composite(Image& canvas, const Image& picture, const AffineTransform& t, const std::optional<Rect>& crop,
               double opacity, const PixelBox& clip) {
    if (picture.empty() || canvas.empty() || !(opacity > 0)) return;
    const double det = t.a * t.d - t.b * t.c;
    if (!std::isfinite(det) || std::abs(det) < 1e-12) return;

    // The texels that may be shown: the crop rounded to whole texels.
    Texels texels{0, 0, picture.width(), picture.height()};
    if (crop) {
        texels.x0 = std::max(texels.x0, int(std::floor(crop->minX() + 0.5)));
        texels.y0 = std::max(texels.y0, int(std::floor(crop->minY() + 0.5)));
        texels.x1 = std::min(texels.x1, int(std::floor(crop->maxX() + 0.5)));
        texels.y1 = std::min(texels.y1, int(std::floor(crop->maxY() + 0.5)));
        if (texels.x1 <= texels.x0 || texels.y1 <= texels.y0) return;
    }
    Rect valid{double(texels.x0), double(texels.y0), double(texels.x1 - texels.x0), double(texels.y1 - texels.y0)};

    // Destination pixels the picture can reach.
    Rect reach = mapped(valid, t);
    int x0 = std::max({clip.x0, 0, int(std::floor(reach.minX()))});
    int y0 = std::max({clip.y0, 0, int(std::floor(reach.minY()))});
    int x1 = std::min({clip.x1, canvas.width(), int(std::ceil(reach.maxX()))});
    int y1 = std::min({clip.y1, canvas.height(), int(std::ceil(reach.maxY()))});
    if (x1 <= x0 || y1 <= y0) return;

    const AffineTransform m = inverted(t);
    const std::uint32_t alpha = std::uint32_t(std::lround(std::clamp(opacity, 0.0, 1.0) * 256));
    if (alpha == 0) return;
    if (m.b == 0 && m.c == 0)
        compositeAxisAligned(canvas, picture, m, texels, alpha, x0, y0, x1, y1);
    else
        compositeAffine(canvas, picture, m, texels, alpha, x0, y0, x1, y1);
}

void fillBlack(Image& canvas, const PixelBox& box) {
    int x0 = std::max(box.x0, 0), x1 = std::min(box.x1, canvas.width());
    int y0 = std::max(box.y0, 0), y1 = std::min(box.y1, canvas.height());
    if (x1 <= x0) return;
    for (int y = y0; y < y1; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(canvas.row(y));
        std::fill(out + x0, out + x1, 0xFF000000u);
    }
}

}  // namespace tovik::Composer
