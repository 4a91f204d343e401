// The scene behind a removal, remembered from other frames: a textured
// scene moving by whole pixels a frame, with a flat object that moves on
// its own or with the scene.
#include "tools/removal.h"
#include "tools/scene_memory.h"

#include "texture_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tovik::tools::removal {
namespace {

double sceneTexture(int x, int y) {
    std::uint32_t h = std::uint32_t(x / 3) * 73856093u ^ std::uint32_t(y / 3) * 19349663u;
    h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
    return 60 + (h % 110) + 30 * std::sin(x * 0.11 + y * 0.03) + 20 * std::cos(y * 0.09);
}

constexpr int kDriftW = 360, kDriftH = 280;
const PixelBox kDriftObject{140, 110, 80, 60};

// The cases make over a hundred frames, and the sines cost more than the rest of a frame.
double textureNear(int x, int y) {
    static const testing::TextureTable<double> table(kDriftW, kDriftH, 100,
                                                     [](int x, int y) { return sceneTexture(x + 1000, y + 1000); });
    return table(x, y);
}

// Frame n: the scene moved by n × scene, the object (red with a yellow
// middle) by n × object; without it when `object` is false.
Image driftFrame(int n, std::pair<int, int> scene, std::pair<int, int> object, bool withObject = true) {
    Image image(kDriftW, kDriftH);
    const int sx = n * scene.first, sy = n * scene.second;
    const PixelBox o{kDriftObject.x + n * object.first, kDriftObject.y + n * object.second, kDriftObject.w,
                     kDriftObject.h};
    for (int y = 0; y < kDriftH; ++y)
        for (int x = 0; x < kDriftW; ++x) {
            std::uint8_t* p = image.row(y) + 4 * x;
            const double v = textureNear(x - sx, y - sy);
            p[0] = std::uint8_t(std::clamp(v * 0.6, 0.0, 255.0));
            p[1] = std::uint8_t(std::clamp(v * 0.9, 0.0, 255.0));
            p[2] = std::uint8_t(std::clamp(v, 0.0, 255.0));
            p[3] = 255;
            if (withObject && x >= o.x && x < o.x + o.w && y >= o.y && y < o.y + o.h) {
                const bool middle = x >= o.x + 25 && x < o.x + 55 && y >= o.y + 20 && y < o.y + 40;
                p[0] = 0, p[1] = middle ? 220 : 0, p[2] = 230;
            }
        }
    return image;
}

double psnrWhereSeen(const Image& seen, const Image& truth, PixelBox at) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < at.h; ++y)
        for (int x = 0; x < at.w; ++x) {
            const std::uint8_t* s = seen.row(y) + 4 * x;
            if (s[3] < 255) continue;
            const std::uint8_t* t = truth.row(at.y + y) + 4 * (at.x + x);
            for (int k = 0; k < 3; ++k) sum += (s[k] - t[k]) * (s[k] - t[k]);
            n += 3;
        }
    return n == 0 ? 0 : 10 * std::log10(255.0 * 255.0 * n / std::max(sum, 1e-9));
}

struct Drift {
    const char* name;
    std::pair<int, int> scene, object;  // pixels a frame
    bool behindShows;                   // whether the scene behind the object ever shows
};

class SceneMemoryCases : public ::testing::TestWithParam<Drift> {};

TEST_P(SceneMemoryCases, MeasuresBothMovesAndFillsWithTheSceneThatWasThere) {
    const Drift& d = GetParam();
    const PixelBox painted{kDriftObject.x - 8, kDriftObject.y - 8, kDriftObject.w + 16, kDriftObject.h + 16};
    SceneMemory memory(painted, driftFrame(0, d.scene, d.object), 0);
    constexpr int kFrames = 30;
    for (int n = 1; n <= kFrames; ++n) memory.see(driftFrame(n, d.scene, d.object), n / 30.0, true);
    EXPECT_NEAR(memory.scene().dx, kFrames * d.scene.first, 0.5);
    EXPECT_NEAR(memory.scene().dy, kFrames * d.scene.second, 0.5);
    EXPECT_NEAR(memory.object().dx, kFrames * d.object.first, 0.5);
    EXPECT_NEAR(memory.object().dy, kFrames * d.object.second, 0.5);
    EXPECT_EQ(memory.standing(), !d.behindShows);
    const PixelBox hole = memory.hole();
    EXPECT_EQ(hole.x, painted.x + kFrames * d.object.first);
    const double known = memory.known(hole);
    if (d.behindShows) {
        EXPECT_GE(known, 0.95);
        const Image clean = driftFrame(kFrames, d.scene, d.object, false);
        EXPECT_GE(psnrWhereSeen(memory.filled(hole), clean, hole), 35);
    } else {
        // Only the painted margin was ever seen; the object's own place never.
        EXPECT_LE(known, 0.5);
    }
}

INSTANTIATE_TEST_SUITE_P(Moves, SceneMemoryCases,
                         ::testing::Values(Drift{"against_a_diagonal_pan", {3, 2}, {-2, -1}, true},
                                           Drift{"across_a_still_scene", {0, 0}, {4, 0}, true},
                                           Drift{"with_the_scene", {2, 1}, {2, 1}, false},
                                           Drift{"all_still", {0, 0}, {0, 0}, false}),
                         [](const ::testing::TestParamInfo<Drift>& info) { return std::string(info.param.name); });

// Sights kept while placing the start do not replace earlier ones; the
// render's sights do near the object, so its place shows the latest sight.
TEST(SceneMemory, TheLatestSightWinsOnlyInTheRender) {
    const std::pair<int, int> still{0, 0}, across{4, 0};
    const PixelBox painted{kDriftObject.x - 8, kDriftObject.y - 8, kDriftObject.w + 16, kDriftObject.h + 16};
    SceneMemory memory(painted, driftFrame(0, still, across), 0);
    for (int n = 1; n <= 3; ++n) memory.see(driftFrame(n, still, across), n / 30.0, true);
    ASSERT_FALSE(memory.standing());
    auto brighter = [&](int n) {
        Image frame = driftFrame(n, still, across);
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) frame.row(y)[4 * x + 2] = 255;
        return frame;
    };
    // Left of the object: under its margin at first, seen from frame 2 on,
    // and near it on frame 5.
    const PixelBox beside{painted.x + 4, painted.y + 20, 2, 8};
    memory.see(brighter(4), 4 / 30.0, false);
    EXPECT_LT(memory.filled(beside).row(4)[2], 255);
    memory.see(brighter(5), 5 / 30.0, true);
    EXPECT_EQ(memory.filled(beside).row(4)[2], 255);
}

}  // namespace
}  // namespace tovik::tools::removal
