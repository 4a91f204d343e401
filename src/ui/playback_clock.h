#pragma once
// The playing position of the preview, read off a master clock: the sound
// card's count of processed audio while sound plays, the wall clock when
// there is no sound device. A master is any source of seconds elapsed that
// only moves forward; tests give a virtual one.
#include <functional>

namespace tovik::ui {

class PlaybackClock {
public:
    using Source = std::function<double()>;  // seconds elapsed, monotonic

    explicit PlaybackClock(Source wall) : wall_(std::move(wall)) {}

    // From now on the position follows `master` (nothing: the wall clock).
    // Takes effect at the next start.
    void setMaster(Source master) { master_ = std::move(master); }
    bool onWall() const { return !master_; }

    // Starts moving from `position` at `rate` timeline seconds per master second.
    void start(double position, double rate) {
        anchor_ = position, rate_ = rate, mark_ = elapsed();
    }
    // Stands still at `position`.
    void stop(double position) { anchor_ = position, rate_ = 0; }
    double rate() const { return rate_; }
    double position() const { return rate_ == 0 ? anchor_ : anchor_ + rate_ * (elapsed() - mark_); }

private:
    double elapsed() const { return master_ ? master_() : wall_(); }

    Source wall_;
    Source master_;
    double anchor_ = 0, rate_ = 0, mark_ = 0;
};

}  // namespace tovik::ui
