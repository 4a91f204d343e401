// The grain: the sensor noise measured around an object and in a patch,
// and how much of it the drawing adds back.
#include "tools/removal.h"
#include "tools/pixel_boxes.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tovik::tools::removal {

namespace {

// The grain of a grey picture over the pixels `use` takes: the median
// Laplacian where the picture is calmest (its 30 % of weakest edges).
double calmNoise(const std::vector<double>& grey, int aw, int ah, const std::function<bool(int, int)>& use) {
    std::vector<double> noise, edge;
    auto v = [&](int x, int y) { return grey[std::size_t(y) * aw + x]; };
    for (int y = 1; y <= ah - 2; ++y)
        for (int x = 1; x <= aw - 2; ++x) {
            if (!use(x, y)) continue;
            const double TL = v(x - 1, y - 1), T = v(x, y - 1), TR = v(x + 1, y - 1), L = v(x - 1, y), C = v(x, y),
                         Rr = v(x + 1, y), BL = v(x - 1, y + 1), B = v(x, y + 1), BR = v(x + 1, y + 1);
            noise.push_back(std::abs(TL - 2 * T + TR - 2 * L + 4 * C - 2 * Rr + BL - 2 * B + BR));
            edge.push_back(std::abs((TR + 2 * Rr + BR) - (TL + 2 * L + BL)) + std::abs((BL + 2 * B + BR) - (TL + 2 * T + TR)));
        }
    if (noise.size() < 100) return 0;
    std::vector<double> sorted = edge;
    std::sort(sorted.begin(), sorted.end());
    const double threshold = sorted[sorted.size() * 3 / 10];
    std::vector<double> calm;
    for (std::size_t i = 0; i < noise.size(); ++i)
        if (edge[i] <= threshold) calm.push_back(noise[i]);
    std::sort(calm.begin(), calm.end());
    const double m = calm[calm.size() / 2];
    return std::min(m / 4.047 / 255, 0.05);
}

}  // namespace

double grain(const Image& frame, Box r) {
    const double W = frame.width(), H = frame.height();
    const double gx = std::max(r.w / 2, 48.0), gy = std::max(r.h / 2, 48.0);
    const double left = std::floor(std::max(r.x - gx, 0.0)), top = std::floor(std::max(r.y - gy, 0.0));
    const double right = std::ceil(std::min(r.x + r.w + gx, W)), bottom = std::ceil(std::min(r.y + r.h + gy, H));
    const int aw = int(right - left), ah = int(bottom - top);
    if (aw < 16 || ah < 16) return 0;
    std::vector<double> grey(std::size_t(aw) * ah);
    for (int y = 0; y < ah; ++y) {
        const std::uint8_t* p = frame.row(int(top) + y) + 4 * int(left);
        for (int x = 0; x < aw; ++x) grey[std::size_t(y) * aw + x] = (3.0 * p[4 * x + 2] + 6.0 * p[4 * x + 1] + p[4 * x]) / 10;
    }
    const int x0 = int(r.x - left), x1 = int(r.x + r.w - left), y0 = int(r.y - top), y1 = int(r.y + r.h - top);
    return calmNoise(grey, aw, ah, [&](int x, int y) { return !(x0 <= x && x < x1 && y0 <= y && y < y1); });
}

double patchGrain(const Image& patch, const GreyPlane& alpha) {
    const int w = patch.width(), h = patch.height();
    if (w < 3 || h < 3 || alpha.width != w || alpha.height != h) return 0;
    std::vector<double> grey(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = patch.row(y);
        for (int x = 0; x < w; ++x) grey[std::size_t(y) * w + x] = (3.0 * p[4 * x + 2] + 6.0 * p[4 * x + 1] + p[4 * x]) / 10;
    }
    return calmNoise(grey, w, h, [&](int x, int y) { return alpha.at(x, y) >= 250; });
}

double brightness(const Image& frame, const GreyPlane& alpha, PixelBox rect) {
    const PixelBox b = cutTo(rect, frame.width(), frame.height());
    if (isEmpty(b)) return 0.5;
    double open = 0, all[3] = {0, 0, 0}, outside[3] = {0, 0, 0};
    for (int y = b.y; y < b.y + b.h; ++y) {
        const std::uint8_t* p = frame.row(y);
        for (int x = b.x; x < b.x + b.w; ++x) {
            const int ax = x - rect.x, ay = y - rect.y;
            const double inv = 1 - (ax < alpha.width && ay < alpha.height ? alpha.at(ax, ay) : 0) / 255.0;
            open += inv;
            for (int k = 0; k < 3; ++k) all[k] += p[4 * x + k], outside[k] += inv * p[4 * x + k];
        }
    }
    const double area = double(b.w) * b.h, m = open / area;
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += m > 0.02 ? outside[k] / open : all[k] / area;
    return sum / 3 / 255;
}

double grainAmplitude(double grao, double brilho) {
    if (grao <= 0.0015) return 0;
    // The overlay works on the frame's sRGB bytes, where the grain was
    // measured too: uniform noise of amplitude A overlaid at brightness b
    // deviates by 2·min(b, 1 − b)·A·0.2887, made 1.25 times the grain
    // measured (no conversion to linear light and back).
    const double base = std::clamp(brilho, 0.03, 0.95);
    return grao / (2 * std::min(base, 1 - base)) / 0.2887 * 1.25;
}

double missingGrain(double grao, double present) {
    return std::sqrt(std::max(grao * grao - present * present, 0.0));
}

std::pair<int, int> grainOffset(long n) { return {int((n * 7919) % 613), int((n * 104729) % 577)}; }
}  // namespace tovik::tools::removal
