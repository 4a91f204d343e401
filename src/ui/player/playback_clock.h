#pragma once
// The playing position of the preview, read off a master clock: the sound
// card's count of processed audio while sound plays, the wall clock when
// there is no sound device. A master is any source of seconds elapsed that
// only moves forward; tests give a virtual one.
//
// A master that stops moving while the wall goes on (a sound server starved
// under load) never freezes playback: once it has stood still for `kStall`
// of wall time, the position runs on the wall from where the master left it,
// counting the stalled time too, until the next start.
#include <functional>

namespace tovik::ui {

class PlaybackClock {
public:
    using Source = std::function<double()>;  // seconds elapsed, monotonic

    // Longer than any sound card's start-up or period, far shorter than a
    // pause anyone would take for a stop.
    static constexpr double kStall = 0.5;

    explicit PlaybackClock(Source wall) : wall_(std::move(wall)) {}

    // From now on the position follows `master` (nothing: the wall clock).
    // Takes effect at the next start.
    void setMaster(Source master) { master_ = std::move(master); }
    bool onWall() const { return !master_ || stalled_; }

    // Starts moving from `position` at `rate` timeline seconds per master second.
    void start(double position, double rate) {
        anchor_ = position, rate_ = rate, mark_ = elapsed(), stalled_ = false;
        seen_ = mark_, seenAt_ = wall_();
    }
    // Stands still at `position`.
    void stop(double position) { anchor_ = position, rate_ = 0, stalled_ = false; }
    double rate() const { return rate_; }
    double position() const {
        if (rate_ == 0) return anchor_;
        if (stalled_) return anchor_ + rate_ * (wall_() - mark_);
        return anchor_ + rate_ * (elapsed() - mark_);
    }

    // Called now and then while playing (each display tick): true once, when
    // the master is found to have stood still for `kStall`; from then on the
    // position runs on the wall.
    bool watch() {
        if (rate_ == 0 || !master_ || stalled_) return false;
        const double m = master_(), w = wall_();
        if (m != seen_) {
            seen_ = m, seenAt_ = w;
            return false;
        }
        if (w - seenAt_ < kStall) return false;
        // Where the master stopped, then on by the wall since it stopped.
        anchor_ += rate_ * (m - mark_);
        mark_ = seenAt_;
        stalled_ = true;
        return true;
    }

private:
    double elapsed() const { return master_ ? master_() : wall_(); }

    Source wall_;
    Source master_;
    double anchor_ = 0, rate_ = 0, mark_ = 0;
    bool stalled_ = false;
    double seen_ = 0, seenAt_ = 0;  // the master's last reading, and the wall when it changed
};

}  // namespace tovik::ui
