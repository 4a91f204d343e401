/*
 * Breaks a sound project in one way per table row and checks what projectFaults says about it.
 * Each row's change runs on a fresh project from sound(), and the result must be either no fault
 * or exactly one whose text holds the expected part. twelveSeconds answers for the media's length,
 * so clip ends are judged without any file on disk. A last check calls projectFaults without a
 * length function.
 */
#include "document/project_invariants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace tovik {
namespace {

// Builds three clips of 3 s at 0, 4 and 9. The last ends at 12, exactly the length twelveSeconds
// gives, so moving it to 12.01 breaks that one rule and no other. Each clip is constructed anew
// inside the loop and so has an id of its own, which the rows on repeated ids rely on.
Project sound() {
    Project p;
    p.source = Url::file("/v/fala.mov");
    for (double at : {0.0, 4.0, 9.0}) {
        Clip c;
        c.start = at, c.end = at + 3;
        p.clips.push_back(c);
    }
    Overlay o;
    o.sourceStart = 1, o.duration = 2;
    p.overlays.push_back(o);
    p.words.push_back({"oi", 0.2, 0.5});
    p.markers = std::vector<Marker>{Marker{}, Marker{}};
    return p;
}

// An empty result means the length is unknown, and then a clip's end is not measured: the clip of
// outro.mov may run to 100.
std::optional<double> twelveSeconds(const Url& file) {
    if (file == Url::file("/v/fala.mov")) return 12.0;
    return std::nullopt;
}

// NaN compares false with every number, so a test such as end <= start lets it through; the rows
// using it expect a fault all the same.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ProjectInvariants, EachBrokenPromiseIsOneFaultNamingItsRecord) {
    struct Case {
        const char* what;
        std::function<void(Project&)> change;
        std::string fault;  // a part of the one fault expected; empty for none
    };
    const std::vector<Case> cases = {
        {"sound", [](Project&) {}, ""},
        // Cuts leave words and overlays where no clip plays: they show nowhere.
        {"word cut out", [](Project& p) { p.words.push_back({"fora", 3.5, 3.8}); }, ""},
        {"overlay cut out", [](Project& p) { p.overlays[0].sourceStart = 30; }, ""},
        {"overlay of no length", [](Project& p) { p.overlays[0].duration = 0; }, ""},
        {"clip ending at its media's end", [](Project& p) { p.clips[2].end = 12; }, ""},
        {"clip of another file, length unknown", [](Project& p) {
             p.clips[2].file = Url::file("/v/outro.mov");
             p.clips[2].end = 100;
         }, ""},
        {"clip past its media", [](Project& p) { p.clips[2].end = 12.01; }, "clip 2"},
        {"empty clip", [](Project& p) { p.clips[1].end = p.clips[1].start; }, "clip 1"},
        {"reversed clip", [](Project& p) { p.clips[1].end = 3; }, "does not end after it starts"},
        {"clip before its media", [](Project& p) { p.clips[0].start = -0.01; }, "starts before"},
        {"clip at no time", [](Project& p) { p.clips[0].end = nan; }, "not finite"},
        {"zero speed", [](Project& p) { p.clips[0].speed = 0; }, "speed"},
        {"overlay of negative length", [](Project& p) { p.overlays[0].duration = -1; }, "overlay 0"},
        {"overlay at no time", [](Project& p) { p.overlays[0].sourceStart = nan; }, "overlay 0"},
        {"face track backwards", [](Project& p) { p.clips[0].track = std::vector<FacePoint>{{1, 0.5, 0.5}, {0.5, 0.4, 0.5}}; },
         "face track"},
        {"keys backwards", [](Project& p) { p.overlays[0].keys = std::vector<Keyframe>{{1, 0.5, 0.5, 1}, {0, 0.5, 0.5, 1}}; },
         "keys"},
        {"keys at one time", [](Project& p) { p.overlays[0].keys = std::vector<Keyframe>{{1, 0.5, 0.5, 1}, {1, 0.2, 0.5, 1}}; },
         ""},
        {"two clips, one id", [](Project& p) { p.clips[2].id = p.clips[0].id; }, "clip 2 has the id of clip 0"},
        {"a clip and an overlay, one id", [](Project& p) { p.overlays[0].id = p.clips[1].id; },
         "overlay 0 has the id of clip 1"},
        {"two markers, one id", [](Project& p) { (*p.markers)[1].id = (*p.markers)[0].id; }, "marker 1"},
    };
    for (const Case& c : cases) {
        Project p = sound();
        c.change(p);
        const std::vector<std::string> faults = projectFaults(p, twelveSeconds);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << (faults.empty() ? "" : faults[0]);
            continue;
        }
        // Stops the test before faults[0] is read from an empty list, and also catches one change
        // being reported as two faults.
        ASSERT_EQ(faults.size(), 1u) << c.what;
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.what << ": " << faults[0];
    }
    // Without lengths nothing is measured against the media.
    Project longer = sound();
    // The clip now runs from 9 to 50, far past the 12 s that twelveSeconds would have given.
    longer.clips[2].end = 50;
    EXPECT_TRUE(projectFaults(longer).empty());
}

}  // namespace
}  // namespace tovik
