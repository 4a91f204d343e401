/*
 * Decides under one mutex which picture to render next and which to show. Playback jobs carry a
 * frame index and pass through the map of ready frames, while stills carry index −1 and land in a
 * single slot. Reset, play and still each begin a new generation, and done uses that number to
 * drop pictures from an earlier one.
 */
#include "compose/frame_scheduler.h"

#include <algorithm>
#include <utility>

namespace tovik::Composer {

FrameScheduler::FrameScheduler(Composer::FrameRate rate, int ahead) : rate_(rate), ahead_(std::max(1, ahead)) {}

std::int64_t FrameScheduler::indexAt(double seconds) const {
    return Composer::frameAt(Composer::ticks(std::max(0.0, seconds)), rate_);
}

void FrameScheduler::reset() {
    std::lock_guard lock(mutex_);
    advance();
    playing_ = false;
    still_.reset();
    quick_.reset();
    stillFrame_.reset();
    ready_.clear();
    inFlight_ = 0;
    lastShown_ = -1;
}

void FrameScheduler::play() {
    std::lock_guard lock(mutex_);
    advance();
    playing_ = true;
    still_.reset();
    quick_.reset();
    stillFrame_.reset();
    ready_.clear();
    // Jobs still out belong to an older generation, and done returns before counting those down,
    // so the count has to restart at zero.
    inFlight_ = 0;
    next_ = 0;  // raised to the clock's frame at the first take
    lastShown_ = -1;
}

void FrameScheduler::still(double seconds, bool quickFirst) {
    std::lock_guard lock(mutex_);
    advance();
    playing_ = false;
    ready_.clear();
    inFlight_ = 0;
    stillFrame_.reset();
    exactLanded_ = false;
    still_ = Job{generation_, -1, seconds};
    quick_.reset();
    if (quickFirst) quick_ = Job{generation_, -1, seconds, 0, true};
}

std::optional<FrameScheduler::Job> FrameScheduler::takeStandIn() {
    std::lock_guard lock(mutex_);
    if (quick_) quickOut_ = true;
    return std::exchange(quick_, std::nullopt);
}

std::optional<FrameScheduler::Job> FrameScheduler::take(double now) {
    std::lock_guard lock(mutex_);
    if (still_) return quick_ || quickOut_ || heldForDisplay_ ? std::nullopt : std::exchange(still_, std::nullopt);
    if (!playing_) return std::nullopt;
    // Frames due before this one could be drawn are not worth starting:
    // they would come in late.
    const std::int64_t target = indexAt(now + cost_);
    // With 30 frames a second, ahead 3, the clock on frame 10 and a cost of 0.07 s, the target is
    // 12: frames 12, 13 and 14 may go out, 15 must wait. Finished and running frames together
    // never pass the same limit.
    next_ = std::max({next_, target, lastShown_ + 1});
    if (next_ >= target + ahead_ || long(ready_.size()) + inFlight_ >= ahead_) return std::nullopt;
    ++inFlight_;
    const std::int64_t index = next_++;
    return Job{generation_, index, Composer::seconds(Composer::frameTime(index, rate_)), now};
}

void FrameScheduler::done(const Job& job, Image image, double now) {
    std::lock_guard lock(mutex_);
    if (job.generation != generation_) return;
    if (job.index < 0) {
        if (job.quick) {
            quickOut_ = false;
            // A stand-in never covers the exact frame, nor shows nothing.
            if (exactLanded_ || image.empty()) return;
            stillFrame_ = Frame{std::move(image), job.seconds, -1, false};
            heldForDisplay_ = still_.has_value();
            return;
        }
        exactLanded_ = true;
        stillFrame_ = Frame{std::move(image), job.seconds, -1};
        return;
    }
    --inFlight_;
    // A running average that late frames feed too, so the aim adapts when rendering slows: 0.04 s
    // followed by a frame of 0.08 s gives 0.05.
    cost_ = 0.75 * cost_ + 0.25 * std::max(0.0, now - job.takenAt);
    if (job.index < indexAt(now) || job.index <= lastShown_) return;  // late: thrown away
    ready_[job.index] = std::move(image);
}

std::optional<FrameScheduler::Frame> FrameScheduler::show(double now) {
    std::lock_guard lock(mutex_);
    if (stillFrame_) return std::exchange(stillFrame_, std::nullopt);
    if (!playing_) return std::nullopt;
    const std::int64_t current = indexAt(now);
    // Finds the newest frame already due and discards the older ones with it. With 10, 11 and 13
    // ready at frame 12, it shows 11 and keeps 13.
    auto end = ready_.upper_bound(current);
    if (end == ready_.begin()) return std::nullopt;
    auto newest = std::prev(end);
    Frame frame{std::move(newest->second), Composer::seconds(Composer::frameTime(newest->first, rate_)), newest->first};
    ready_.erase(ready_.begin(), end);
    // Going from frame 8 to 11 counts two dropped; the first frame after play counts none.
    if (lastShown_ >= 0 && frame.index > lastShown_ + 1) dropped_ += long(frame.index - lastShown_ - 1);
    lastShown_ = frame.index;
    ++shown_;
    return frame;
}

bool FrameScheduler::holdsForDisplay() const {
    std::lock_guard lock(mutex_);
    return heldForDisplay_;
}

void FrameScheduler::letGo() {
    std::lock_guard lock(mutex_);
    heldForDisplay_ = false;
}

long FrameScheduler::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

long FrameScheduler::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace tovik::Composer
