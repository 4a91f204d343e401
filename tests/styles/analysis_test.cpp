// The measuring rules of the reference analysis: frame shape, cuts from
// thumbnail differences, punch-in zooms and a steady beat.
#include "styles/reference_analysis.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using Thumbs = std::vector<std::pair<double, std::vector<float>>>;

// Frames 1/6 s apart; each value fills its thumbnail, with a little noise.
Thumbs frames(const std::vector<float>& levels) {
    Thumbs out;
    for (size_t i = 0; i < levels.size(); ++i) {
        std::vector<float> thumb(1024, levels[i]);
        for (size_t k = 0; k < thumb.size(); k += 7) thumb[k] += 0.01f * float(i % 3);
        out.emplace_back(double(i) / 6, thumb);
    }
    return out;
}

TEST(ReferenceAnalysis, shapesOfTheDisplayedSize) {
    EXPECT_EQ(analise::formato(1080, 1920), Format::vertical);
    EXPECT_EQ(analise::formato(1080, 1350), Format::portrait);
    EXPECT_EQ(analise::formato(1080, 1080), Format::square);
    EXPECT_EQ(analise::formato(1920, 1080), Format::horizontal);
}

TEST(ReferenceAnalysis, cutsStandOutOfTheMedianDifference) {
    EXPECT_TRUE(analise::cortes(frames({0.2f, 0.8f})).empty());  // fewer than 3 frames
    EXPECT_TRUE(analise::cortes(frames(std::vector<float>(30, 0.5f))).empty());  // one shot, tiny differences

    std::vector<float> levels(24, 0.2f);
    for (size_t i = 12; i < 24; ++i) levels[i] = 0.8f;  // a cut at 2 s
    EXPECT_EQ(analise::cortes(frames(levels)), (std::vector<double>{2.0}));

    levels[12] = 0.5f;  // two hard changes on neighbouring frames: one cut

    EXPECT_EQ(analise::cortes(frames(levels)), (std::vector<double>{2.0}));
}

TEST(ReferenceAnalysis, zoomsAreFacesGrowingWithoutACut) {
    EXPECT_EQ(analise::zooms({{1.0, 0.30}, {1.2, 0.34}}, {}), (std::vector<double>{1.2}));
    EXPECT_TRUE(analise::zooms({{1.0, 0.30}, {1.2, 0.336}}, {}).empty());
    EXPECT_TRUE(analise::zooms({{1.0, 0.30}, {1.2, 0.34}}, {1.2}).empty());
    EXPECT_TRUE(analise::zooms({{1.0, 0.30}, {1.5, 0.34}}, {}).empty());  // too far apart
    EXPECT_EQ(analise::zooms({{1.0, 0.30}, {1.2, 0.34}, {1.4, 0.40}, {2.0, 0.40}, {2.2, 0.50}}, {}),
              (std::vector<double>{1.2, 2.2}));  // 1.4 is within 0.5 s of 1.2
}

TEST(ReferenceAnalysis, aSteadyBeatGivesItsTempo) {
    std::vector<double> every;
    for (int i = 0; i <= 20; ++i) every.push_back(i * 0.5);
    EXPECT_EQ(analise::bpm(every), 120);
    EXPECT_FALSE(analise::bpm({0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}));  // 7 intervals
    std::vector<double> alternating{0};
    for (int i = 0; i < 12; ++i) alternating.push_back(alternating.back() + (i % 2 ? 1.0 : 0.5));
    EXPECT_FALSE(analise::bpm(alternating));
}

}  // namespace
}  // namespace tovik
