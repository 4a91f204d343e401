/*
 * Gives the editor its waits in two ways: through QTimer, or from a list of pending shots that
 * only `advance` runs. A virtual timer holds no shot itself: starting, stopping and asking whether
 * it is active all work on the entries in the clock's list that carry its number. `advance` takes
 * the earliest entry, moves the time to it, fires it and looks again, so callbacks may add or
 * cancel shots as it goes.
 */
#include "editor/clock.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tovik {

namespace {

class QtTimer : public Timer {
public:
    QtTimer() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The callback may restart or destroy this timer.
            auto fire = fire_;
            if (fire) fire();
        });
    }
    void start(int milliseconds, std::function<void()> fire) override {
        fire_ = std::move(fire);
        timer_.start(milliseconds);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace

TimePoint SystemClock::now() const { return std::chrono::system_clock::now(); }

std::unique_ptr<Timer> SystemClock::timer() { return std::make_unique<QtTimer>(); }

void SystemClock::after(int milliseconds, std::function<void()> fire) {
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, std::move(fire));
}

class VirtualClock::VirtualTimer : public Timer {
public:
    // The weak pointer expires with the clock, so a timer that outlives it does nothing instead of
    // using a dead reference.
    VirtualTimer(VirtualClock& clock, std::uint64_t id) : clock_(clock), alive_(clock.alive_), id_(id) {}
    ~VirtualTimer() override {
        if (!alive_.expired()) clock_.cancel(id_);
    }
    void start(int milliseconds, std::function<void()> fire) override {
        if (alive_.expired()) return;
        // Dropping the earlier shot first keeps at most one entry per timer.
        clock_.cancel(id_);
        clock_.schedule(id_, milliseconds, std::move(fire));
    }
    void stop() override {
        if (!alive_.expired()) clock_.cancel(id_);
    }
    bool isActive() const override { return !alive_.expired() && clock_.pending(id_); }

private:
    VirtualClock& clock_;
    std::weak_ptr<bool> alive_;
    std::uint64_t id_;
};

VirtualClock::VirtualClock(TimePoint start) : now_(start) {}

VirtualClock::~VirtualClock() = default;

std::unique_ptr<Timer> VirtualClock::timer() { return std::make_unique<VirtualTimer>(*this, nextOwner_++); }

void VirtualClock::after(int milliseconds, std::function<void()> fire) { schedule(0, milliseconds, std::move(fire)); }

void VirtualClock::schedule(std::uint64_t owner, std::int64_t milliseconds, std::function<void()> fire) {
    // A negative wait counts as 0.
    shots_.push_back({now_ + std::chrono::milliseconds(std::max<std::int64_t>(milliseconds, 0)), nextOrder_++, owner,
                      std::move(fire)});
}

void VirtualClock::cancel(std::uint64_t owner) {
    std::erase_if(shots_, [owner](const Shot& s) { return s.owner == owner; });
}

bool VirtualClock::pending(std::uint64_t owner) const {
    return std::any_of(shots_.begin(), shots_.end(), [owner](const Shot& s) { return s.owner == owner; });
}

void VirtualClock::advance(std::int64_t milliseconds) {
    TimePoint end = now_ + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto next = std::min_element(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == shots_.end() || next->due > end) break;
        // Moved out and erased before it fires, since the callback may change `shots_` and
        // invalidate `next`.
        Shot shot = std::move(*next);
        shots_.erase(next);
        // `set` may have jumped past the due time; the clock then stays where it is. In
        // `advance(100)`, a shot at 30 that starts a wait of 50 sees it fire at 80; a wait of 80
        // falls at 110 and stays pending.
        now_ = std::max(now_, shot.due);
        shot.fire();
    }
    now_ = end;
}

void VirtualClock::set(TimePoint to) { now_ = to; }

bool VirtualClock::dueIn(std::int64_t milliseconds) const {
    const TimePoint due = now_ + std::chrono::milliseconds(milliseconds);
    return std::any_of(shots_.begin(), shots_.end(), [due](const Shot& s) { return s.due == due; });
}

}  // namespace tovik
