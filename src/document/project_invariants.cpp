/*
 * Collects the broken promises of a project as readable lines, changing nothing in it. Clips come
 * first, then overlays, and ids last, all appending to one list, so faults keep the order of the
 * records. An empty list means every check passed.
 */
#include "document/project_invariants.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace tovik {

namespace {

// Slack for source ends computed through speeds and curves.
constexpr double kLengthSlack = 1e-6;

std::string clipName(std::size_t i, const Clip& c) {
    std::ostringstream s;
    s << "clip " << i << " (" << c.id.text() << ", " << c.start << "–" << c.end << ")";
    return s.str();
}

template <class Point>
bool inTimeOrder(const std::optional<std::vector<Point>>& points) {
    // An absent list passes, and so do equal times: 0, 1, 1, 2 is in order, 0, 2, 1 is not.
    return !points || std::is_sorted(points->begin(), points->end(),
                                     [](const Point& a, const Point& b) { return a.t < b.t; });
}

// `seen` keeps the first holder of an id, so later repeats are all reported against that one. The
// caller owns the map: passing it to a second call extends uniqueness across both lists.
template <class Record>
void uniqueIds(const std::vector<Record>& records, const char* what, std::map<Uuid, std::string>& seen,
               std::vector<std::string>& faults) {
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::string name = std::string(what) + " " + std::to_string(i);
        auto [it, fresh] = seen.emplace(records[i].id, name);
        if (!fresh) faults.push_back(name + " has the id of " + it->second + " (" + records[i].id.text() + ")");
    }
}

}  // namespace

std::vector<std::string> projectFaults(const Project& p, const MediaLength& lengthOf) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < p.clips.size(); ++i) {
        const Clip& c = p.clips[i];
        const std::string name = clipName(i, c);
        if (!std::isfinite(c.start) || !std::isfinite(c.end)) {
            faults.push_back(name + ": a time is not finite");
            // Later comparisons mean nothing without finite times; the id check below still covers
            // this clip.
            continue;
        }
        if (c.start < 0) faults.push_back(name + ": starts before its media");
        if (!(c.end > c.start)) faults.push_back(name + ": does not end after it starts");
        if (c.speed && !(std::isfinite(*c.speed) && *c.speed > 0)) faults.push_back(name + ": speed not above zero");
        if (!inTimeOrder(c.track)) faults.push_back(name + ": face track out of time order");
        // A clip with no file of its own is measured against the project's main video.
        const std::optional<Url>& file = c.file ? c.file : p.source;
        // Calling an empty std::function throws, hence the test. For a 10 s file, an end of
        // 10.0000005 passes and 10.00001 is a fault.
        if (lengthOf && file)
            if (std::optional<double> length = lengthOf(*file); length && c.end > *length + kLengthSlack) {
                std::ostringstream s;
                s << name << ": ends after its media's " << *length << " s";
                faults.push_back(s.str());
            }
    }
    for (std::size_t i = 0; i < p.overlays.size(); ++i) {
        const Overlay& o = p.overlays[i];
        const std::string name = "overlay " + std::to_string(i) + " (" + o.id.text() + ")";
        if (!std::isfinite(o.sourceStart) || !std::isfinite(o.duration) || o.duration < 0)
            faults.push_back(name + ": at " + std::to_string(o.sourceStart) + " for " + std::to_string(o.duration) + " s");
        if (!inTimeOrder(o.keys)) faults.push_back(name + ": keys out of time order");
    }
    std::map<Uuid, std::string> shown;
    uniqueIds(p.clips, "clip", shown, faults);
    uniqueIds(p.overlays, "overlay", shown, faults);
    // A separate map, so a marker may share an id with a clip or overlay.
    std::map<Uuid, std::string> marks;
    if (p.markers) uniqueIds(*p.markers, "marker", marks, faults);
    return faults;
}

}  // namespace tovik
