/*
 * Blurs a plane in place by running box averages over it in up to three passes, each along the
 * rows and then down the columns. The widths are chosen from sigma first, and one scratch line
 * serves every call, so the cost per pixel does not grow with the radius.
 */
#include "platform/draw/alpha_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tovik::draw {

namespace {

// Box widths whose three passes give a Gaussian of `sigma` (Kovesi's rule).
void boxWidths(double sigma, int out[3]) {
    // For sigma 2 the ideal width is the root of 17, about 4.12, so lower is 3 and upper 5; m
    // rounds from 1.5 to 2, giving widths 3, 3 and 5.
    double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    int upper = lower + 2;
    double m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i) out[i] = i < m ? lower : upper;
}

// One running-sum box pass along a line of `n` samples `step` apart;
// outside the line counts as transparent.
void boxLine(std::uint8_t* line, int n, int step, int radius, std::vector<int>& buffer) {
    buffer.resize(size_t(n));
    // The line is overwritten as the window moves, so the sums must come from this copy of the old
    // samples.
    for (int i = 0; i < n; ++i) buffer[size_t(i)] = line[i * step];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i <= radius && i < n; ++i) sum += buffer[size_t(i)];
    for (int i = 0; i < n; ++i) {
        // Adding half the width rounds to nearest. The divisor stays the full width near the ends
        // too, which fades edges toward transparent.
        line[i * step] = std::uint8_t((sum + width / 2) / width);
        int in = i + radius + 1, out = i - radius;
        if (in < n) sum += buffer[size_t(in)];
        if (out >= 0) sum -= buffer[size_t(out)];
    }
}

}  // namespace

void blurAlpha(std::uint8_t* plane, int width, int height, int stride, double sigma) {
    // Written as a negation so that NaN also returns here.
    if (!(sigma >= 0.25) || width <= 0 || height <= 0) return;
    int boxes[3];
    boxWidths(sigma, boxes);
    std::vector<int> buffer;
    for (int pass = 0; pass < 3; ++pass) {
        int radius = std::max(0, (boxes[pass] - 1) / 2);
        if (radius == 0) continue;
        for (int y = 0; y < height; ++y) boxLine(plane + std::ptrdiff_t(y) * stride, width, 1, radius, buffer);
        for (int x = 0; x < width; ++x) boxLine(plane + x, height, stride, radius, buffer);
    }
}

}  // namespace tovik::draw
