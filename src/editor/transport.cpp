// Transport actions the keyboard map runs: play and pause, the J/K/L
// shuttle, frame steps and jumps between cuts. They only ask the player to
// seek or change rate; `time` follows from the player's time observer.
#include "editor/editor.h"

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

void Editor::seekClamped(double t) {
    if (std::isnan(t)) return;
    player().seek(std::max(std::min(t, project().duration()), 0.0));
}

void Editor::playPause() {
    if (player().rate() == 0)
        player().play();
    else
        player().pause();
}

void Editor::shuttleForward() {
    double rate = player().rate();
    player().setRate(rate <= 0 ? 1 : std::min(rate * 2, kShuttleLimit));
}

void Editor::shuttleBackward() {
    if (!player().canPlayReverse()) {
        // Keeps playing, if it was.
        seekClamped(time_ - kJumpBack);
        return;
    }
    double rate = player().rate();
    player().setRate(rate >= 0 ? -1 : std::max(rate * 2, -kShuttleLimit));
}

void Editor::stepPlayhead(double by) {
    player().pause();
    seekClamped(time_ + by);
}

void Editor::jumpCut(bool forward) {
    player().pause();
    std::vector<double> bounds = project().cutTimes();
    bounds.push_back(project().duration());
    std::optional<double> target;
    if (forward) {
        auto it = std::find_if(bounds.begin(), bounds.end(), [&](double b) { return b > time_ + kCutSlack; });
        if (it != bounds.end()) target = *it;
    } else {
        auto it = std::find_if(bounds.rbegin(), bounds.rend(), [&](double b) { return b < time_ - kCutSlack; });
        if (it != bounds.rend()) target = *it;
    }
    if (target) seekClamped(*target);
}

bool Editor::leaveBigPreview() {
    if (!bigPreview_) return false;
    setBigPreview(false);
    return true;
}

}  // namespace tovik
