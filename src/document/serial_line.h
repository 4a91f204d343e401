#pragma once
// A line on which jobs run strictly one after another, in the order they were
// handed in, on one worker thread of its own. `run` never blocks the caller;
// the job's result or error arrives through the returned future. Dropping or
// abandoning a future does not cancel its job: it still runs in its turn.
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace tovik {

class SerialLine {
public:
    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    // Waits for every queued job before the thread ends.
    ~SerialLine();

    template <class Op>
    auto run(Op op) -> std::future<std::invoke_result_t<Op&>> {
        using Result = std::invoke_result_t<Op&>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(op));
        auto future = task->get_future();
        enqueue([task] { (*task)(); });
        return future;
    }

private:
    void enqueue(std::function<void()> job);
    void drain();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tovik
