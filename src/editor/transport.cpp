// Transport actions the keyboard map runs: play and pause, the J/K/L
// shuttle, frame steps and jumps between cuts. They only ask the player to
// seek or change rate; `time` follows from the player's time observer.
#include "editor/editor.h"
#include "editor/timeline.h"

#include <algorithm>
#include <cmath>

namespace tovik {

namespace {

// The fastest shuttle rate either way.
constexpr double kShuttleLimit = 4;
// J on an item that cannot play backwards jumps this far back instead.
constexpr double kJumpBack = 2;
// A cut this close to the playhead counts as the one it is on.
constexpr double kCutSlack = 0.05;

}  // namespace

void Timeline::seekClamped(double t) {
    if (std::isnan(t)) return;
    editor_.player().seek(std::max(std::min(t, editor_.project().duration()), 0.0));
}

void Timeline::playPause() {
    if (editor_.player().rate() == 0)
        editor_.player().play();
    else
        editor_.player().pause();
}

void Timeline::shuttleForward() {
    double rate = editor_.player().rate();
    editor_.player().setRate(rate <= 0 ? 1 : std::min(rate * 2, kShuttleLimit));
}

void Timeline::shuttleBackward() {
    if (!editor_.player().canPlayReverse()) {
        // Keeps playing, if it was.
        seekClamped(editor_.time() - kJumpBack);
        return;
    }
    double rate = editor_.player().rate();
    editor_.player().setRate(rate >= 0 ? -1 : std::max(rate * 2, -kShuttleLimit));
}

void Timeline::stepPlayhead(double by) {
    editor_.player().pause();
    seekClamped(editor_.time() + by);
}

void Timeline::jumpCut(bool forward) {
    editor_.player().pause();
    std::vector<double> bounds = editor_.project().cutTimes();
    bounds.push_back(editor_.project().duration());
    std::optional<double> target;
    if (forward) {
        auto it = std::find_if(bounds.begin(), bounds.end(), [&](double b) { return b > editor_.time() + kCutSlack; });
        if (it != bounds.end()) target = *it;
    } else {
        auto it = std::find_if(bounds.rbegin(), bounds.rend(), [&](double b) { return b < editor_.time() - kCutSlack; });
        if (it != bounds.rend()) target = *it;
    }
    if (target) seekClamped(*target);
}

bool Timeline::leaveBigPreview() {
    if (!bigPreview_) return false;
    setBigPreview(false);
    return true;
}

}  // namespace tovik
