/*
 * Compares a timeline index with the project it was built from, putting the same questions to both
 * and expecting equal doubles with no tolerance, so a change in how either one adds or rounds can
 * fail here. The project's own answers serve as the reference.
 */
#include "document/timeline_index.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace tovik {
namespace {

// Random projects with speeds, curves, empty clips and three files: the index
// answers exactly what the project's own queries answer.
TEST(TimelineIndex, answersExactlyAsTheProjectDoes) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::optional<Url> files[] = {std::nullopt, Url::file("/v/b.mov"), Url::file("/v/c.mov")};
    for (int round = 0; round < 30; ++round) {
        Project p;
        if (round % 2 == 0) p.source = Url::file("/v/fala.mov");
        // Can be 0, so the index is also built from a project without clips.
        int count = static_cast<int>(unit(rng) * 25);
        for (int i = 0; i < count; ++i) {
            Clip c;
            c.start = unit(rng) * 60;
            // About one clip in ten ends before it starts and has no length; about one speed in
            // ten is 0 and reads as 1.
            c.end = c.start + (unit(rng) < 0.1 ? -1 : unit(rng) * 15);
            if (unit(rng) < 0.5) c.speed = unit(rng) < 0.1 ? 0 : 0.3 + unit(rng) * 3;
            if (unit(rng) < 0.4) c.curve = static_cast<SpeedCurve>(static_cast<int>(unit(rng) * 6));
            c.file = files[static_cast<int>(unit(rng) * 3)];
            p.clips.push_back(c);
        }
        TimelineIndex index(p);
        EXPECT_EQ(index.cutTimes(), p.cutTimes());
        EXPECT_EQ(index.duration(), p.duration());
        std::vector<double> times = p.cutTimes();
        // Exact cut times, the end, a time before 0 and NaN are the places where picking the clip
        // can go wrong; random times would hardly hit them.
        times.insert(times.end(), {-1.0, p.duration(), std::numeric_limits<double>::quiet_NaN()});
        for (int q = 0; q < 100; ++q) times.push_back((unit(rng) * 1.2 - 0.1) * p.duration());
        for (double t : times) EXPECT_EQ(index.sourceTime(t), p.sourceTime(t)) << t;
        for (int q = 0; q < 200; ++q) {
            double x = unit(rng) * 80 - 5, y = x + unit(rng) * 10;
            const auto& f = files[static_cast<int>(unit(rng) * 3)];
            EXPECT_EQ(index.timelineTime(x, f), p.timelineTime(x, f)) << x;
            EXPECT_EQ(index.timelineRange(x, y, f), p.timelineRange(x, y, f)) << x << " " << y;
        }
    }
}

}  // namespace
}  // namespace tovik
