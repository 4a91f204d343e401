#include "document/face_track.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// Points one second apart with the given x and a fixed y.
std::vector<FacePoint> along(std::initializer_list<double> xs, double y = 0.5) {
    std::vector<FacePoint> out;
    double t = 0;
    for (double x : xs) out.push_back({t++, x, y});
    return out;
}

TEST(FaceTrack, averagesNeighboursAndKeepsOnlyRealMoves) {
    struct Case {
        const char* name;
        std::vector<FacePoint> in;
        std::optional<std::vector<FacePoint>> want;
    };
    const Case cases[] = {
        {"empty", {}, std::nullopt},
        {"single point", along({0.3}), std::nullopt},
        {"still face", along({0.5, 0.5, 0.5, 0.5}), std::nullopt},
        // Averaged: .505 .51 .52 .525: no step beyond .03, the closing point moved .02.
        {"small drift closes on the last point", along({0.5, 0.51, 0.52, 0.53}),
         std::vector<FacePoint>{{0, 0.505, 0.5}, {3, 0.525, 0.5}}},
        // Averaged: .5 .5 .5 .505 .5075: the end moved less than .01.
        {"a last move under .01 gives nothing", along({0.5, 0.5, 0.5, 0.5, 0.515}), std::nullopt},
        // Averaged: .5 .5 .54 .58 .62 .62: every .04 step kept, the end adds nothing.
        {"a move in x alone", along({0.5, 0.5, 0.5, 0.62, 0.62, 0.62}),
         std::vector<FacePoint>{{0, 0.5, 0.5}, {2, 0.54, 0.5}, {3, 0.58, 0.5}, {4, 0.62, 0.5}}},
        // Averaged: (.5,.5) (.5,.5) (.52,.52) (.54,.54) (.56,.56) (.56,.56): .02 dropped, .04 kept.
        {"a diagonal .02 is dropped", {{0, .5, .5}, {1, .5, .5}, {2, .5, .5}, {3, .56, .56}, {4, .56, .56}, {5, .56, .56}},
         std::vector<FacePoint>{{0, .5, .5}, {3, .54, .54}, {5, .56, .56}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = Reframe::smooth(c.in);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got) continue;
        ASSERT_EQ(got->size(), c.want->size());
        for (size_t i = 0; i < got->size(); ++i) {
            EXPECT_DOUBLE_EQ((*got)[i].t, (*c.want)[i].t) << i;
            EXPECT_NEAR((*got)[i].x, (*c.want)[i].x, 1e-9) << i;
            EXPECT_NEAR((*got)[i].y, (*c.want)[i].y, 1e-9) << i;
        }
    }
}

}  // namespace
}  // namespace tovik
