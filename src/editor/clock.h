#pragma once
// Time as the Editor sees it: the wall clock (autosave times, snapshot names)
// and single-shot timers (the commit debounce, delayed checks). Production
// uses the system clock and QTimer; tests use a virtual clock that only moves
// when told to, so a 150 ms pause is a call and never a sleep.
//
// Timers fire on the main thread, inside the event loop (system clock) or
// inside `VirtualClock::advance` (virtual clock).
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tovik {

using TimePoint = std::chrono::system_clock::time_point;

// A restartable single-shot timer. Destroying it cancels it.
class Timer {
public:
    virtual ~Timer() = default;
    // (Re)starts the wait; an earlier pending shot is dropped.
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    virtual std::unique_ptr<Timer> timer() = 0;
    // Runs `fire` once after `milliseconds`; cannot be cancelled.
    virtual void after(int milliseconds, std::function<void()> fire) = 0;
};

// The system clock and QTimer. Needs a running Qt event loop on the thread
// that starts the timers.
class SystemClock : public Clock {
public:
    TimePoint now() const override;
    std::unique_ptr<Timer> timer() override;
    void after(int milliseconds, std::function<void()> fire) override;
};

// A clock that stands still until `advance`. Due timers fire in the order
// of their due time (ties in the order they were started), each with `now`
// set to its due time; timers started while advancing fire in the same call
// when they fall due within it.
class VirtualClock : public Clock {
public:
    explicit VirtualClock(TimePoint start = TimePoint(std::chrono::hours(24 * 365 * 55)));
    ~VirtualClock() override;

    TimePoint now() const override { return now_; }
    std::unique_ptr<Timer> timer() override;
    void after(int milliseconds, std::function<void()> fire) override;

    void advance(std::int64_t milliseconds);
    void set(TimePoint to);  // jumps without firing anything (to inject dates)
    // Whether a timer falls due exactly `milliseconds` from now: a test sees
    // a wait of that length begin without sleeping.
    bool dueIn(std::int64_t milliseconds) const;

private:
    struct Shot {
        TimePoint due;
        std::uint64_t order = 0;
        std::uint64_t owner = 0;  // 0 for `after`
        std::function<void()> fire;
    };
    class VirtualTimer;
    friend class VirtualTimer;

    void schedule(std::uint64_t owner, std::int64_t milliseconds, std::function<void()> fire);
    void cancel(std::uint64_t owner);
    bool pending(std::uint64_t owner) const;

    TimePoint now_;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t nextOwner_ = 1;
    std::vector<Shot> shots_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// `co_await Wait{clock, ms}` resumes the coroutine after `ms` on `clock`.
struct Wait {
    Clock& clock;
    int milliseconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        clock.after(milliseconds, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace tovik
