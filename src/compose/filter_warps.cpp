// Warps and cells: streaks along the rows and from a centre, the twirl,
// vortex, bump and pinch distortions, square, crystal and hexagonal cells.
#include "compose/filter_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tovik::Composer::passes {

void cellsOf(Image& image, double cell) {
    const int W = image.width(), H = image.height();
    const int n = std::max(1, int(std::lround(cell)));
    for (int y0 = 0; y0 < H; y0 += n) {
        const int y1 = std::min(H, y0 + n), cy = (y0 + y1 - 1) / 2;
        std::vector<std::uint32_t> centre(size_t((W + n - 1) / n));
        for (int x0 = 0, i = 0; x0 < W; x0 += n, ++i)
            std::memcpy(&centre[size_t(i)], image.row(cy) + ((x0 + std::min(W, x0 + n) - 1) / 2) * 4, 4);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = image.row(y);
            for (int x = 0; x < W; ++x) std::memcpy(p + x * 4, &centre[size_t(x / n)], 4);
        }
    }
}

// A blur along the rows only, the length of `radius` pixels (angle 0).
void streak(Image& image, double radius) {
    const int r = std::max(1, int(std::lround(radius / 2)));
    boxRows(image, r);
    boxRows(image, r);
}

// Every pixel takes the picture at `from(x, y)` (pixel centres), sampled
// bilinearly from a copy; outside the picture the edges repeat.
template <class F>
void warp(Image& image, F from) {
    const Image& src = scratchCopy(image, 1);
    const int W = image.width(), H = image.height();
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < W; ++x, p += 4) {
            auto [sx, sy] = from(x + 0.5, y + 0.5);
            const double fx = std::clamp(sx - 0.5, 0.0, W - 1.0), fy = std::clamp(sy - 0.5, 0.0, H - 1.0);
            const int x0 = std::min(int(fx), W - 2 < 0 ? 0 : W - 2), y0 = std::min(int(fy), H - 2 < 0 ? 0 : H - 2);
            const int x1 = std::min(x0 + 1, W - 1), y1 = std::min(y0 + 1, H - 1);
            const float u = float(fx - x0), v = float(fy - y0);
            const std::uint8_t *a = src.row(y0) + x0 * 4, *b = src.row(y0) + x1 * 4, *c = src.row(y1) + x0 * 4,
                               *d = src.row(y1) + x1 * 4;
            for (int ch = 0; ch < 4; ++ch) {
                const float top = a[ch] + (b[ch] - a[ch]) * u, bottom = c[ch] + (d[ch] - c[ch]) * u;
                p[ch] = std::uint8_t(top + (bottom - top) * v + 0.5f);
            }
        }
    }
}

// The distortions about a centre: twirl and vortex turn, bump and pinch
// move along the radius.
void distort(Image& image, FilterKind kind, double amount, Point centre, double radius) {
    if (!(radius > 0)) return;
    warp(image, [&](double x, double y) -> std::pair<double, double> {
        const double dx = x - centre.x, dy = y - centre.y, d = std::hypot(dx, dy);
        if (d >= radius || d == 0) return {x, y};
        const double t = 1 - d / radius;  // 1 at the centre, 0 at the radius
        double k = 1, turn = 0;
        switch (kind) {
        case FilterKind::twirlDistortion: turn = amount * t * t; break;
        case FilterKind::vortexDistortion: turn = amount * t * t * t; break;
        case FilterKind::bumpDistortion: k = 1 - amount * t * t; break;       // magnifies the middle
        case FilterKind::pinchDistortion: k = std::pow(d / radius, -amount * t); break;  // pulls it in
        default: break;
        }
        const double co = std::cos(turn), si = std::sin(turn);
        return {centre.x + k * (dx * co - dy * si), centre.y + k * (dx * si + dy * co)};
    });
}

// A radial blur: the mean of samples on the way to the centre.
void zoomStreak(Image& image, double amount, Point centre) {
    const Image& src = scratchCopy(image, 1);
    const int W = image.width(), H = image.height(), n = 12;
    const double span = std::clamp(amount / 100, 0.0, 1.0);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < W; ++x, p += 4) {
            const double dx = x + 0.5 - centre.x, dy = y + 0.5 - centre.y;
            int sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < n; ++i) {
                const double k = 1 - span * i / n;
                const int sx = std::clamp(int(centre.x + dx * k), 0, W - 1), sy = std::clamp(int(centre.y + dy * k), 0, H - 1);
                const std::uint8_t* q = src.row(sy) + sx * 4;
                for (int ch = 0; ch < 4; ++ch) sum[ch] += q[ch];
            }
            for (int ch = 0; ch < 4; ++ch) p[ch] = std::uint8_t((sum[ch] + n / 2) / n);
        }
    }
}

// Cells of a hexagonal grid of `size` pixels, or the cells around jittered
// points `size` apart (crystals), each the colour of its own centre.
void cellsAround(Image& image, double size, bool hexagonal) {
    const Image& src = scratchCopy(image, 1);
    const int W = image.width(), H = image.height();
    auto jitter = [](int i, int j, int salt) {
        std::uint32_t h = std::uint32_t(i) * 73856093u ^ std::uint32_t(j) * 19349663u ^ std::uint32_t(salt) * 83492791u;
        h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
        return (h & 0xffff) / 65535.0;
    };
    for (int y = 0; y < H; ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < W; ++x, p += 4) {
            double cx = 0, cy = 0;
            if (hexagonal) {
                // Axial coordinates of pointy hexagons of side `size`, rounded to the nearest cell.
                const double px = x + 0.5, py = y + 0.5;
                const double q = (std::sqrt(3.0) / 3 * px - py / 3) / size, r = (2.0 / 3 * py) / size;
                double rx = std::round(q), rz = std::round(r), ry = std::round(-q - r);
                const double ex = std::abs(rx - q), ez = std::abs(rz - r), ey = std::abs(ry + q + r);
                if (ex > ey && ex > ez) rx = -ry - rz;
                else if (ez > ey) rz = -rx - ry;
                cx = size * std::sqrt(3.0) * (rx + rz / 2), cy = size * 1.5 * rz;
            } else {
                const int gi = int(x / size), gj = int(y / size);
                double best = 1e300;
                for (int j = gj - 1; j <= gj + 1; ++j)
                    for (int i = gi - 1; i <= gi + 1; ++i) {
                        const double ox = (i + jitter(i, j, 1)) * size, oy = (j + jitter(i, j, 2)) * size;
                        const double dd = (ox - x) * (ox - x) + (oy - y) * (oy - y);
                        if (dd < best) best = dd, cx = ox, cy = oy;
                    }
            }
            const int sx = std::clamp(int(cx), 0, W - 1), sy = std::clamp(int(cy), 0, H - 1);
            std::memcpy(p, src.row(sy) + sx * 4, 4);
        }
    }
}

}  // namespace tovik::Composer::passes
