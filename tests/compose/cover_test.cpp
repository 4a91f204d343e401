// Which moment a cover shows and what its title does to the project copy.
#include "compose/cover.h"

#include <gtest/gtest.h>

namespace tovik::Composer {
namespace {

Project clips(std::vector<std::pair<double, double>> ranges) {
    Project p;
    p.source = Url::file("/media/fala.mov");
    for (auto [start, end] : ranges) {
        Clip c;
        c.start = start, c.end = end;
        p.clips.push_back(c);
    }
    return p;
}

TEST(Cover, theFrameIsTheAskedTimeKeptInsideTheVideo) {
    struct Case {
        double time, shown;
    };
    Project p = clips({{0, 30}});
    for (const Case& c : std::vector<Case>{{10, 10}, {0.2, 0.2}, {0.05, 0.1}, {40, 29.9}, {-3, 0.1}})
        EXPECT_NEAR(coverTime(p, c.time), c.shown, 1e-9) << c.time;
}

TEST(Cover, aTitleReplacesCaptionsAndTextsAndComesOnHalfASecondBefore) {
    Project p = clips({{0, 4}, {10, 14}});
    Clip other;
    other.start = 2, other.end = 6, other.file = Url::file("/media/b.mov");
    p.clips.push_back(other);
    p.words = {Word{"olá", 1, 2}};
    Overlay text, shape;
    text.kind = Overlay::Kind::text;
    shape.kind = Overlay::Kind::shape;
    p.overlays = {text, shape};

    // Timeline 9.0 − 0.5 = 8.5 lies 0.5 s into the third clip: source 2.5 of b.mov.
    Project titled = withCoverTitle(p, 9.0, "Três dicas");
    EXPECT_TRUE(titled.words.empty());
    ASSERT_EQ(titled.overlays.size(), 2u);
    EXPECT_EQ(titled.overlays[0].kind, Overlay::Kind::shape);
    const Overlay& t = titled.overlays[1];
    EXPECT_EQ(t.kind, Overlay::Kind::text);
    EXPECT_EQ(t.text, "Três dicas");
    EXPECT_NEAR(t.sourceStart, 2.5, 1e-9);
    EXPECT_EQ(t.file, other.file);
    EXPECT_EQ(t.duration, 1.5);
    EXPECT_EQ(t.y, 0.3);
    EXPECT_EQ(t.scale, 1.25);
    EXPECT_EQ(t.size, 110.0);
    EXPECT_EQ(t.box, true);
    EXPECT_FALSE(t.color);

    // Near the start the title anchors at timeline 0, on the main source.
    Project early = withCoverTitle(p, 0.2, "x");
    EXPECT_EQ(early.overlays.back().sourceStart, 0.0);
    EXPECT_FALSE(early.overlays.back().file);

    // Without a title, with an empty one, or past the end: the project as it was.
    for (Project same : {withCoverTitle(p, 9.0, std::nullopt), withCoverTitle(p, 9.0, ""),
                         withCoverTitle(p, 40.0, "x")}) {
        EXPECT_EQ(same.words.size(), 1u);
        EXPECT_EQ(same.overlays.size(), 2u);
    }
}

}  // namespace
}  // namespace tovik::Composer
